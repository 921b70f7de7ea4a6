#pragma once

#include "features/auth/domain/user_role.h"

#include <QList>

#include <optional>

namespace utilisateurs {

// Whether the signed-in role (none: nobody signed in) may act on an account of role `cible`. The
// user's own account is not excluded: the server decides.
bool _peutGerer(std::optional<UserRole> connecte, UserRole cible);

// The roles the signed-in role may give to a new account, in the order offered. Never superAdmin.
QList<UserRole> _rolesCreables(std::optional<UserRole> connecte);

} // namespace utilisateurs
