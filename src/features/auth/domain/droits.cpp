#include "features/auth/domain/droits.h"

#include <algorithm>
#include <initializer_list>

namespace droits {

namespace {
bool parmi(std::optional<UserRole> role, std::initializer_list<UserRole> roles)
{
    return role && std::find(roles.begin(), roles.end(), *role) != roles.end();
}
} // namespace

bool voitFinance(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin, UserRole::secretaire });
}

bool peutEcrire(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin, UserRole::secretaire });
}

bool peutGererEffectifs(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin, UserRole::gerant });
}

bool peutAnnulerPaiement(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin });
}

bool voitMontantsClasses(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin });
}

bool peutGererFrais(std::optional<UserRole> role)
{
    return parmi(role, { UserRole::admin, UserRole::superAdmin, UserRole::gerant });
}

} // namespace droits
