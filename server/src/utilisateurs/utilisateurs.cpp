/*
 * Serves the staff accounts of the caller's establishment: listing, creating, renaming, activating
 * and removing members. An account lives in utilisateurs, shared by the whole server, while
 * adhesions ties it to an establishment with a role and an active flag, so one person may belong
 * to several. The handlers first demand the management right; those naming a member then load it
 * through exigerMembreGerable, which applies peutGerer before anything is written. Changes end in
 * the audit log, and replies carrying a member are read back from the database after the writes.
 */
#include "utilisateurs/utilisateurs.h"

#include "auth/crypto.h"
#include "common/role_wire.h"
#include "http/context.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Applied by both creer and modifier, so a rename cannot exceed what creation accepts.
constexpr int kLongueurNomMax = 120;
constexpr int kLongueurEmailMax = 254;

// A member as the permission checks and the audit log need it. The role comes from the membership
// in one establishment, superAdmin from the account itself, so the two can differ.
struct Membre {
    QString id;
    QString nomComplet;
    Role role = Role::Enseignant;
    bool superAdmin = false;
};

// A manager runs the desk and the teaching staff; an administrator everyone but a super administrator.
bool peutGerer(Role appelant, const Membre &cible)
{
    // Tested before the caller's role, so even a super administrator gets false for such an
    // account.
    if (cible.superAdmin)
        return false;
    switch (appelant) {
    case Role::SuperAdmin:
    case Role::Admin:
        return true;
    case Role::Gerant:
        // Gerant and Admin are left out: a manager can touch neither a fellow manager nor an
        // administrator, whereas an administrator may manage another administrator.
        return cible.role == Role::Secretaire || cible.role == Role::Surveillant
            || cible.role == Role::DirecteurEtudes || cible.role == Role::Enseignant;
    default:
        return false;
    }
}

// Asks peutGerer about an imagined member holding the wanted role, so creation and management
// follow the same table.
bool peutCreer(Role appelant, Role role)
{
    // Needed here because peutGerer looks at the superAdmin flag, not at the role: with the flag
    // false below, an administrator would otherwise be allowed to create this role.
    if (role == Role::SuperAdmin)
        return false;
    return peutGerer(appelant, Membre { {}, {}, role, false });
}

// Three groups of four characters read aloud or copied without doubt: no 0/O, 1/l/I.
QString motDePasseTemporaire()
{
    static const QString alphabet = u"abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    const int n = int(alphabet.size());
    // The alphabet has 55 characters, so 256 % 55 = 36 and the limit is 220, four full rounds of
    // 55. Bytes 220 to 255 are dropped, as they would make the first 36 characters more likely.
    const int limite = 256 - 256 % n; // unbiased: bytes at or above are drawn again
    QString out;
    // Fourteen is twelve drawn characters plus two dashes. One batch of 32 bytes usually suffices;
    // the outer loop draws another when too many were rejected.
    while (out.size() < 14) {
        for (const char c : crypto::randomBytes(32)) {
            const int octet = static_cast<unsigned char>(c);
            if (octet >= limite)
                continue;
            // Comes after the rejection test, so a dropped byte adds no dash. At length 4 the dash
            // and a character bring it to 6, and the second dash falls at length 9.
            if (out.size() == 4 || out.size() == 9)
                out += u'-';
            out += alphabet.at(octet % n);
            if (out.size() == 14)
                break;
        }
    }
    return out;
}

// Members of an establishment as the client reads a user; "actif" is the membership's and the
// account's together.
constexpr auto kSelectionMembres = uR"SQL(
    SELECT u.id, u.nom_complet, u.email, u.matricule, a.role, a.actif AND u.actif, u.doit_changer_mdp
    FROM adhesions a JOIN utilisateurs u ON u.id = a.utilisateur_id
    WHERE a.etablissement_id = ?1
)SQL";

// Reads columns by position, so the order in kSelectionMembres and the indexes here must change
// together. The establishment is passed in because the query does not select it.
QJsonObject membreJson(const Statement &st, const QString &etablissementId)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"etablissement_id"_s, etablissementId },
        { u"nom_complet"_s, st.columnText(1) }, { u"email"_s, st.columnText(2) },
        { u"matricule"_s, texteOuNull(st, 3) }, { u"role"_s, st.columnText(4) },
        { u"actif"_s, st.columnBool(5) }, { u"doit_changer_mdp"_s, st.columnBool(6) } };
}

