#pragma once

#include <QString>

#include <initializer_list>
#include <optional>

namespace velaro::server {

enum class Role { SuperAdmin, Admin, Gerant, Secretaire, DirecteurEtudes, Surveillant, Enseignant };

QString roleWire(Role role);
std::optional<Role> roleFromWire(const QString &wire);

// Who may do what, by area. Mirrors the sections each role sees in the client.
namespace droits {
inline constexpr std::initializer_list<Role> lectureEleves
    = { Role::Admin, Role::Gerant, Role::Secretaire, Role::DirecteurEtudes, Role::Surveillant };
inline constexpr std::initializer_list<Role> ecritureEleves = { Role::Admin, Role::Gerant, Role::Secretaire };
inline constexpr std::initializer_list<Role> suppressionEleves = { Role::Admin, Role::Gerant };
// The student form lists the classes, so every role that reads students reads classes.
inline constexpr std::initializer_list<Role> lectureClasses = lectureEleves;
inline constexpr std::initializer_list<Role> ecritureClasses = { Role::Admin, Role::Gerant };
inline constexpr std::initializer_list<Role> lectureFrais = { Role::Admin, Role::Gerant, Role::Secretaire };
inline constexpr std::initializer_list<Role> ecritureFrais = { Role::Admin, Role::Gerant };
inline constexpr std::initializer_list<Role> lectureAnnees = { Role::Admin, Role::Gerant, Role::Secretaire,
    Role::DirecteurEtudes, Role::Surveillant, Role::Enseignant };
inline constexpr std::initializer_list<Role> ecritureAnnees = { Role::Admin, Role::Gerant };
inline constexpr std::initializer_list<Role> paiements = { Role::Admin, Role::Gerant, Role::Secretaire };
// Who is shown money on the dashboard: amounts, enrolment fees paid or due, arrears with the parents'
// telephones, latest receipts. The manager sets fees but, as on the students screens, sees no payments.
inline constexpr std::initializer_list<Role> voitFinance
    = { Role::SuperAdmin, Role::Admin, Role::Secretaire };
} // namespace droits

} // namespace velaro::server
