#include "auth/roles.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

QString roleWire(Role role)
{
    switch (role) {
    case Role::SuperAdmin:
        return u"SUPER_ADMIN"_s;
    case Role::Admin:
        return u"ADMIN"_s;
    case Role::Gerant:
        return u"GERANT"_s;
    case Role::Secretaire:
        return u"SECRETAIRE"_s;
    case Role::DirecteurEtudes:
        return u"DIRECTEUR_ETUDES"_s;
    case Role::Surveillant:
        return u"SURVEILLANT"_s;
    case Role::Enseignant:
        return u"ENSEIGNANT"_s;
    }
    return {};
}

std::optional<Role> roleFromWire(const QString &wire)
{
    for (Role r : { Role::SuperAdmin, Role::Admin, Role::Gerant, Role::Secretaire, Role::DirecteurEtudes,
             Role::Surveillant, Role::Enseignant }) {
        if (roleWire(r) == wire)
            return r;
    }
    return std::nullopt;
}

} // namespace velaro::server
