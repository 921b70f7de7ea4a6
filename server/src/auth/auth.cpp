/*
 * Signs users in, issues and rotates their tokens, and identifies the caller behind an access
 * token. A sign-in is a session row tied to a user and possibly an establishment; access and
 * refresh tokens point to it and are stored only as SHA-256 hashes. Login and the choice of an
 * establishment both go through loginResult, which opens the session before issuing its tokens,
 * while refresh adds a new pair to the same session. Revoking the session therefore disables its
 * tokens of both kinds. Later requests are checked against the session, user and membership rows
 * as they stand at that moment, so a deactivation takes effect without waiting for expiry.
 */
#include "auth/auth.h"

#include "auth/crypto.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Milliseconds since the epoch, the unit of the expire_at columns. Other dates such as utilise_at
// are stored as text and must be parsed before being compared with this.
qint64 nowMs(const Services &s)
{
    return s.maintenant().toMSecsSinceEpoch();
}

// Returns an empty string when there is no usable token. Only the two spellings tested are
// accepted. Because the header is trimmed first, "Bearer " with nothing after it loses its space,
// fails the prefix test and also counts as missing; 7 is the length of the prefix with its space.
QString bearer(const Request &request)
{
    const QByteArray h = request.header("Authorization").trimmed();
    if (!h.startsWith("Bearer ") && !h.startsWith("bearer "))
        return {};
    return QString::fromLatin1(h.mid(7).trimmed());
}

// An active membership; its establishment may be suspended.
struct Adhesion {
    Role role;
    bool suspendu;
};

// Gives nothing when the membership is absent or inactive. A suspended establishment is still
// returned, with its flag set, so that callers can answer differently for "not a member" and
// "suspended".
std::optional<Adhesion> adhesion(Database &db, const QString &userId, const QString &etabId)
{
    Statement st = db.prepare(
        u"SELECT a.role, e.actif FROM adhesions a JOIN etablissements e ON e.id = a.etablissement_id "
        "WHERE a.utilisateur_id = ? AND a.etablissement_id = ? AND a.actif = 1"_s);
    st.bindAll({ userId, etabId });
    if (!st.step())
        return std::nullopt;
    // A role text the program does not recognise counts as no membership, rather than granting
    // some default role.
    const std::optional<Role> role = roleFromWire(st.columnText(0));
    if (!role)
        return std::nullopt;
    return Adhesion { *role, !st.columnBool(1) };
}

// The role shown for a user who has not chosen an establishment yet.
Role roleSansEtablissement(Database &db, const QString &userId, bool superAdmin)
{
    // The super-admin flag wins over memberships. Otherwise the comparison in ORDER BY yields 1
    // for ADMIN and 0 for the rest, so an admin membership comes first, then the oldest. Without
    // an active membership, or with an unknown role text, the result is Enseignant.
    if (superAdmin)
        return Role::SuperAdmin;
    Statement st
        = db.prepare(u"SELECT a.role FROM adhesions a JOIN etablissements e ON e.id = a.etablissement_id "
                     "WHERE a.utilisateur_id = ? AND a.actif = 1 AND e.actif = 1 "
                     "ORDER BY a.role = 'ADMIN' DESC, a.created_at"_s);
    st.bind(1, userId);
    if (st.step())
        return roleFromWire(st.columnText(0)).value_or(Role::Enseignant);
    return Role::Enseignant;
}

// The tokens in clear, to be sent to the client. Only their hashes are stored, so they cannot be
// read back from the database later.
struct Jetons {
    QString access;
    QString refresh;
};

