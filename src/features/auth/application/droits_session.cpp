/*
 * Answers the screens' rights questions by reading the role from the session at each call and
 * passing it to the droits functions. No right is cached. Only the last role is kept, inside the
 * connected lambda, to decide when changed() must be emitted. The session is held by reference, so
 * it must outlive this object.
 */
#include "features/auth/application/droits_session.h"

#include "features/auth/application/auth_controller.h"
#include "features/auth/domain/droits.h"

namespace {
std::optional<UserRole> roleDe(const AuthController &session)
{
    const std::optional<User> &user = session.state().user();
    return user ? std::optional(user->role()) : std::nullopt;
}
} // namespace

DroitsSession::DroitsSession(const AuthController &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    std::optional<UserRole> dernier = roleDe(session);
    // The mutable lambda keeps its own copy of the role. A state change that leaves the role
    // alone, such as a new token, emits nothing; signing out turns the role into nullopt and does
    // emit.
    connect(&session, &AuthController::stateChanged, this, [this, dernier]() mutable {
        if (roleDe(m_session) == dernier)
            return;
        dernier = roleDe(m_session);
        emit changed();
    });
}

bool DroitsSession::voitFinance() const { return droits::voitFinance(roleDe(m_session)); }
bool DroitsSession::peutEcrire() const { return droits::peutEcrire(roleDe(m_session)); }
bool DroitsSession::peutGererEffectifs() const { return droits::peutGererEffectifs(roleDe(m_session)); }
bool DroitsSession::peutAnnulerPaiement() const { return droits::peutAnnulerPaiement(roleDe(m_session)); }
bool DroitsSession::voitMontantsClasses() const { return droits::voitMontantsClasses(roleDe(m_session)); }
bool DroitsSession::peutGererFrais() const { return droits::peutGererFrais(roleDe(m_session)); }
