/*
 * Turns roles into their wire text and back. roleFromWire compares the text with roleWire of each
 * listed role, so the switch alone defines the pairs. A new role needs a case there and an entry
 * in that list, or it cannot be read back.
 */
#include "auth/roles.h"

#include "common/role_wire.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

QString roleWire(Role role)
{
    switch (role) {
    case Role::SuperAdmin:
        return roleWire::superAdmin;
    case Role::Admin:
        return roleWire::admin;
    case Role::Gerant:
        return roleWire::gerant;
    case Role::Secretaire:
        return roleWire::secretaire;
    case Role::DirecteurEtudes:
        return roleWire::directeurEtudes;
    case Role::Surveillant:
        return roleWire::surveillant;
    case Role::Enseignant:
        return roleWire::enseignant;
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