// Adds a token pair to an existing session; tokens issued earlier for it are left in place. Access
// rows are purged once they have been expired for over an hour, but refresh rows are not, since
// refresh needs the used ones to recognise a token that comes back.
Jetons emettre(Services &s, const QString &sessionId)
{
    Jetons j { crypto::newToken(), crypto::newToken() };
    const QString at = s.horodatage();
    s.db.exec(u"INSERT INTO jetons_acces(hash, session_id, expire_at, created_at) VALUES (?, ?, ?, ?)"_s,
        { crypto::sha256Hex(j.access), sessionId, nowMs(s) + qint64(s.config.accessTtlSeconds) * 1000, at });
    // The widening to qint64 has to come before the multiplication: 30 days make 2,592,000,000 ms,
    // more than a 32-bit integer can hold.
    s.db.exec(u"INSERT INTO jetons_refresh(hash, session_id, expire_at, created_at) VALUES (?, ?, ?, ?)"_s,
        { crypto::sha256Hex(j.refresh), sessionId,
            nowMs(s) + qint64(s.config.refreshTtlDays) * 24 * 3600 * 1000, at });
    // Expired tokens are of no use to anyone: drop them as we go.
    s.db.exec(u"DELETE FROM jetons_acces WHERE expire_at < ?"_s, { nowMs(s) - 3600 * 1000 });
    return j;
}

// An empty establishment is stored as NULL and leaves the user's last establishment untouched. A
// real one is remembered there, and login reopens it next time if it is still available.
QString ouvrirSession(Services &s, const QString &userId, const QString &etabId)
{
    const QString id = nouvelId();
    s.db.exec(u"INSERT INTO sessions(id, utilisateur_id, etablissement_id, created_at) VALUES (?, ?, ?, ?)"_s,
        { id, userId, etabId.isEmpty() ? QVariant() : QVariant(etabId), s.horodatage() });
    if (!etabId.isEmpty())
        s.db.exec(u"UPDATE utilisateurs SET dernier_etablissement_id = ? WHERE id = ?"_s, { etabId, userId });
    return id;
}

// Can be called again on a revoked session: the condition keeps the first revocation date. Refresh
// rows remain, but refresh joins the session and rejects a revoked one, so they no longer work.
void revoquerSession(Services &s, const QString &sessionId)
{
    s.db.exec(u"UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"_s,
        { s.horodatage(), sessionId });
    s.db.exec(u"DELETE FROM jetons_acces WHERE session_id = ?"_s, { sessionId });
}

// Builds the common answer of login and selectEtablissement. The session must exist before emettre
// runs, because the token rows carry its id. An empty etabId gives a session without
// establishment, and nothing is then written to the audit log.
QJsonObject loginResult(Services &s, const QString &userId, const QString &etabId, bool doitChoisir)
{
    // A sign-in is recorded in the establishment it opens on (after the choice, for a multi-school admin).
    if (!etabId.isEmpty())
        journaliser(s, etabId, userId, u"CONNEXION"_s, u"utilisateur"_s, userId);
    const Jetons j = emettre(s, ouvrirSession(s, userId, etabId));
    QJsonObject user = userJson(s.db, userId, etabId);
    // userJson always sets this flag to false, so the real value replaces it here. It is also
    // repeated at the top level of the answer.
    user.insert(u"doit_choisir_etablissement"_s, doitChoisir);
    return QJsonObject { { u"access"_s, j.access }, { u"refresh"_s, j.refresh }, { u"user"_s, user },
        { u"doit_choisir_etablissement"_s, doitChoisir },
        { u"etablissements"_s, etablissementsHub(s.db, userId) } };
}

// One answer for an unknown identifier and for a wrong password, so the message does not tell
// which of the two failed.
ApiException identifiantsInvalides()
{
    return ApiException(401, u"IDENTIFIANTS_INVALIDES"_s, u"Identifiant ou mot de passe incorrect."_s);
}

