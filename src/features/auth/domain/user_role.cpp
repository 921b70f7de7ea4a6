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
    return {};
}

QString userRoleLabel(UserRole role)
{
    switch (role) {
    case UserRole::superAdmin:
        return u"Super administrateur"_s;
    case UserRole::admin:
        return u"Administrateur"_s;
    case UserRole::gerant:
        return u"Gérant"_s;
    case UserRole::secretaire:
        return u"Secrétaire"_s;
    case UserRole::directeurEtudes:
        return u"Directeur des études"_s;
    case UserRole::surveillant:
        return u"Surveillant"_s;
    case UserRole::enseignant:
        return u"Enseignant"_s;
    }
    return {};
}

UserRole userRoleFromWire(const QString &wire)
{
    for (UserRole role : allUserRoles()) {
        if (userRoleWire(role) == wire)
            return role;
    }
    throw JsonReadError(u"Rôle inconnu: "_s + wire);
}
