#pragma once

#include <QJsonObject>
#include <QString>

class Database;
class Statement;

namespace velaro::server {

class Router;

// A fee subscription as the client mirrors it (the pull payload of "souscriptions_frais").
QJsonObject souscriptionJson(Database &db, const QString &id);
// The same from a row of `selectSouscriptions()` ("SELECT … FROM souscriptions_frais x").
const QString &selectSouscriptions();
QJsonObject souscriptionJson(const Statement &st);

// POST /sync/push, GET /sync/pull, POST /sync/conflicts/{id}/resolve.
void registerSyncRoutes(Router &router);

} // namespace velaro::server
