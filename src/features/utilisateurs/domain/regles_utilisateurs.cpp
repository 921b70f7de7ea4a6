/*
 * Decides which accounts a signed-in role may act on and which roles it may give to a new one.
 * Each function holds its own list, so a change in a role's rights may concern both.
 */
#include "features/utilisateurs/domain/regles_utilisateurs.h"

namespace utilisateurs {

bool _peutGerer(std::optional<UserRole> connecte, UserRole cible)
{
    if (!connecte)
        return false;
    // With no default label, compilers can warn when a new role is left out here; the last return
    // refuses a value that matches no case.
    switch (*connecte) {
    case UserRole::superAdmin:
        return true;
    case UserRole::admin:
        return cible != UserRole::superAdmin;
    case UserRole::gerant:
        return cible == UserRole::secretaire || cible == UserRole::surveillant
            || cible == UserRole::directeurEtudes || cible == UserRole::enseignant;
    case UserRole::secretaire:
    case UserRole::directeurEtudes:
    case UserRole::surveillant:
    case UserRole::enseignant:
        return false;
    }
    return false;
}

QList<UserRole> _rolesCreables(std::optional<UserRole> connecte)
{
    QList<UserRole> roles { UserRole::secretaire, UserRole::directeurEtudes, UserRole::surveillant,
        UserRole::enseignant };
    // An empty optional differs from gerant, so it also gets all six roles; gerant gets the first
    // four.
    if (connecte != UserRole::gerant)
        roles << UserRole::gerant << UserRole::admin;
    return roles;
}

} // namespace utilisateurs
