#pragma once

#include <QJsonObject>
#include <QString>

class Database;

namespace velaro::server {

class Router;

// A school year as the client reads it (also the pull payload of "annees").
QJsonObject anneeJson(Database &db, const QString &anneeId);

void registerAnneesRoutes(Router &router);

} // namespace velaro::server
