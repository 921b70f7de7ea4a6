/*
 * Manages the optional fees of an enrolment: listing the lines it may take, subscribing to one,
 * and ending or resuming a subscription. Listing and subscribing share one SQL filter, so a line
 * offered by the first is judged by the same class rules in the second. An enrolment has a single
 * row per line, whose actif flag and dates are rewritten rather than added to. Each change is
 * stamped with a new seq and journaled before the stored subscription is returned.
 */
#include "facturation/souscriptions.h"

#include "http/context.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"
#include "sync/sync.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// What the handlers need from an enrolment: the class and year that select the lines, and whether
// changes are still accepted.
struct InscriptionInfo {
    QString classeId;
    QString anneeId;
    bool inscrit = true;
};

// Throws not found for an unknown id or one of another establishment. An enrolment whose status is
// not INSCRIT is still returned, so that its fees can be listed; souscrire refuses it itself.
InscriptionInfo exigerInscription(RequestContext &ctx, const QString &id)
{
    Statement st = ctx.db.prepare(
        u"SELECT classe_id, annee_id, statut FROM inscriptions WHERE id = ? AND etablissement_id = ?"_s);
    st.bindAll({ id, ctx.etablissementId() });
    if (!st.step())
        throw ApiException::introuvable(u"Inscription introuvable."_s);
    return { st.columnText(0), st.columnText(1), st.columnText(2) == u"INSCRIT"_s };
}

// The optional lines of the enrolment's year that apply to its class: lines differentiated by
// class that have instalments for it, else whole-establishment lines or lines targeting it.
// Archived lines are listed only while the enrolment has a subscription to them.
constexpr auto kLignesApplicables = uR"SQL(
    SELECT l.id, l.libelle, l.actif, s.id, s.actif, s.date_debut, s.date_fin
    FROM lignes_facturation l
    LEFT JOIN souscriptions_frais s ON s.ligne_facturation_id = l.id AND s.inscription_id = ?1
    WHERE l.annee_id = ?2 AND l.obligatoire = 0
      AND ((l.differencie_par_classe = 1
            AND EXISTS (SELECT 1 FROM echeances e WHERE e.ligne_facturation_id = l.id AND e.classe_id = ?3))
        OR (l.differencie_par_classe = 0
            AND (l.portee = 'ETABLISSEMENT'
                 OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc
                            WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = ?3))))
      AND (l.actif = 1 OR s.id IS NOT NULL)
)SQL";

// Reads the columns of kLignesApplicables by position: 0 to 2 come from the line, 3 to 6 from the
// subscription and are null when there is none.
Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::voirFinance);
    const QString inscriptionId = ctx.req.param(u"id"_s);
    const InscriptionInfo ins = exigerInscription(ctx, inscriptionId);
    Statement st = ctx.db.prepare(
        QString::fromUtf16(kLignesApplicables) + u" ORDER BY l.ordre_affichage, l.created_at, l.rowid"_s);
    st.bindAll({ inscriptionId, ins.anneeId, ins.classeId });
    QJsonArray out;
    while (st.step()) {
        // Three cases come out of the join: no subscription, an ended one, a running one. An ended
        // one keeps its id in the answer, the one PATCH /souscriptions/{id} expects, but counts as
        // not subscribed.
        const bool existe = !st.isNull(3);
        const bool souscrit = existe && st.columnBool(4);
        // Only one date can be filled: the start while the subscription runs, the end once it is
        // over. A line never subscribed to has both null.
        out.append(QJsonObject { { u"ligne_id"_s, st.columnText(0) }, { u"libelle"_s, st.columnText(1) },
            { u"actif"_s, st.columnBool(2) }, { u"souscription_id"_s, texteOuNull(st, 3) },
            { u"souscrit"_s, souscrit },
            { u"date_debut"_s, souscrit ? texteOuNull(st, 5) : QJsonValue(QJsonValue::Null) },
            { u"date_fin"_s, souscrit ? QJsonValue(QJsonValue::Null) : texteOuNull(st, 6) } });
    }
    return Response::json(out);
}

