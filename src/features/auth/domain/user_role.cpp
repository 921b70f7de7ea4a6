/*
 * Maps roles to their wire text and label, and wire text back to a role. The switch in
 * userRoleWire is the single mapping: the label is looked up from its result, and parsing tries
 * each listed role through it, so a role left out of the list cannot be parsed.
 */
#include "features/auth/domain/user_role.h"

#include "common/role_wire.h"
#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

const QList<UserRole> &allUserRoles()
{
    static const QList<UserRole> roles { UserRole::superAdmin, UserRole::admin, UserRole::gerant,
        UserRole::secretaire, UserRole::directeurEtudes, UserRole::surveillant, UserRole::enseignant };
    return roles;
}

QString userRoleWire(UserRole role)
{
    switch (role) {
    case UserRole::superAdmin:
        return roleWire::superAdmin;
    case UserRole::admin:
        return roleWire::admin;
    case UserRole::gerant:
        return roleWire::gerant;
    case UserRole::secretaire:
        return roleWire::secretaire;
    case UserRole::directeurEtudes:
        return roleWire::directeurEtudes;
    case UserRole::surveillant:
        return roleWire::surveillant;
    case UserRole::enseignant:
        return roleWire::enseignant;
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // about an unhandled role.
    return {};
}

QString userRoleLabel(UserRole role)
{
    return roleWire::libelle(userRoleWire(role));
}

UserRole userRoleFromWire(const QString &wire)
{
    for (UserRole role : allUserRoles()) {
        if (userRoleWire(role) == wire)
            return role;
    }
    throw JsonReadError(u"Rôle inconnu\u202F: "_s + wire);
}
