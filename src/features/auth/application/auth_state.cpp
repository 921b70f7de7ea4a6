/*
 * Builds and queries the immutable-style session value: each change gives a new AuthState, and
 * equality compares the whole. initial() and signedOut() start from nothing, while copyWith()
 * carries the current fields forward.
 */
#include "features/auth/application/auth_state.h"

using namespace Qt::StringLiterals;

QString authStatusText(AuthStatus status)
{
    // There is no default label, so a compiler can warn about a new status; unknown leaves the
    // switch for the final return.
    switch (status) {
    case AuthStatus::authenticated:
        return u"authenticated"_s;
    case AuthStatus::unauthenticated:
        return u"unauthenticated"_s;
    case AuthStatus::unknown:
        break;
    }
    return u"unknown"_s;
}

AuthState::AuthState(AuthStatus status, std::optional<QString> accessToken, std::optional<User> user,
    QList<EtablissementHub> etablissementsHub)
    : m_status(status)
    , m_accessToken(std::move(accessToken))
    , m_user(std::move(user))
    , m_etablissementsHub(std::move(etablissementsHub))
{ }

AuthState AuthState::initial()
{
    return AuthState(AuthStatus::unknown, std::nullopt, std::nullopt);
}

AuthState AuthState::signedOut()
{
    return AuthState(AuthStatus::unauthenticated, std::nullopt, std::nullopt);
}

AuthState AuthState::copyWith(std::optional<AuthStatus> status, std::optional<QString> accessToken,
    std::optional<User> user, std::optional<QList<EtablissementHub>> etablissementsHub) const
{
    AuthState copy = *this;
    if (status)
        copy.m_status = *status;
    if (accessToken)
        copy.m_accessToken = std::move(accessToken);
    if (user)
        copy.m_user = std::move(user);
    // The list itself is not optional, so it is unwrapped here; a given empty list does replace
    // the current one.
    if (etablissementsHub)
        copy.m_etablissementsHub = std::move(*etablissementsHub);
    return copy;
}

bool AuthState::doitChoisirEtablissement() const
{
    // An admin with id "e1" and no flag gets false; without an id, or with the flag set, true.
    if (!m_user || m_user->role() != UserRole::admin)
        return false;
    return m_user->doitChoisirEtablissement() || !m_user->etablissementId();
}