ApiException inscriptionSortie()
{
    return ApiException::conflit(u"INSCRIPTION_SORTIE"_s,
        u"L’élève est sorti de l’année\u202F: ses frais optionnels ne peuvent plus changer."_s);
}

ApiException ligneArchivee()
{
    return ApiException::conflit(u"LIGNE_ARCHIVEE"_s,
        u"Cette ligne de facturation est archivée\u202F: elle ne peut plus être souscrite."_s);
}

// Moves a subscription between running and ended, dated today. Resuming overwrites the start and
// clears the end, so the row describes the latest period only: started 2025-09-01, ended
// 2025-12-15 and resumed 2026-02-01, it holds 2026-02-01 and no end. The UPDATE filters on id
// alone, so callers must first have found the row through their own establishment's data.
void ecrireEtat(RequestContext &ctx, const QString &id, bool actif)
{
    const Stamp s = tamponner(ctx);
    const QString jour = ctx.services.aujourdhui().toString(Qt::ISODate);
    if (actif) {
        ctx.db.exec(u"UPDATE souscriptions_frais SET actif = 1, date_debut = ?, date_fin = NULL, seq = ?, "
                    "updated_at = ? WHERE id = ?"_s,
            { jour, s.seq, s.at, id });
    } else {
        ctx.db.exec(u"UPDATE souscriptions_frais SET actif = 0, date_fin = ?, seq = ?, updated_at = ? "
                    "WHERE id = ?"_s,
            { jour, s.seq, s.at, id });
    }
}

// The checks go from the enrolment to the line and then to their match, so each refusal carries
// its own message. The year, obligatoire and actif tests repeat conditions of the shared filter
// for that reason; what remains for the filter is the class.
Response souscrire(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererSouscriptions);
    const QString inscriptionId = ctx.req.param(u"id"_s);
    const InscriptionInfo ins = exigerInscription(ctx, inscriptionId);
    BodyReader r(ctx.req.jsonBody());
    const QString ligneId = r.texte(u"ligne_facturation_id"_s, u"La ligne de facturation"_s, true, 64);
    r.verifier();
    if (!ins.inscrit)
        throw inscriptionSortie();

    Statement ligne = ctx.db.prepare(u"SELECT annee_id, obligatoire, actif FROM lignes_facturation "
                                     "WHERE id = ? AND etablissement_id = ?"_s);
    ligne.bindAll({ ligneId, ctx.etablissementId() });
    if (!ligne.step())
        throw ApiException::validation(u"Ligne de facturation introuvable."_s);
    if (ligne.columnText(0) != ins.anneeId)
        throw ApiException::validation(
            u"Cette ligne de facturation n’est pas de l’année de l’inscription."_s);
    if (ligne.columnBool(1))
        throw ApiException::validation(
            u"Cette ligne est obligatoire\u202F: elle s’applique déjà sans souscription."_s);
    if (!ligne.columnBool(2))
        throw ligneArchivee();
    // The filter ends inside its WHERE clause, which lets this condition on ?4 be appended, just
    // as lister appends its ORDER BY. Its OR groups are parenthesised, so the added AND restricts
    // the whole of it.
    if (!ctx.db.exists(
            u"SELECT count(*) FROM ("_s + QString::fromUtf16(kLignesApplicables) + u" AND l.id = ?4)"_s,
            { inscriptionId, ins.anneeId, ins.classeId, ligneId }))
        throw ApiException::validation(u"Cette ligne ne s’applique pas à la classe de l’élève."_s);

    // An empty id after the lookup means that no row exists, which later chooses between inserting
    // and resuming.
    QString id;
    bool dejaActive = false;
    {
        Statement existante = ctx.db.prepare(
            u"SELECT id, actif FROM souscriptions_frais WHERE inscription_id = ? AND ligne_facturation_id = ?"_s);
        existante.bindAll({ inscriptionId, ligneId });
        if (existante.step()) {
            id = existante.columnText(0);
            dejaActive = existante.columnBool(1);
        }
    }
    // An active row is refused here because resuming it would reset its start date to today.
    if (dejaActive)
        throw ApiException::conflit(
            u"SOUSCRIPTION_EXISTANTE"_s, u"L’élève est déjà souscrit à cette ligne."_s);
    if (!id.isEmpty()) {
        // One row per enrolment and line: subscribing again resumes the ended subscription.
        ecrireEtat(ctx, id, true);
    } else {
        id = nouvelId();
        const Stamp s = tamponner(ctx);
        ctx.db.exec(u"INSERT INTO souscriptions_frais(id, etablissement_id, inscription_id, "
                    "ligne_facturation_id, actif, date_debut, date_fin, seq, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, 1, ?, NULL, ?, ?, ?)"_s,
            { id, ctx.etablissementId(), inscriptionId, ligneId,
                ctx.services.aujourdhui().toString(Qt::ISODate), s.seq, s.at, s.at });
    }
    journaliser(ctx, u"SOUSCRIPTION_CREEE"_s, u"souscription_frais"_s, id,
        { { u"inscription_id"_s, inscriptionId }, { u"ligne_facturation_id"_s, ligneId } });
    return Response::json(souscriptionJson(ctx.db, id), 201);
}

