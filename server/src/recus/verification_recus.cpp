/*
 * Finds the payment behind a receipt for the staff of one establishment, by either of two paths.
 * The typed text is normalised first; a provisional marker is matched against the start of the
 * payment ids, while anything else must be a well-formed code that is stored on a payment and
 * equals the one recomputed from that row. Both searches are limited to the caller's
 * establishment, and both end in the same JSON builder, with a type telling the client which path
 * answered.
 */
#include "recus/verification_recus.h"

#include "auth/crypto.h"
#include "common/code_recu.h"
#include "common/database.h"
#include "http/context.h"
#include "http/router.h"
#include "recus/code_verification.h"
#include "store/colonnes.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Looks the payment up by id alone, so the caller must already have found that id within its own
// establishment. Cancelled payments come back too, with their statut and cancellation fields.
QJsonObject paiementVerifie(Database &db, const QString &paiementId)
{
    Statement st = db.prepare(uR"SQL(
        SELECT p.id, p.numero_recu, p.date_paiement, p.montant, p.mode, p.statut, p.annule_at, p.motif_annulation,
               el.id, el.prenom || ' ' || el.nom, el.matricule, c.nom, p.code_verification
        FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id
        JOIN eleves el ON el.id = i.eleve_id JOIN classes c ON c.id = i.classe_id
        WHERE p.id = ?
    )SQL"_s);
    st.bind(1, paiementId);
    if (!st.step())
        throw ApiException::introuvable(u"Reçu inconnu."_s);
    // The indexes follow the column order of the SELECT: a column inserted in the middle shifts
    // those after it. Columns 6, 7 and 12 can be NULL and go out as JSON null.
    return QJsonObject {
        { u"paiement_id"_s, st.columnText(0) },
        { u"numero_recu"_s, st.columnText(1) },
        { u"date_paiement"_s, st.columnText(2) },
        { u"montant"_s, st.columnInt64(3) },
        { u"mode"_s, st.columnText(4) },
        { u"statut"_s, st.columnText(5) },
        { u"annule_at"_s, texteOuNull(st, 6) },
        { u"motif_annulation"_s, texteOuNull(st, 7) },
        { u"eleve_id"_s, st.columnText(8) },
        { u"eleve"_s, st.columnText(9) },
        { u"matricule"_s, st.columnText(10) },
        { u"classe"_s, st.columnText(11) },
        { u"code_verification"_s, texteOuNull(st, 12) },
    };
}

Response verifier(RequestContext &ctx)
{
    const QString etab = ctx.etablissementId();
    const QString saisie = code_recu::normaliser(ctx.req.queryValue(u"code"_s));
    if (saisie.isEmpty())
        throw ApiException::badRequest(u"Saisissez le code de vérification du reçu."_s);

    if (code_recu::estMarqueProvisoire(saisie)) {
        // The marker is the start of the client's payment id, which the server keeps as the payment's.
        const QString debut = saisie.mid(1).toLower();
        // Dashes and braces are stripped from the stored ids before comparing: P3F2A becomes the
        // pattern 3f2a%. When several ids share that start, the earliest payment is taken.
        const QString id
            = ctx.db
                  .scalar(u"SELECT id FROM paiements WHERE etablissement_id = ? "
                          "AND lower(replace(replace(replace(id, '-', ''), '{', ''), '}', '')) LIKE ? "
                          "ORDER BY date_paiement LIMIT 1"_s,
                      { etab, QString(debut + u'%') })
                  .toString();
        if (id.isEmpty())
            throw ApiException(
                404, u"RECU_PROVISOIRE_NON_RECU"_s, u"Ce paiement n’est pas encore parvenu au serveur."_s);
        QJsonObject o = paiementVerifie(ctx.db, id);
        o.insert(u"type"_s, u"PROVISOIRE"_s);
        o.insert(u"marque_provisoire"_s, code_recu::marqueProvisoire(id));
        return Response::json(o);
    }

    // A malformed code, an absent one and a mismatch share this answer, so the client cannot tell
    // them apart.
    const auto inconnu = [] { return ApiException(404, u"RECU_INCONNU"_s, u"Reçu inconnu."_s); };
    if (!code_recu::estCode(saisie))
        throw inconnu();
    const QString code = code_recu::grouper(saisie);
    Statement st = ctx.db.prepare(u"SELECT id, numero_recu, montant FROM paiements "
                                  "WHERE etablissement_id = ? AND code_verification = ?"_s);
    st.bindAll({ etab, code });
    if (!st.step())
        throw inconnu();
    // The stored code must still be the payment's own: a row altered since its receipt no longer verifies.
    const QString attendu
        = code_verification::calculer(st.columnText(0), st.columnText(1), st.columnInt64(2), etab);
    if (!crypto::constantTimeEquals(attendu.toLatin1(), code.toLatin1()))
        throw inconnu();
    // st is still on its row, so the id can be read again after the check.
    QJsonObject o = paiementVerifie(ctx.db, st.columnText(0));
    o.insert(u"type"_s, u"DEFINITIF"_s);
    return Response::json(o);
}

} // namespace

void registerVerificationRecusRoutes(Router &router)
{
    router.get(u"/recus/verifier"_s, verifier);
}

} // namespace velaro::server
