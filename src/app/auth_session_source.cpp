/*
 * Adapts the auth controller to the core's session interface: state changes are passed on as
 * sessionChanged, and the establishment is read from the current state at each call, so no copy
 * can go stale.
 */
#include "app/auth_session_source.h"

#include "features/auth/application/auth_controller.h"

AuthSessionSource::AuthSessionSource(AuthController &auth, QObject *parent)
    : SessionSource(parent)
    , m_auth(auth)
{
    connect(&auth, &AuthController::stateChanged, this, &SessionSource::sessionChanged);
}

std::optional<QString> AuthSessionSource::etablissementCourant() const
{
    const AuthState &state = m_auth.state();
    if (state.status() != AuthStatus::authenticated || !state.user())
        return std::nullopt;
    return state.user()->etablissementId();
}
