#pragma once

#include <QJsonObject>
#include <QString>

namespace velaro::server {

struct Services;

struct OptionsProvision {
    // The administrator received a password chosen by someone else: changed at first sign-in.
    bool doitChangerMdp = true;
    // Who is recorded as the author in the new establishment's audit log (empty: the new administrator).
    QString auteurId;
    QString origine; // "plateforme" or "inscription publique"
};

// A new school from {"etablissement": {"nom","type","telephone"?,"devise"?},
// "admin": {"nom_complet","email","mot_de_passe"}, "annee": {"libelle","date_debut","date_fin"}}:
// the establishment, its administrator and its first active school year, inside the caller's
// transaction. Every check comes before the first write: 422 for a field refused (all of them in
// "details"), 409 EMAIL_EXISTANT for an address already used. Answers
// {"etablissement": <platform item>, "admin": {"id","email","nom_complet"}, "annee": {…}}.
QJsonObject provisionnerEtablissement(
    Services &services, const QJsonObject &corps, const OptionsProvision &options);

// The establishment as the platform lists it: its settings plus "plan", "statut_abonnement",
// "nb_utilisateurs" (active members) and "admin_email" (its first administrator's, or null).
QJsonObject etablissementPlateformeJson(Services &services, const QString &id);

} // namespace velaro::server
