/*
 * Applies each session state to the students' query and to the theme. The last user and
 * establishment ids are kept only to detect a change, so a state published again with the same ids
 * leaves the query alone.
 */
#include "app/portee_session.h"

#include "core/session/theme_controller.h"
#include "core/utils/run_detached.h"
#include "features/auth/application/auth_state.h"
#include "features/eleves/application/eleves_query_provider.h"

PorteeSession::PorteeSession(ThemeController &theme, ElevesQueryProvider &elevesQuery, QObject *parent)
    : QObject(parent)
    , m_theme(theme)
    , m_elevesQuery(elevesQuery)
{ }

void PorteeSession::appliquer(const AuthState &state)
{
    const std::optional<User> &user = state.user();
    const std::optional<QString> utilisateurId = user ? std::optional(user->id()) : std::nullopt;
    const std::optional<QString> etablissementId = user ? user->etablissementId() : std::nullopt;
    // Either id is enough: the same user moving to another establishment also resets the query.
    // The stored ids are updated first, so the reset happens once per change.
    if (utilisateurId != m_utilisateurId || etablissementId != m_etablissementId) {
        m_utilisateurId = utilisateurId;
        m_etablissementId = etablissementId;
        m_elevesQuery.setQuery(ElevesQuery());
    }

    // The theme does not move while the session is being restored.
    if (state.status() == AuthStatus::unknown)
        return;
    if (state.status() == AuthStatus::authenticated && user)
        velaro::lancerSansAttendre(m_theme.appliquerPourUtilisateur(user->id()));
    else
        velaro::lancerSansAttendre(m_theme.appliquerPourUtilisateur(std::nullopt));
}
