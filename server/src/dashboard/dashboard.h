#pragma once

#include "auth/roles.h"

#include <QString>

namespace velaro::server {

class Router;

// Whether a role may open a route of the client (the client's access table by path prefix):
// guidance and to-do entries only point where the reader may go.
bool routeOuvertePour(Role role, const QString &chemin);

// GET /dashboard/synthese.
void registerDashboardRoutes(Router &router);

} // namespace velaro::server
