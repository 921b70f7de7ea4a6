#pragma once

#include <QJsonObject>
#include <QString>

class Database;

namespace velaro::server {

class Router;
struct Services;

// The establishment as its settings read it: "id", "nom", "type", "devise", "telephone", "email",
// "adresse", "logo_url", "actif". 404 when there is none.
QJsonObject etablissementJson(Database &db, const QString &id);

// The folder of uploaded logos (beside the database); empty when the server has no data folder.
QString dossierLogos(const Services &services);
// True for a name the server could have given a logo: a UUID and the extension of its type.
bool nomLogoValide(const QString &nom);
// "logos/<name>", the "logo_url" of an uploaded logo.
inline constexpr QLatin1StringView kPrefixeLogo("logos/");

// The caller's establishment:
//   GET   /etablissement         every member
//   PATCH /etablissement         administrators and managers: "nom", "type", "telephone", "email",
//                                "adresse", "logo_url" (null clears)
//   POST  /etablissement/logo    administrators and managers: multipart, one file part "fichier",
//                                PNG, JPEG or WebP by its first bytes, 2 MB at most
//   GET   /media/logos/{nom}     public: an uploaded logo (images send no bearer)
void registerEtablissementRoutes(Router &router);

} // namespace velaro::server