// The order of checks matters: throttling first, then the password, then the account's state.
// Whether an account is disabled or has no establishment is thus told only to someone who knows
// its password.
Response login(RequestContext &ctx)
{
    const QJsonObject body = ctx.req.jsonBody();
    const QString identifiant = body.value(u"identifiant"_s).toString().trimmed();
    const QString motDePasse = body.value(u"mot_de_passe"_s).toString();
    if (identifiant.isEmpty() || motDePasse.isEmpty())
        throw ApiException::validation(u"Saisissez votre identifiant et votre mot de passe."_s);

    const qint64 maintenant = nowMs(ctx.services);
    Statement st = ctx.db.prepare(u"SELECT id, mot_de_passe, actif, super_admin, dernier_etablissement_id "
                                  "FROM utilisateurs WHERE email = ? OR matricule = ? LIMIT 1"_s);
    st.bindAll({ identifiant, identifiant });
    const bool trouve = st.step();
    // Counted per account (e-mail and matricule together), or per identifier when unknown,
    // and per client address.
    const QString cle = trouve ? u"u:"_s + st.columnText(0) : u"i:"_s + identifiant.toLower();
    const QString adresse = ctx.req.remote.toString();
    LimiteurConnexions &tentatives = *ctx.services.tentatives;
    // Checked before the password, so even the right one is refused while the wait lasts. The
    // seconds are rounded up: 1500 ms gives (1500 + 999) / 1000 = 2, and a client that waits that
    // long does not come back too early.
    if (const qint64 attente = tentatives.attente(cle, adresse, maintenant); attente > 0)
        throw ApiException(429, u"TROP_DE_TENTATIVES"_s,
            u"Trop de tentatives de connexion. Réessayez dans %1."_s.arg(delaiLisible(attente)),
            { { u"reessayer_dans"_s, (attente + 999) / 1000 } });
    // Records the failure and returns the exception without throwing it; callers write throw
    // echec(). Both failure paths use it, so they are counted alike.
    auto echec = [&] {
        tentatives.echec(cle, adresse, maintenant);
        return identifiantsInvalides();
    };
    if (!trouve) {
        // Same work as a real check, so that timing does not reveal which accounts exist.
        static const QString leurre = crypto::hashPassword(u"-"_s);
        // The result is ignored on purpose: whatever the comparison says, the attempt fails just
        // below.
        crypto::verifyPassword(motDePasse, leurre);
        throw echec();
    }
    const QString userId = st.columnText(0);
    const QString stored = st.columnText(1);
    const bool actif = st.columnBool(2);
    const bool superAdmin = st.columnBool(3);
    const QString dernier = st.columnText(4);
    if (!crypto::verifyPassword(motDePasse, stored))
        throw echec();
    // Reported as soon as the password is right, before the account's state is examined, so a
    // refusal for a disabled account or a missing establishment does not count as a failed
    // attempt.
    tentatives.reussite(cle, adresse);
    if (!actif)
        throw ApiException(403, u"COMPTE_DESACTIVE"_s, u"Ce compte est désactivé."_s);
    // The password is in hand: a former or weaker hash is replaced now.
    if (crypto::needsRehash(stored))
        ctx.db.exec(u"UPDATE utilisateurs SET mot_de_passe = ? WHERE id = ?"_s,
            { crypto::hashPassword(motDePasse), userId });

    // A super admin's session has no establishment and asks for no choice, whatever memberships
    // the account may have.
    if (superAdmin)
        return Response::json(loginResult(ctx.services, userId, {}, false));

    // Collects the open establishments, oldest membership first. An admin role counts only if its
    // establishment is not suspended, since suspended ones are skipped before the role is read.
    QStringList etabs;
    bool estAdmin = false;
    bool suspendu = false;
    Statement m = ctx.db.prepare(u"SELECT a.etablissement_id, a.role, e.actif FROM adhesions a "
                                 "JOIN etablissements e ON e.id = a.etablissement_id "
                                 "WHERE a.utilisateur_id = ? AND a.actif = 1 ORDER BY a.created_at"_s);
    m.bind(1, userId);
    while (m.step()) {
        // A suspended establishment is not offered; the others of the same account still are.
        if (!m.columnBool(2)) {
            suspendu = true;
            continue;
        }
        etabs << m.columnText(0);
        estAdmin = estAdmin || m.columnText(1) == u"ADMIN"_s;
    }
    // Tested before the general case below, so that a user whose establishments are all suspended
    // learns the reason instead of being told the account has none.
    if (etabs.isEmpty() && suspendu)
        throw etablissementSuspendu();
    if (etabs.isEmpty())
        throw ApiException(
            403, u"AUCUN_ETABLISSEMENT"_s, u"Ce compte n’est rattaché à aucun établissement actif."_s);
    // One admin role among several open establishments is enough to require a choice; the session
    // then starts without establishment until selectEtablissement is called. A user with several
    // memberships but no admin role goes straight in.
    if (etabs.size() > 1 && estAdmin)
        return Response::json(loginResult(ctx.services, userId, {}, true));
    // The last establishment may since have been suspended or the membership ended; it is then not
    // in the list and the oldest membership is used.
    const QString etab = etabs.contains(dernier) ? dernier : etabs.first();
    return Response::json(loginResult(ctx.services, userId, etab, false));
}

