/*
 * Flattens an AuthState into the plain SessionRoutage value, so that routing does not handle the
 * session types themselves.
 */
#include "features/auth/application/session_routage.h"

#include "features/auth/application/auth_state.h"

SessionRoutage sessionRoutage(const AuthState &state)
{
    SessionRoutage s;
    switch (state.status()) {
    case AuthStatus::unknown:
        s.statut = SessionRoutage::Statut::inconnu;
        break;
    case AuthStatus::authenticated:
        s.statut = SessionRoutage::Statut::authentifie;
        break;
    case AuthStatus::unauthenticated:
        s.statut = SessionRoutage::Statut::nonAuthentifie;
        break;
    }
    // This is the computed rule, whereas utilisateurDoitChoisirEtablissement below is the user's
    // raw flag. An admin with no establishment and no flag gives true here and false there.
    s.doitChoisirEtablissement = state.doitChoisirEtablissement();
    // Without a user, these fields keep the defaults of SessionRoutage.
    if (const std::optional<User> &user = state.user()) {
        s.aUtilisateur = true;
        s.role = userRoleWire(user->role());
        s.doitChangerMdp = user->doitChangerMdp();
        s.utilisateurDoitChoisirEtablissement = user->doitChoisirEtablissement();
        s.etablissementId = user->etablissementId();
    }
    return s;
}
