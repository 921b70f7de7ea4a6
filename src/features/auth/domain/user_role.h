#pragma once

#include <QList>
#include <QString>

// The seven roles, in their order (the order matters to the labels and the wire forms).
enum class UserRole {
    superAdmin,
    admin,
    gerant,
    secretaire,
    directeurEtudes,
    surveillant,
    enseignant,
};

const QList<UserRole> &allUserRoles();
// "SUPER_ADMIN", "ADMIN", …
QString userRoleWire(UserRole role);
// "Super administrateur", "Administrateur", …
QString userRoleLabel(UserRole role);
// Exact comparison with the wire forms; any other text throws JsonReadError "Rôle inconnu : <text>".
UserRole userRoleFromWire(const QString &wire);
