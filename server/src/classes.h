#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

class Database;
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

void registerClassesRoutes(Router &router);