// Ends the subscription, or resumes it when "reactiver" is true. Asking for the state it is
// already in is a conflict, so the stored dates are not moved by a repeated request.
Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererSouscriptions);
    const QString id = ctx.req.param(u"id"_s);
    bool actif = false, inscrit = false, ligneActive = false;
    QString inscriptionId;
    {
        // The joins bring the enrolment's status and the line's actif flag along with the
        // subscription, so one read covers the checks below.
        Statement st = ctx.db.prepare(
            u"SELECT s.actif, s.inscription_id, i.statut, l.actif FROM souscriptions_frais s "
            "JOIN inscriptions i ON i.id = s.inscription_id "
            "JOIN lignes_facturation l ON l.id = s.ligne_facturation_id "
            "WHERE s.id = ? AND s.etablissement_id = ?"_s);
        st.bindAll({ id, ctx.etablissementId() });
        if (!st.step())
            throw ApiException::introuvable(u"Souscription introuvable."_s);
        actif = st.columnBool(0);
        inscriptionId = st.columnText(1);
        inscrit = st.columnText(2) == u"INSCRIT"_s;
        ligneActive = st.columnBool(3);
    }
    BodyReader r(ctx.req.jsonBody());
    const bool reactiver = r.booleen(u"reactiver"_s, false);
    r.verifier();
    if (!inscrit)
        throw inscriptionSortie();
    if (reactiver) {
        if (actif)
            throw ApiException::conflit(
                u"SOUSCRIPTION_DEJA_ACTIVE"_s, u"Cette souscription est déjà en cours."_s);
        // Only resuming needs an active line; a subscription to an archived one can still be
        // ended.
        if (!ligneActive)
            throw ligneArchivee();
    } else if (!actif) {
        throw ApiException::conflit(
            u"SOUSCRIPTION_DEJA_RESILIEE"_s, u"Cette souscription est déjà résiliée."_s);
    }
    // From here reactiver is the opposite of the stored state, so it serves directly as the new
    // actif value.
    ecrireEtat(ctx, id, reactiver);
    journaliser(ctx, reactiver ? u"SOUSCRIPTION_REACTIVEE"_s : u"SOUSCRIPTION_RESILIEE"_s,
        u"souscription_frais"_s, id, { { u"inscription_id"_s, inscriptionId } });
    return Response::json(souscriptionJson(ctx.db, id));
}

} // namespace

void registerSouscriptionsRoutes(Router &router)
{
    router.get(u"/inscriptions/{id}/souscriptions"_s, lister);
    router.post(u"/inscriptions/{id}/souscriptions"_s, souscrire);
    router.patch(u"/souscriptions/{id}"_s, modifier);
}

} // namespace velaro::server
