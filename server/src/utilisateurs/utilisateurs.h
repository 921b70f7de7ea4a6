#pragma once

#include "auth/roles.h"

#include <QString>

class Database;

namespace velaro::server {

class Router;

// "SEC-004": the next registration number of a role, unique across the server; inside the
// caller's transaction.
QString prochainMatricule(Database &db, Role role);
// One "@", something on each side, no space.
bool emailPlausible(const QString &email);

// Staff accounts of the caller's establishment, for its administrators and managers:
//   GET    /utilisateurs                   the members, active or not
//   POST   /utilisateurs                   a new account with a registration number and a
//                                          temporary password (answered once, never stored clear)
//   POST   /utilisateurs/{id}/desactiver   the member can no longer work here
//   PATCH  /utilisateurs/{id}              "actif": true reactivates, "nom_complet" renames
//   DELETE /utilisateurs/{id}              the member leaves the establishment
// A manager manages the desk and teaching roles only; nobody manages a super administrator or
// deactivates or deletes their own account. Every change is written to the audit log.
void registerUtilisateursRoutes(Router &router);

} // namespace velaro::server
