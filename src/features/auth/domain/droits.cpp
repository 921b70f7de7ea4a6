/*
 * Maps each question about rights to one Action and lets donne() look it up for the role. The
 * rules stay in the shared table, so a change there needs no change here.
 */
#include "features/auth/domain/droits.h"

#include "common/droits.h"

namespace droits {

namespace {
// The test of role comes first because it is dereferenced next: nullopt gives false without a
// lookup. The table is asked with the role's wire text.
bool donne(std::optional<UserRole> role, Action action)
{
    return role && autorise(userRoleWire(*role), action);
}
} // namespace

bool voitFinance(std::optional<UserRole> role)
{
    return donne(role, Action::voirFinance);
}

bool peutEcrire(std::optional<UserRole> role)
{
    return donne(role, Action::ecrireEleves);
}

bool peutGererEffectifs(std::optional<UserRole> role)
{
    return donne(role, Action::gererEffectifs);
}

bool peutAnnulerPaiement(std::optional<UserRole> role)
{
    return donne(role, Action::annulerPaiement);
}

bool voitMontantsClasses(std::optional<UserRole> role)
{
    return donne(role, Action::voirMontantsClasses);
}

bool peutGererFrais(std::optional<UserRole> role)
{
    return donne(role, Action::ecrireFrais);
}

} // namespace droits