// Reads one member back after a write. The base query numbers its parameter ?1, which lets the
// added condition take ?2 and both be bound in order.
QJsonObject membreJson(RequestContext &ctx, const QString &id)
{
    Statement st = ctx.db.prepare(QString::fromUtf16(kSelectionMembres) + u" AND u.id = ?2"_s);
    st.bindAll({ ctx.etablissementId(), id });
    if (!st.step())
        throw ApiException::introuvable(u"Compte introuvable."_s);
    return membreJson(st, ctx.etablissementId());
}

// The member the route names, in the caller's establishment only; refused unless the caller may
// manage that account.
Membre exigerMembreGerable(RequestContext &ctx)
{
    const QString id = ctx.req.param(u"id"_s);
    Statement st = ctx.db.prepare(u"SELECT u.id, u.nom_complet, a.role, u.super_admin FROM adhesions a "
                                  "JOIN utilisateurs u ON u.id = a.utilisateur_id "
                                  "WHERE a.utilisateur_id = ? AND a.etablissement_id = ?"_s);
    // Binding the caller's establishment makes a member of another one look the same as an unknown
    // id: both end as not found, before any permission is judged.
    st.bindAll({ id, ctx.etablissementId() });
    if (!st.step())
        throw ApiException::introuvable(u"Compte introuvable."_s);
    Membre m { st.columnText(0), st.columnText(1), roleFromWire(st.columnText(2)).value_or(Role::Enseignant),
        st.columnBool(3) };
    if (!peutGerer(ctx.caller.role, m))
        throw ApiException::accesRefuse(u"Vous ne pouvez pas gérer ce compte."_s);
    return m;
}

// The verb is set into the message, as in "Vous ne pouvez pas supprimer votre propre compte."
void refuserSoiMeme(const RequestContext &ctx, const Membre &m, const QString &verbe)
{
    if (m.id == ctx.caller.utilisateurId)
        throw ApiException::conflit(
            u"PROPRE_COMPTE"_s, u"Vous ne pouvez pas %1 votre propre compte."_s.arg(verbe));
}

// Ends the member's sign-ins in this establishment: their tokens stop working at once.
void fermerSessions(RequestContext &ctx, const QString &utilisateurId)
{
    // The tokens are found through their sessions, so the session rows must still exist at this
    // point. They are kept and marked below rather than deleted.
    const QVariantList cles { utilisateurId, ctx.etablissementId() };
    ctx.db.exec(u"DELETE FROM jetons_acces WHERE session_id IN (SELECT id FROM sessions "
                "WHERE utilisateur_id = ? AND etablissement_id = ?)"_s,
        cles);
    // The NULL test keeps the original time on sessions that were already revoked.
    ctx.db.exec(u"UPDATE sessions SET revoked_at = ? WHERE utilisateur_id = ? AND etablissement_id = ? "
                "AND revoked_at IS NULL"_s,
        { ctx.services.horodatage(), utilisateurId, ctx.etablissementId() });
}

QJsonObject detailsAudit(const Membre &m)
{
    return QJsonObject { { u"nom"_s, m.nomComplet }, { u"role"_s, roleWire::libelle(roleWire(m.role)) } };
}

// Switches the membership, not the account: other establishments are unaffected, and a reply can
// still show "actif" false if the account itself is inactive. Reactivation does not bring back
// revoked sessions, so the member has to sign in again.
void changerActivite(RequestContext &ctx, const Membre &m, bool actif)
{
    if (!actif)
        refuserSoiMeme(ctx, m, u"désactiver"_s);
    ctx.db.exec(u"UPDATE adhesions SET actif = ? WHERE utilisateur_id = ? AND etablissement_id = ?"_s,
        { actif, m.id, ctx.etablissementId() });
    if (!actif)
        fermerSessions(ctx, m.id);
    journaliser(ctx, actif ? u"UTILISATEUR_REACTIVE"_s : u"UTILISATEUR_DESACTIVE"_s, u"utilisateur"_s, m.id,
        detailsAudit(m));
}

Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererUtilisateurs);
    // NOCASE folds ASCII letters only, so a name starting with "É" sorts after "Z". The id settles
    // the order between identical names.
    Statement st = ctx.db.prepare(
        QString::fromUtf16(kSelectionMembres) + u" ORDER BY u.nom_complet COLLATE NOCASE, u.id"_s);
    st.bind(1, ctx.etablissementId());
    QJsonArray out;
    while (st.step())
        out.append(membreJson(st, ctx.etablissementId()));
    return Response::json(out);
}