// Exchanges a refresh token for a new pair within the same session. Each new refresh token gets a
// full lifetime, so a client that refreshes regularly stays signed in until the session is revoked
// or the account is disabled.
Response refresh(RequestContext &ctx)
{
    const QString token = ctx.req.jsonBody().value(u"refresh"_s).toString();
    if (token.isEmpty())
        throw ApiException::nonAuthentifie();
    const QString hash = crypto::sha256Hex(token);
    // Unknown and expired tokens, revoked sessions and disabled users all give no row, hence the
    // same answer. A token already used still gives one, which is how its return is noticed.
    Statement st = ctx.db.prepare(
        u"SELECT r.session_id, r.utilise_at FROM jetons_refresh r JOIN sessions s ON s.id = r.session_id "
        "JOIN utilisateurs u ON u.id = s.utilisateur_id "
        "WHERE r.hash = ? AND r.expire_at > ? AND s.revoked_at IS NULL AND u.actif = 1"_s);
    st.bindAll({ hash, nowMs(ctx.services) });
    if (!st.step())
        throw ApiException::nonAuthentifie();
    const QString sessionId = st.columnText(0);
    if (!st.isNull(1)) {
        // Rotation: a used refresh token stops working at once. A grace (--refresh-grace) can
        // be granted to clients that cannot share one refresh between parallel requests.
        const QDateTime utilise = QDateTime::fromString(st.columnText(1), Qt::ISODateWithMs);
        const qint64 graceMs = qint64(ctx.services.config.refreshGraceSeconds) * 1000;
        // With a grace of 10 s, a token used at 0 s and sent again at 4 s still gets a new pair,
        // as 10000 <= 4000 is false; at 12 s the session is revoked. With no grace, a second use
        // ends it. The first use date is not rewritten, so repeats do not extend the window. An
        // unreadable date counts as reuse.
        if (!utilise.isValid() || utilise.toMSecsSinceEpoch() + graceMs <= nowMs(ctx.services)) {
            // A rotated token coming back means two holders: the sign-in ends for both. Answered,
            // not thrown, so that the revocation is committed with the request.
            revoquerSession(ctx.services, sessionId);
            return Router::erreur(ApiException::nonAuthentifie(), ctx.req.requestId);
        }
    } else {
        ctx.db.exec(u"UPDATE jetons_refresh SET utilise_at = ? WHERE hash = ?"_s,
            { ctx.services.horodatage(), hash });
    }
    const Jetons j = emettre(ctx.services, sessionId);
    return Response::json(QJsonObject { { u"access"_s, j.access }, { u"refresh"_s, j.refresh } });
}

