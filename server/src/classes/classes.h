#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

class Database;

namespace velaro::server {

class RequestContext;
class Router;

// Number of students currently enrolled ("INSCRIT") in a class.
qint64 effectifClasse(Database &db, const QString &classeId);

// A class with its computed figures: "effectif", "est_pleine", "places_restantes",
// "total_annee", "bareme_pret", "frais_inscription_ok", "nb_eleves_en_retard",
// "reste_a_recouvrer" (also the pull payload of "classes").
QJsonObject classeJson(Database &db, const QString &classeId, const QDate &aujourdhui);

// The class if it belongs to the caller's establishment; 404 otherwise (never readable).
void exigerClasse(RequestContext &ctx, const QString &classeId);

// Creates a class from a body {"nom", "capacite", "niveau", "annee_id"} (the active year when
// absent); classeId: an id chosen by a device offline, a new one when empty. Returns the id.
// auditEnPlus: extra keys for the audit entry (the sync marks offline writes).
QString creerClasse(RequestContext &ctx, const QJsonObject &body, const QString &classeId = {},
    const QJsonObject &auditEnPlus = {});
// Applies the keys present among "nom", "capacite" (0 or null: no limit) and "niveau".
QJsonObject modifierClasse(RequestContext &ctx, const QString &classeId, const QJsonObject &body,
    const QJsonObject &auditEnPlus = {});

void registerClassesRoutes(Router &router);

} // namespace velaro::server
