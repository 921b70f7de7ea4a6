#pragma once

#include "features/auth/domain/user_role.h"

#include <optional>

// What the signed-in role may see and do, read from the shared rights table (common/droits.h);
// no role (nobody signed in) may do nothing.
namespace droits {

// Amounts, arrears, payment badges, receipts, collecting a payment.
bool voitFinance(std::optional<UserRole> role);
// Enrolling and editing a student.
bool peutEcrire(std::optional<UserRole> role);
// Taking a student out of the year, deleting a student.
bool peutGererEffectifs(std::optional<UserRole> role);
// Cancelling a payment.
bool peutAnnulerPaiement(std::optional<UserRole> role);
// The yearly totals of the classes on the "Tarifs" screen.
bool voitMontantsClasses(std::optional<UserRole> role);
// Creating, editing, archiving billing lines and their recurrence (the fees screen's controls).
bool peutGererFrais(std::optional<UserRole> role);

} // namespace droits
