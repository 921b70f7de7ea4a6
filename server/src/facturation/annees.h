#pragma once

#include <QJsonObject>
#include <QString>

namespace velaro::server {

class Database;
class Router;

// A school year as the client reads it (also the pull payload of "annees").
QJsonObject anneeJson(Database &db, const QString &anneeId);

void registerAnneesRoutes(Router &router);

} // namespace velaro::server
