/*
 * Declares the roles and their conversion to and from wire text; unknown text gives nullopt.
 */
#pragma once

#include <QString>

#include <optional>

namespace velaro::server {

enum class Role { SuperAdmin, Admin, Gerant, Secretaire, DirecteurEtudes, Surveillant, Enseignant };

QString roleWire(Role role);
std::optional<Role> roleFromWire(const QString &wire);

} // namespace velaro::server
