#pragma once

#include <QJsonObject>
#include <QString>

class Database;

namespace velaro::server {

class Router;

// A fee subscription as the client mirrors it (the pull payload of "souscriptions_frais").
QJsonObject souscriptionJson(Database &db, const QString &id);

// POST /sync/push, GET /sync/pull, POST /sync/conflicts/{id}/resolve.
void registerSyncRoutes(Router &router);

} // namespace velaro::server