// Ends the session of each token presented, which may be two different ones. Tokens are looked up
// by hash alone, without regard to expiry or earlier use, so a client can sign out with stale
// ones. Unknown tokens are ignored and the answer is the same.
Response logout(RequestContext &ctx)
{
    const QString token = ctx.req.jsonBody().value(u"refresh"_s).toString();
    if (!token.isEmpty()) {
        const QVariant sessionId = ctx.db.scalar(
            u"SELECT session_id FROM jetons_refresh WHERE hash = ?"_s, { crypto::sha256Hex(token) });
        if (sessionId.isValid())
            revoquerSession(ctx.services, sessionId.toString());
    }
    const QString access = bearer(ctx.req);
    if (!access.isEmpty()) {
        const QVariant sessionId = ctx.db.scalar(
            u"SELECT session_id FROM jetons_acces WHERE hash = ?"_s, { crypto::sha256Hex(access) });
        if (sessionId.isValid())
            revoquerSession(ctx.services, sessionId.toString());
    }
    return Response::noContent();
}

Response me(RequestContext &ctx)
{
    // The answer would present a suspended establishment as the session's.
    if (ctx.caller.etablissementSuspendu)
        throw etablissementSuspendu();
    return Response::json(userJson(ctx.db, ctx.caller.utilisateurId, ctx.caller.etablissementId));
}

// Unlike me, this does not refuse a session whose establishment is suspended, so the user can
// still see which others to move to.
Response mesEtablissements(RequestContext &ctx)
{
    return Response::json(etablissementsHub(ctx.db, ctx.caller.utilisateurId));
}

Response selectEtablissement(RequestContext &ctx)
{
    const QString etabId = ctx.req.jsonBody().value(u"etablissement_id"_s).toString();
    if (etabId.isEmpty())
        throw ApiException::validation(u"Choisissez un établissement."_s);
    // Super admins are given no membership here and so receive the same refusal as non-members:
    // their sessions do not work inside an establishment.
    const std::optional<Adhesion> choisie
        = ctx.caller.superAdmin ? std::nullopt : adhesion(ctx.db, ctx.caller.utilisateurId, etabId);
    if (!choisie)
        throw ApiException(403, u"TENANT_INTERDIT"_s, u"Accès interdit à cette ressource."_s);
    // The checks come before the revocation, so a refused choice leaves the current session
    // working.
    if (choisie->suspendu)
        throw etablissementSuspendu();
    // The client replaces both tokens: the previous sign-in's tokens stop working.
    revoquerSession(ctx.services, ctx.caller.sessionId);
    // Opens a fresh session on the chosen establishment, which also becomes the user's last one
    // and records the sign-in in its log.
    return Response::json(loginResult(ctx.services, ctx.caller.utilisateurId, etabId, false));
}

// The old password is verified before the new one is judged. The current session survives the
// change and needs no new tokens; the update also lifts the obligation to change the password.
Response changerMotDePasse(RequestContext &ctx)
{
    const QJsonObject body = ctx.req.jsonBody();
    const QString ancien = body.value(u"ancien_mot_de_passe"_s).toString();
    const QString nouveau = body.value(u"nouveau_mot_de_passe"_s).toString();
    const QString stored
        = ctx.db.scalar(u"SELECT mot_de_passe FROM utilisateurs WHERE id = ?"_s, { ctx.caller.utilisateurId })
              .toString();
    if (!crypto::verifyPassword(ancien, stored))
        throw ApiException(400, u"MOT_DE_PASSE_INCORRECT"_s, u"L’ancien mot de passe est incorrect."_s);
    if (nouveau.size() < 8)
        throw ApiException::validation(u"Le nouveau mot de passe doit contenir au moins 8 caractères."_s,
            { { u"champs"_s, QJsonObject { { u"nouveau_mot_de_passe"_s, u"Au moins 8 caractères."_s } } } });
    if (nouveau == ancien)
        throw ApiException::validation(u"Le nouveau mot de passe doit être différent de l’ancien."_s);
    ctx.db.exec(
        u"UPDATE utilisateurs SET mot_de_passe = ?, doit_changer_mdp = 0, updated_at = ? WHERE id = ?"_s,
        { crypto::hashPassword(nouveau), ctx.services.horodatage(), ctx.caller.utilisateurId });
    // Every other sign-in of this user ends with the old password.
    ctx.db.exec(
        u"UPDATE sessions SET revoked_at = ? WHERE utilisateur_id = ? AND id IS NOT ? AND revoked_at IS NULL"_s,
        { ctx.services.horodatage(), ctx.caller.utilisateurId, ctx.caller.sessionId });
    // A session without establishment, such as a super admin's or one still waiting for a choice,
    // has no log to write to.
    if (!ctx.etablissementId().isEmpty())
        journaliser(ctx, u"MOT_DE_PASSE_CHANGE"_s, u"utilisateur"_s, ctx.caller.utilisateurId);
    return Response::json(userJson(ctx.db, ctx.caller.utilisateurId, ctx.caller.etablissementId));
}

} // namespace