Response creer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererUtilisateurs);
    BodyReader r(ctx.req.jsonBody());
    const QString nom = r.texte(u"nom_complet"_s, u"Le nom complet"_s, true, kLongueurNomMax);
    const std::optional<QString> email = r.texteOptionnel(u"email"_s, u"L’e-mail"_s, kLongueurEmailMax);
    const QString roleTexte = r.texte(u"role"_s, u"Le rôle"_s, true, 40);
    const std::optional<Role> role = roleFromWire(roleTexte);
    // An empty role skips this test, so it does not also get the unknown role message. A super
    // administrator is answered as if the role did not exist.
    if (!roleTexte.isEmpty() && (!role || *role == Role::SuperAdmin))
        r.erreur(u"role"_s, u"Rôle inconnu."_s);
    if (role == Role::Admin && !email)
        r.erreur(u"email"_s, u"Email requis pour un Admin"_s);
    // The domain test lowers the address first, so capitals cannot slip past it; the constant
    // itself has to be in lower case for this to match. The reservation keeps typed addresses from
    // colliding with those generated below.
    if (email && !emailPlausible(*email))
        r.erreur(u"email"_s, u"Adresse e-mail invalide."_s);
    else if (email && email->toLower().endsWith(u'@' + roleWire::domaineSansEmail))
        r.erreur(u"email"_s, u"Cette adresse est réservée aux comptes sans e-mail."_s);
    // Errors are gathered up to here and must stop the request now: the code below dereferences
    // role without checking it.
    r.verifier();
    if (!peutCreer(ctx.caller.role, *role))
        throw ApiException::accesRefuse(u"Vous ne pouvez pas créer un compte de ce rôle."_s);
    // Looks across the whole server, not just this establishment, since an account row is shared.
    // The answer names the field so a form can mark it.
    if (email && ctx.db.exists(u"SELECT 1 FROM utilisateurs WHERE email = ?"_s, { *email }))
        throw ApiException::conflit(u"EMAIL_EXISTANT"_s,
            u"Un compte existe déjà avec cette adresse e-mail."_s,
            { { u"champs"_s, QJsonObject { { u"email"_s, u"Adresse déjà utilisée."_s } } } });

    const QString id = nouvelId();
    const QString matricule = prochainMatricule(ctx.db, *role);
    const QString motDePasse = motDePasseTemporaire();
    const QString at = ctx.services.horodatage();
    // Without an e-mail the address is built from the registration number: SEC-004 gives
    // "sec-004@" and the reserved domain. The 1 forces a password change, and only the hash is
    // stored.
    ctx.db.exec(
        u"INSERT INTO utilisateurs(id, email, matricule, nom_complet, mot_de_passe, doit_changer_mdp, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"_s,
        { id, email.value_or(matricule.toLower() + u'@' + roleWire::domaineSansEmail), matricule, nom,
            crypto::hashPassword(motDePasse), at, at });
    // No value is given for actif, so the membership takes the column's default.
    ctx.db.exec(
        u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) VALUES (?, ?, ?, ?)"_s,
        { id, ctx.etablissementId(), roleWire(*role), at });
    QJsonObject details = detailsAudit(Membre { id, nom, *role, false });
    details.insert(u"matricule"_s, matricule);
    journaliser(ctx, u"UTILISATEUR_CREE"_s, u"utilisateur"_s, id, details);

    QJsonObject out = membreJson(ctx, id);
    // The clear password exists nowhere but in this reply: neither the database nor the audit
    // details receive it.
    out.insert(u"mot_de_passe_temporaire"_s, motDePasse);
    return Response::json(out, 201);
}

Response desactiver(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererUtilisateurs);
    const Membre m = exigerMembreGerable(ctx);
    changerActivite(ctx, m, false);
    return Response::json(membreJson(ctx, m.id));
}

Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererUtilisateurs);
    Membre m = exigerMembreGerable(ctx);
    BodyReader r(ctx.req.jsonBody());
    const bool changeActif = r.has(u"actif"_s);
    // The default true has no effect when the field is absent, because changeActif guards its use.
    const bool actif = r.booleen(u"actif"_s, true);
    const bool renomme = r.has(u"nom_complet"_s);
    const QString nom
        = renomme ? r.texte(u"nom_complet"_s, u"Le nom complet"_s, true, kLongueurNomMax) : QString();
    if (!changeActif && !renomme)
        r.erreur(u"actif"_s, u"Rien à modifier."_s);
    r.verifier();
    // Sending the current name again is accepted but writes neither a row nor an audit entry. A
    // real rename changes the shared account, so it shows in the member's other establishments
    // too.
    if (renomme && nom != m.nomComplet) {
        ctx.db.exec(u"UPDATE utilisateurs SET nom_complet = ?, updated_at = ? WHERE id = ?"_s,
            { nom, ctx.services.horodatage(), m.id });
        QJsonObject details = detailsAudit(m);
        details.insert(u"ancien_nom"_s, m.nomComplet);
        details.insert(u"nom"_s, nom);
        journaliser(ctx, u"UTILISATEUR_MODIFIE"_s, u"utilisateur"_s, m.id, details);
        // Keeps the audit entry that changerActivite may write next under the new name.
        m.nomComplet = nom;
    }
    if (changeActif)
        changerActivite(ctx, m, actif);
    return Response::json(membreJson(ctx, m.id));
}

