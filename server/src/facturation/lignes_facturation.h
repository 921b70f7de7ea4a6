#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Database;
class Statement;

namespace velaro::server {

class RequestContext;
class Router;

// A billing line as the client reads it (also the pull payload of "lignes_facturation").
QJsonObject ligneJson(Database &db, const QString &ligneId);
// An instalment as the client reads it (also the pull payload of "echeances").
QJsonObject echeanceJson(Database &db, const QString &echeanceId);
// A targeted class of a line (the pull payload of "lignes_facturation_classes").
QJsonObject ligneClasseJson(Database &db, const QString &id);
// The same from a row of `selectEcheances()` / `selectLignesClasses()` ("SELECT … FROM <table> x …"),
// so that the pull reads a whole table in one query.
const QString &selectEcheances();
QJsonObject echeanceJson(const Statement &st);
const QString &selectLignesClasses();
QJsonObject ligneClasseJson(const Statement &st);

// Replaces the instalments of a line for one class (differentiated lines) or for every
// class (classeId empty). Instalments are matched by their order: a kept order keeps its id
// and its allocations; an order that disappears is deleted, unless payments were allocated
// to it (409 BAREME_VERROUILLE). Returns the instalments now stored, by order.
// `echeances` is the array of {"ordre","libelle","montant","date_limite"} objects.
QJsonArray remplacerEcheances(
    RequestContext &ctx, const QString &ligneId, const QString &classeId, const QJsonArray &echeances);

// The fee scale line of a type for a year: ligneBaremeClasse (classes/bareme.h).
QString ligneBaremeId(RequestContext &ctx, const QString &anneeId, const QString &type);

void registerLignesFacturationRoutes(Router &router);

} // namespace velaro::server
