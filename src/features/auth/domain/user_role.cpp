#include "features/auth/domain/user_role.h"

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
        return u"SUPER_ADMIN"_s;
    case UserRole::admin:
        return u"ADMIN"_s;
    case UserRole::gerant:
        return u"GERANT"_s;
    case UserRole::secretaire:
        return u"SECRETAIRE"_s;
    case UserRole::directeurEtudes:
        return u"DIRECTEUR_ETUDES"_s;
    case UserRole::surveillant:
        return u"SURVEILLANT"_s;
    case UserRole::enseignant:
        return u"ENSEIGNANT"_s;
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