// Rounds up at both steps so that the announced wait is never too short: 1500 ms gives "2
// secondes", 59,001 ms gives 60 s and so "1 minute", and 61 s gives (61 + 59) / 60 = "2 minutes".
QString delaiLisible(qint64 ms)
{
    const qint64 secondes = (ms + 999) / 1000;
    if (secondes < 60)
        return secondes == 1 ? u"1 seconde"_s : u"%1 secondes"_s.arg(secondes);
    const qint64 minutes = (secondes + 59) / 60;
    return minutes == 1 ? u"1 minute"_s : u"%1 minutes"_s.arg(minutes);
}

Caller authentifier(Services &services, const Request &request)
{
    const QString token = bearer(request);
    if (token.isEmpty())
        throw ApiException::nonAuthentifie();
    Database &db = services.db;
    Statement st
        = db.prepare(u"SELECT s.id, s.utilisateur_id, s.etablissement_id, u.super_admin, u.doit_changer_mdp, "
                     "a.expire_at FROM jetons_acces a JOIN sessions s ON s.id = a.session_id "
                     "JOIN utilisateurs u ON u.id = s.utilisateur_id "
                     "WHERE a.hash = ? AND s.revoked_at IS NULL AND u.actif = 1"_s);
    st.bind(1, crypto::sha256Hex(token));
    // Expiry is compared here with the service clock; a token expiring at this very millisecond is
    // already refused.
    if (!st.step() || st.columnInt64(5) <= nowMs(services))
        throw ApiException::nonAuthentifie();
    Caller c;
    c.sessionId = st.columnText(0);
    c.utilisateurId = st.columnText(1);
    c.etablissementId = st.columnText(2);
    c.superAdmin = st.columnBool(3);
    c.doitChangerMdp = st.columnBool(4);
    c.accessHash = crypto::sha256Hex(token);
    // Any establishment on the session row is dropped for a super admin, so handlers see the
    // caller as belonging to none.
    if (c.superAdmin) {
        c.role = Role::SuperAdmin;
        c.etablissementId.clear();
    } else if (!c.etablissementId.isEmpty()) {
        // The membership is read again on each request: once deactivated, it makes a still valid
        // token fail, and a changed role applies at once. A suspension is only flagged, leaving
        // the handlers to refuse, because the user must remain able to select another
        // establishment.
        const auto a = adhesion(db, c.utilisateurId, c.etablissementId);
        if (!a)
            throw ApiException::nonAuthentifie();
        c.role = a->role;
        c.etablissementSuspendu = a->suspendu;
        // Empty when the establishment has no active year.
        c.anneeId = db.scalar(u"SELECT id FROM annees WHERE etablissement_id = ? AND active = 1"_s,
                          { c.etablissementId })
                        .toString();
    } else {
        c.role = roleSansEtablissement(db, c.utilisateurId, false);
    }
    return c;
}

