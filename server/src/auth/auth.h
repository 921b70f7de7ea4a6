#pragma once

#include "http/context.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velaro::server {

class Router;

// Checks the bearer access token of a request; 401 NON_AUTHENTIFIE when it is missing,
// unknown, expired or revoked, or when the user or the membership was deactivated.
Caller authentifier(Services &services, const Request &request);

// The user as the client reads it, in the context of one establishment (empty: none).
QJsonObject userJson(Database &db, const QString &utilisateurId, const QString &etablissementId);
// The establishments a user may work in (active memberships of active establishments).
QJsonArray etablissementsHub(Database &db, const QString &utilisateurId);

// "30 secondes", "1 minute", "15 minutes": when a throttled client may try again.
QString delaiLisible(qint64 ms);

void registerAuthRoutes(Router &router);

} // namespace velaro::server