Response supprimer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererUtilisateurs);
    const Membre m = exigerMembreGerable(ctx);
    refuserSoiMeme(ctx, m, u"supprimer"_s);
    fermerSessions(ctx, m.id);
    ctx.db.exec(u"DELETE FROM adhesions WHERE utilisateur_id = ? AND etablissement_id = ?"_s,
        { m.id, ctx.etablissementId() });
    // An account left in no establishment can no longer sign in. Its row stays, so that the payments
    // it collected and the audit log keep their author's name; its address is freed for a new account.
    if (!ctx.db.exists(u"SELECT 1 FROM adhesions WHERE utilisateur_id = ?"_s, { m.id })) {
        // The id makes the replacement address unique: id "x1" becomes "x1@supprime." and the
        // reserved domain. The registration number is left alone, so prochainMatricule still
        // counts it and does not give it out again.
        ctx.db.exec(
            u"UPDATE utilisateurs SET actif = 0, mot_de_passe = '!', email = id || '@supprime.' || ?, "
            "updated_at = ? WHERE id = ?"_s,
            { roleWire::domaineSansEmail, ctx.services.horodatage(), m.id });
        // fermerSessions covered this establishment only; this revokes sessions still open under
        // others.
        ctx.db.exec(u"UPDATE sessions SET revoked_at = ? WHERE utilisateur_id = ? AND revoked_at IS NULL"_s,
            { ctx.services.horodatage(), m.id });
    }
    // Uses the copy loaded at the start, since the role went away with the membership.
    journaliser(ctx, u"UTILISATEUR_SUPPRIME"_s, u"utilisateur"_s, m.id, detailsAudit(m));
    return Response::noContent();
}

} // namespace

// The switch has no default, so a compiler can warn when a new role is not listed. "PER" answers
// for a value outside the enumeration.
static QString prefixeMatricule(Role role)
{
    switch (role) {
    case Role::SuperAdmin:
        return u"SUP"_s;
    case Role::Admin:
        return u"ADM"_s;
    case Role::Gerant:
        return u"GER"_s;
    case Role::Secretaire:
        return u"SEC"_s;
    case Role::DirecteurEtudes:
        return u"DIR"_s;
    case Role::Surveillant:
        return u"SUR"_s;
    case Role::Enseignant:
        return u"ENS"_s;
    }
    return u"PER"_s;
}

// "SEC-004": registration numbers are unique across every establishment of the server (one sign-in
// name), so the next number is taken over all accounts of the prefix, inside the request's transaction.
QString prochainMatricule(Database &db, Role role)
{
    const QString prefixe = prefixeMatricule(role) + u'-';
    Statement st = db.prepare(u"SELECT matricule FROM utilisateurs WHERE matricule LIKE ? || '%'"_s);
    st.bind(1, prefixe);
    qint64 dernier = 0;
    while (st.step()) {
        bool ok = false;
        // Compared as numbers because text order would put "SEC-1000" before "SEC-999". A suffix
        // that is not a number is ignored.
        const qint64 n = st.columnText(0).mid(prefixe.size()).toLongLong(&ok);
        if (ok)
            dernier = std::max(dernier, n);
    }
    // Three digits is a minimum width: no account gives 001, a highest of 3 gives 004, and 999
    // gives 1000.
    return prefixe + u"%1"_s.arg(dernier + 1, 3, 10, QChar(u'0'));
}

bool emailPlausible(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    // An index of -1 means no "@", which also covers an empty string, and 0 means nothing before
    // it. Differing first and last positions mean two of them. "a@b" passes, as no dot is
    // required.
    if (at <= 0 || at != email.lastIndexOf(u'@') || at == email.size() - 1)
        return false;
    for (const QChar c : email) {
        if (c.isSpace())
            return false;
    }
    return true;
}

// Routes carry no permission of their own: the handlers call exiger first, and a new one must do
// the same.
void registerUtilisateursRoutes(Router &router)
{
    router.get(u"/utilisateurs"_s, lister);
    router.post(u"/utilisateurs"_s, creer);
    router.post(u"/utilisateurs/{id}/desactiver"_s, desactiver);
    router.patch(u"/utilisateurs/{id}"_s, modifier);
    router.del(u"/utilisateurs/{id}"_s, supprimer);
}

} // namespace velaro::server