// Throws when the user does not exist. For a super admin or an empty establishment id,
// etablissement_id stays null and the etablissement object is left out, so clients must expect
// both shapes.
QJsonObject userJson(Database &db, const QString &utilisateurId, const QString &etablissementId)
{
    Statement st
        = db.prepare(u"SELECT id, nom_complet, email, matricule, actif, doit_changer_mdp, super_admin "
                     "FROM utilisateurs WHERE id = ?"_s);
    st.bind(1, utilisateurId);
    if (!st.step())
        throw ApiException::introuvable();
    const bool superAdmin = st.columnBool(6);
    QJsonObject user { { u"id"_s, st.columnText(0) }, { u"etablissement_id"_s, QJsonValue::Null },
        { u"nom_complet"_s, st.columnText(1) }, { u"email"_s, st.columnText(2) },
        { u"matricule"_s, texteOuNull(st, 3) }, { u"role"_s, QString() }, { u"actif"_s, st.columnBool(4) },
        { u"doit_changer_mdp"_s, st.columnBool(5) }, { u"doit_choisir_etablissement"_s, false } };
    // A starting value, replaced below by the role held in the given establishment when there is
    // an active membership.
    Role role = roleSansEtablissement(db, utilisateurId, superAdmin);
    if (!superAdmin && !etablissementId.isEmpty()) {
        if (const auto a = adhesion(db, utilisateurId, etablissementId))
            role = a->role;
        // Read at each answer: a change of the establishment's details shows at the next /auth/me.
        Statement e = db.prepare(u"SELECT id, nom, devise, logo_url, telephone, email, adresse, type "
                                 "FROM etablissements WHERE id = ?"_s);
        e.bind(1, etablissementId);
        if (e.step()) {
            user.insert(u"etablissement_id"_s, e.columnText(0));
            user.insert(u"etablissement"_s,
                QJsonObject { { u"id"_s, e.columnText(0) }, { u"nom"_s, e.columnText(1) },
                    { u"devise"_s, e.columnText(2) }, { u"logo_url"_s, texteOuNull(e, 3) },
                    { u"telephone"_s, texteOuNull(e, 4) }, { u"email"_s, texteOuNull(e, 5) },
                    { u"adresse"_s, texteOuNull(e, 6) }, { u"type"_s, e.columnText(7) } });
        }
    }
    user.insert(u"role"_s, roleWire(role));
    return user;
}

// Suspended establishments are left out, matching what login accepts. The array is empty for a
// user without an active membership, which includes a super admin who has none.
QJsonArray etablissementsHub(Database &db, const QString &utilisateurId)
{
    QJsonArray out;
    Statement st = db.prepare(u"SELECT e.id, e.nom, e.logo_url, e.adresse FROM adhesions a "
                              "JOIN etablissements e ON e.id = a.etablissement_id "
                              "WHERE a.utilisateur_id = ? AND a.actif = 1 AND e.actif = 1 ORDER BY e.nom"_s);
    st.bind(1, utilisateurId);
    while (st.step()) {
        out.append(QJsonObject { { u"id"_s, st.columnText(0) }, { u"nom"_s, st.columnText(1) },
            { u"logo_url"_s, texteOuNull(st, 2) }, { u"adresse"_s, texteOuNull(st, 3) } });
    }
    return out;
}

void registerAuthRoutes(Router &router)
{
    router.post(u"/auth/login"_s, login, Acces::Public);
    router.post(u"/auth/refresh"_s, refresh, Acces::Public);
    router.post(u"/auth/logout"_s, logout, Acces::Public);
    router.get(u"/auth/me"_s, me, Acces::Connecte);
    router.get(u"/auth/mes-etablissements"_s, mesEtablissements, Acces::Connecte);
    router.post(u"/auth/select-etablissement"_s, selectEtablissement, Acces::Connecte);
    router.post(u"/auth/changer-mot-de-passe"_s, changerMotDePasse, Acces::Connecte);
}

} // namespace velaro::server
