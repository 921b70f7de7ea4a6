/*
 * Records, previews, cancels and lists the payments of an enrolment, and serves their receipts.
 * Route handlers check the caller's right and that the record belongs to the establishment, then
 * call the public functions, which rely on that check and take the database directly. An amount is
 * first spread over the dues by calculerAllocation(); enregistrerPaiement() then stores the
 * payment and its allocations in one transaction. Cancelling changes the status and keeps the
 * rows, so sums of what was paid must filter on 'VALIDE'.
 */
#include "paiements/paiements.h"

#include "common/database.h"
#include "common/point_de_crash.h"
#include "documents/recu.h"
#include "etablissement/etablissement.h"
#include "http/context.h"
#include "http/router.h"
#include "paiements/situation.h"
#include "recus/code_verification.h"
#include "store/changes.h"
#include "store/colonnes.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

const QStringList kModes { u"ESPECES"_s, u"MOBILE_MONEY"_s, u"VIREMENT"_s, u"CHEQUE"_s };

// Keeps "not given" apart from zero: a NULL column becomes a JSON null instead of 0.
QJsonValue entierOuNull(const Statement &st, int col)
{
    return st.isNull(col) ? QJsonValue(QJsonValue::Null) : QJsonValue(st.columnInt64(col));
}

// Shared by the reading of a body and by enregistrerPaiement(), so both answer with the same code
// and the same field.
ApiException montantInvalide()
{
    return ApiException(422, u"PAIEMENT_MONTANT_INVALIDE"_s, u"Le montant doit être supérieur à 0."_s,
        { { u"champs"_s, QJsonObject { { u"montant"_s, u"Le montant doit être supérieur à 0."_s } } } });
}

// Amount, enrolment and targeted line of a preview or payment body.
struct Base {
    QString inscriptionId;
    // Stays 0 when the body gives no readable amount; the reader then holds the error.
    qint64 montant = 0;
    // Empty when no line is targeted.
    QString ligneCibleeId;
};

// Errors found through the reader are only gathered in r. The caller must call r.verifier() before
// it uses the result, as preview() and lireNouveauPaiement() do.
Base lireBase(BodyReader &r)
{
    Base b;
    b.inscriptionId = r.texte(u"inscription_id"_s, u"L’inscription"_s, true, 64);
    // Looked at before entier() so that zero or a negative number gets its own error code. It is
    // thrown at once, ahead of errors gathered for other fields; a missing amount or a text is
    // left to entier().
    const QJsonValue m = r.body().value(u"montant"_s);
    if (m.isDouble() && m.toDouble() <= 0)
        throw montantInvalide();
    b.montant = r.entier(u"montant"_s, u"Le montant"_s).value_or(0);
    if (b.montant > 1'000'000'000'000LL)
        r.erreur(u"montant"_s, u"Le montant est trop grand."_s);
    b.ligneCibleeId
        = r.texteOptionnel(u"ligne_facturation_ciblee_id"_s, u"La ligne ciblée"_s, 64).value_or(QString());
    return b;
}

// Goes through the same checks and the same calculation as a real payment, but takes no receipt
// number and stores no payment. The balances are those the payment would leave.
Response preview(RequestContext &ctx)
{
    ctx.exiger(droits::Action::encaisser);
    BodyReader r(ctx.req.jsonBody());
    const Base b = lireBase(r);
    r.verifier();
    exigerInscription(ctx.db, ctx.etablissementId(), b.inscriptionId);
    verifierLigneCiblee(ctx.db, ctx.etablissementId(), b.inscriptionId, b.ligneCibleeId);
    const Allocation a = calculerAllocation(ctx.db, b.inscriptionId, b.montant, b.ligneCibleeId);
    return Response::json(QJsonObject { { u"imputations"_s, imputationsJson(a) },
        { u"reste_a_payer"_s, a.resteAPayer }, { u"trop_percu"_s, a.tropPercu } });
}

Response encaisser(RequestContext &ctx)
{
    ctx.exiger(droits::Action::encaisser);
    NouveauPaiement p = lireNouveauPaiement(ctx.req.jsonBody());
    // A payment taken at the desk needs at least one due still open; with false,
    // calculerAllocation() refuses it otherwise.
    p.sansImputationPermise = false;
    // The date and the cashier come from the server and the session; lireNouveauPaiement() does
    // not read them from the body.
    p.datePaiement = instantPaiement(ctx.services);
    p.utilisateurId = ctx.caller.utilisateurId;
    exigerInscription(ctx.db, ctx.etablissementId(), p.inscriptionId);
    verifierLigneCiblee(ctx.db, ctx.etablissementId(), p.inscriptionId, p.ligneCibleeId);
    const PaiementEnregistre e
        = enregistrerPaiement(ctx.db, ctx.etablissementId(), p, ctx.services.horodatage());
    // The same id sent again gets the first payment back with 200 instead of 201, and is not
    // journalled a second time.
    if (e.dejaEnregistre)
        return Response::json(paiementResultJson(ctx.db, e), 200);
    journaliser(ctx, u"PAIEMENT_ENCAISSE"_s, u"paiement"_s, e.id,
        { { u"numero_recu"_s, e.numeroRecu }, { u"montant"_s, p.montant }, { u"mode"_s, p.mode } });
    return Response::json(paiementResultJson(ctx.db, e), 201);
}

Response annuler(RequestContext &ctx)
{
    ctx.exiger(droits::Action::annulerPaiement);
    const QString id = ctx.req.param(u"id"_s);
    exigerPaiement(ctx.db, ctx.etablissementId(), id);
    BodyReader r(ctx.req.jsonBody());
    const QString motif = r.texte(u"motif"_s, u"Le motif d’annulation"_s, true, 300);
    r.verifier();
    // exigerPaiement() has already ruled out an unknown payment, so false here means that its
    // status is no longer 'VALIDE'.
    if (!annulerPaiement(ctx.db, ctx.etablissementId(), id, motif, ctx.services.horodatage()))
        throw ApiException::conflit(u"PAIEMENT_DEJA_ANNULE"_s, u"Ce paiement est déjà annulé."_s);
    // Read again after the update, so the answer carries the new status, the reason and the time
    // of cancellation.
    const QJsonObject p = paiementJson(ctx.db, id);
    journaliser(ctx, u"PAIEMENT_ANNULE"_s, u"paiement"_s, id,
        { { u"numero_recu"_s, p.value(u"numero_recu"_s) }, { u"motif"_s, motif } });
    return Response::json(p);
}

Response recu(RequestContext &ctx)
{
    ctx.exiger(droits::Action::encaisser);
    const QString id = ctx.req.param(u"id"_s);
    // Must come before the reads below, which select by id alone and would otherwise serve another
    // establishment's receipt.
    exigerPaiement(ctx.db, ctx.etablissementId(), id);
    const QString numero
        = ctx.db.scalar(u"SELECT numero_recu FROM paiements WHERE id = ?"_s, { id }).toString();
    return Response::bytes(
        recuPdf(ctx.db, id, dossierLogos(ctx.services)), "application/pdf", u"recu-%1.pdf"_s.arg(numero));
}

Response historique(RequestContext &ctx)
{
    ctx.exiger(droits::Action::encaisser);
    const QString id = ctx.req.param(u"id"_s);
    exigerInscription(ctx.db, ctx.etablissementId(), id);
    // The id in this path is the enrolment's. Payments made at the same instant are put in order
    // by receipt number.
    Statement st = ctx.db.prepare(
        u"SELECT id FROM paiements WHERE inscription_id = ? ORDER BY date_paiement DESC, numero_recu DESC"_s);
    st.bind(1, id);
    QJsonArray out;
    while (st.step())
        out.append(paiementJson(ctx.db, st.columnText(0)));
    return Response::json(out);
}

} // namespace

QString instantPaiement(const Services &services)
{
    const QDateTime now = services.maintenant();
    if (!services.config.aujourdhuiFixe.isValid())
        return now.toString(Qt::ISODateWithMs);
    // Only the day is replaced. With 2024-03-05 imposed and a clock at 14:20:07.123, the result is
    // 2024-03-05T14:20:07.123Z, so payments of an imposed day still sort by time.
    return QDateTime(services.config.aujourdhuiFixe, now.time(), Qt::UTC).toString(Qt::ISODateWithMs);
}

// An enrolment of another establishment gets the same answer as one that does not exist, so the
// reply does not reveal that it is there.
void exigerInscription(Database &db, const QString &etablissementId, const QString &inscriptionId)
{
    if (!db.exists(u"SELECT 1 FROM inscriptions WHERE id = ? AND etablissement_id = ?"_s,
            { inscriptionId, etablissementId }))
        throw ApiException::introuvable(u"Inscription introuvable."_s);
}

void exigerPaiement(Database &db, const QString &etablissementId, const QString &paiementId)
{
    if (!db.exists(u"SELECT 1 FROM paiements WHERE id = ? AND etablissement_id = ?"_s,
            { paiementId, etablissementId }))
        throw ApiException::introuvable(u"Paiement introuvable."_s);
}

// Accepts an empty line, which means no target. Otherwise the line must belong to the
// establishment and also appear among the dues of this enrolment; the two refusals differ in
// message but name the same field.
void verifierLigneCiblee(
    Database &db, const QString &etablissementId, const QString &inscriptionId, const QString &ligneId)
{
    if (ligneId.isEmpty())
        return;
    const auto refus = [](const QString &message) {
        return ApiException::validation(
            message, { { u"champs"_s, QJsonObject { { u"ligne_facturation_ciblee_id"_s, message } } } });
    };
    if (!db.exists(u"SELECT 1 FROM lignes_facturation WHERE id = ? AND etablissement_id = ?"_s,
            { ligneId, etablissementId }))
        throw refus(u"La ligne de facturation ciblée est introuvable."_s);
    for (const EcheanceDue &e : echeancesDues(db, inscriptionId)) {
        if (e.ligneId == ligneId)
            return;
    }
    throw refus(u"La ligne de facturation ciblée ne concerne pas cet élève."_s);
}

// Calculates without storing anything. It must run before the payment is inserted: the amount is
// added to the valid payments already stored, so a row inserted earlier would be counted twice.
Allocation calculerAllocation(Database &db, const QString &inscriptionId, qint64 montant,
    const QString &ligneCibleeId, bool sansImputationPermise)
{
    const QList<EcheanceDue> dues = echeancesDues(db, inscriptionId);
    Allocation a;
    qint64 totalDu = 0;
    bool ouverte = false;
    for (const EcheanceDue &e : dues) {
        // Adds up the full amounts, not what remains of them, because earlier payments are
        // subtracted as a whole further down.
        totalDu += e.montant;
        ouverte = ouverte || e.reste() > 0;
    }
    for (const situation_compte::Part &part : situation_compte::allouer(dues, montant, ligneCibleeId)) {
        // part.echeance is a position in dues, so the list given to allouer() must be this same
        // one, in the same order.
        const EcheanceDue &e = dues.at(part.echeance);
        a.imputations.append(ImputationCalculee { e.id, e.libelle, e.ligneId, e.ligneLibelle, part.montant });
        a.impute += part.montant;
    }
    if (!ouverte && !sansImputationPermise)
        throw ApiException(422, u"IMPUTATION_IMPOSSIBLE"_s, u"Aucune échéance à imputer."_s);

    // Balances as the student's situation shows them once the payment is made.
    const qint64 dejaPaye = db.scalar(u"SELECT COALESCE(SUM(montant), 0) FROM paiements "
                                      "WHERE inscription_id = ? AND statut = 'VALIDE'"_s,
                                  { inscriptionId })
                                .toLongLong();
    const qint64 paye = dejaPaye + montant;
    // At most one of the two is above 0. With 100000 due and 80000 paid, a payment of 15000 leaves
    // 5000 to pay; one of 30000 leaves nothing to pay and 10000 too much.
    a.resteAPayer = qMax<qint64>(0, totalDu - paye);
    a.tropPercu = qMax<qint64>(0, paye - totalDu);
    return a;
}

NouveauPaiement lireNouveauPaiement(const QJsonObject &body)
{
    NouveauPaiement p;
    const QJsonValue id = body.value(u"id"_s);
    // The client may choose the id, which lets it repeat a request without paying twice. Absent or
    // null, the id stays empty and enregistrerPaiement() creates one; anything else must be the
    // text of a UUID.
    if (!id.isUndefined() && !id.isNull()) {
        if (!id.isString() || QUuid::fromString(id.toString()).isNull())
            throw ApiException::badRequest(u"Identifiant de paiement invalide\u202F: un UUID est attendu."_s);
        p.id = id.toString();
    }
    BodyReader r(body);
    const Base b = lireBase(r);
    p.inscriptionId = b.inscriptionId;
    p.montant = b.montant;
    p.ligneCibleeId = b.ligneCibleeId;
    p.mode = r.texte(u"mode"_s, u"Le mode de paiement"_s, true, 20);
    // An empty mode is skipped here because texte() was already told that the field is required.
    if (!p.mode.isEmpty() && !kModes.contains(p.mode))
        r.erreur(
            u"mode"_s, u"Mode de paiement non reconnu\u202F: choisissez parmi %1."_s.arg(kModes.join(u", "_s)));
    p.referenceExterne = r.texteOptionnel(u"reference_externe"_s, u"La référence"_s, 100);
    p.montantRemis = r.entier(u"montant_remis"_s, u"Le montant remis"_s, false);
    // Compared only when the amount itself could be read. Handing over 40000 for 45000 is refused,
    // since the change stored later would be negative.
    if (p.montantRemis && p.montant > 0 && *p.montantRemis < p.montant)
        r.erreur(u"montant_remis"_s, u"Le montant remis ne peut pas être inférieur au montant payé."_s);
    // Raises together the errors gathered by lireBase() and by the checks above.
    r.verifier();
    return p;
}

QString numeroRecuSuivant(Database &db, const QString &etablissementId)
{
    // Takes numbers from the counter until one is free in this establishment. 42 gives REC-000042;
    // six digits is a minimum width, so a longer number is not cut.
    for (;;) {
        const qint64 n = compteurSuivant(db, etablissementId, u"recu"_s);
        const QString numero = u"REC-%1"_s.arg(n, 6, 10, QChar(u'0'));
        if (!db.exists(u"SELECT 1 FROM paiements WHERE etablissement_id = ? AND numero_recu = ?"_s,
                { etablissementId, numero }))
            return numero;
    }
}

// The payment `id` of the establishment as its creation answered, its balances as they are now.
std::optional<PaiementEnregistre> paiementDejaEnregistre(
    Database &db, const QString &etablissementId, const QString &id)
{
    // Limited to the establishment: an id used by another one is not found here, and
    // enregistrerPaiement() refuses it later as a conflict.
    Statement st = db.prepare(
        u"SELECT inscription_id, numero_recu FROM paiements WHERE id = ? AND etablissement_id = ?"_s);
    st.bindAll({ id, etablissementId });
    if (!st.step())
        return std::nullopt;
    PaiementEnregistre out;
    out.id = id;
    out.numeroRecu = st.columnText(1);
    out.dejaEnregistre = true;
    const QString inscriptionId = st.columnText(0);
    // The left joins keep an allocation in the list, with empty labels, even if its due or line no
    // longer exists. The rowid gives back the order in which the allocations were inserted.
    Statement imp
        = db.prepare(u"SELECT i.echeance_id, e.libelle, e.ligne_facturation_id, l.libelle, i.montant_impute "
                     "FROM imputations i LEFT JOIN echeances e ON e.id = i.echeance_id "
                     "LEFT JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
                     "WHERE i.paiement_id = ? ORDER BY i.rowid"_s);
    imp.bind(1, id);
    while (imp.step()) {
        out.allocation.imputations.append(ImputationCalculee {
            imp.columnText(0), imp.columnText(1), imp.columnText(2), imp.columnText(3), imp.columnInt64(4) });
        out.allocation.impute += imp.columnInt64(4);
    }
    const Situation s = situationInscription(db, inscriptionId, QDate::currentDate());
    out.allocation.resteAPayer = s.resteAPayer;
    out.allocation.tropPercu = s.tropPercu;
    return out;
}

PaiementEnregistre enregistrerPaiement(
    Database &db, const QString &etablissementId, const NouveauPaiement &p, const QString &maintenant)
{
    // Comes before the other checks: for a known id the stored payment is returned as it is, and
    // the other values of p are neither compared nor used.
    if (!p.id.isEmpty()) {
        if (std::optional<PaiementEnregistre> deja = paiementDejaEnregistre(db, etablissementId, p.id))
            return *deja;
    }
    // The amount and the id are checked again because p may be filled in by a caller that did not
    // use lireNouveauPaiement().
    if (p.montant <= 0)
        throw montantInvalide();
    // Covers the receipt number, the payment and its allocations, so they are stored together or
    // not at all. The balances are read inside it too, so they match what is being written.
    Transaction tx(db);
    PaiementEnregistre out;
    out.allocation
        = calculerAllocation(db, p.inscriptionId, p.montant, p.ligneCibleeId, p.sansImputationPermise);
    if (!p.id.isEmpty()) {
        if (QUuid::fromString(p.id).isNull())
            throw ApiException::validation(u"Identifiant de paiement invalide."_s);
        // Searched without the establishment, unlike the lookup above, because the id has to be
        // unique in the whole table.
        if (db.exists(u"SELECT 1 FROM paiements WHERE id = ?"_s, { p.id }))
            throw ApiException::conflit(
                u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s);
    }
    out.id = p.id.isEmpty() ? nouvelId() : p.id;
    out.numeroRecu = numeroRecuSuivant(db, etablissementId);
    // The change to give back: 50000 handed over for 45000 gives 5000. It stays NULL when no sum
    // handed over was stated.
    const QVariant monnaie = p.montantRemis ? QVariant(*p.montantRemis - p.montant) : QVariant();
    Stamp s = tamponner(db, etablissementId, maintenant);
    // Empty or absent optional values are stored as NULL, and a missing payment date becomes the
    // time of recording. The verification code is calculated from the id and the receipt number,
    // so both must be settled before this point.
    db.exec(u"INSERT INTO paiements(id, etablissement_id, inscription_id, numero_recu, montant, mode, "
            u"reference_externe, "
            "montant_remis, monnaie, date_paiement, statut, ligne_facturation_ciblee_id, utilisateur_id, "
            "client_mutation_id, code_verification, seq, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'VALIDE', ?, ?, ?, ?, ?, ?, ?)"_s,
        { out.id, etablissementId, p.inscriptionId, out.numeroRecu, p.montant, p.mode,
            p.referenceExterne ? QVariant(*p.referenceExterne) : QVariant(),
            p.montantRemis ? QVariant(*p.montantRemis) : QVariant(), monnaie,
            p.datePaiement.isEmpty() ? maintenant : p.datePaiement,
            p.ligneCibleeId.isEmpty() ? QVariant() : QVariant(p.ligneCibleeId),
            p.utilisateurId.isEmpty() ? QVariant() : QVariant(p.utilisateurId),
            p.clientMutationId.isEmpty() ? QVariant() : QVariant(p.clientMutationId),
            code_verification::calculer(out.id, out.numeroRecu, p.montant, etablissementId), s.seq, s.at, s.at });
    for (const ImputationCalculee &i : out.allocation.imputations) {
        // Each allocation gets a stamp of its own, taken after the payment's.
        s = tamponner(db, etablissementId, maintenant);
        db.exec(u"INSERT INTO imputations(id, etablissement_id, paiement_id, echeance_id, montant_impute, "
                u"seq, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { nouvelId(), etablissementId, out.id, i.echeanceId, i.montant, s.seq, s.at, s.at });
    }
    // These two points frame the commit. A stop at the first leaves no payment; a stop at the
    // second leaves a stored payment whose answer was not sent, which the same id sent again will
    // return.
    velaro::pointDeCrash("serveur.paiement.commit");
    tx.commit();
    velaro::pointDeCrash("serveur.paiement.reponse");
    return out;
}

bool annulerPaiement(Database &db, const QString &etablissementId, const QString &paiementId,
    const QString &motif, const QString &maintenant)
{
    Transaction tx(db);
    Stamp s = tamponner(db, etablissementId, maintenant);
    // The condition on the status makes the test and the change a single step. A second
    // cancellation touches no row and returns false without committing, so the first reason and
    // time are kept.
    if (db.exec(u"UPDATE paiements SET statut = 'ANNULE', motif_annulation = ?, annule_at = ?, seq = ?, "
                u"updated_at = ? "
                "WHERE id = ? AND etablissement_id = ? AND statut = 'VALIDE'"_s,
            { motif, s.at, s.seq, s.at, paiementId, etablissementId })
        == 0)
        return false;
    QStringList imputations;
    {
        // The ids are collected first, and the block closes the query before the loop below
        // updates the same table.
        Statement st = db.prepare(u"SELECT id FROM imputations WHERE paiement_id = ? ORDER BY rowid"_s);
        st.bind(1, paiementId);
        while (st.step())
            imputations << st.columnText(0);
    }
    for (const QString &id : imputations) {
        // The allocated amounts do not change, but imputationJson() derives "annulee" from the
        // payment's status. A new stamp on each row marks it as changed for whoever follows seq or
        // updated_at.
        s = tamponner(db, etablissementId, maintenant);
        db.exec(u"UPDATE imputations SET seq = ?, updated_at = ? WHERE id = ?"_s, { s.seq, s.at, id });
    }
    tx.commit();
    return true;
}

// paiementJson() reads these columns by position, so a new one goes at the end and the two must
// change together. The left join on users keeps payments that have no cashier.
const QString &selectPaiements()
{
    static const QString sql
        = u"SELECT x.id, x.inscription_id, i.eleve_id, x.numero_recu, x.montant, x.mode, x.reference_externe, "
          "x.montant_remis, x.monnaie, x.date_paiement, x.statut, x.motif_annulation, x.annule_at, "
          "x.ligne_facturation_ciblee_id, x.utilisateur_id, u.nom_complet, x.created_at, x.updated_at, "
          "x.code_verification "
          "FROM paiements x JOIN inscriptions i ON i.id = x.inscription_id "
          "LEFT JOIN utilisateurs u ON u.id = x.utilisateur_id"_s;
    return sql;
}

// Does not check the establishment; a caller given an id from outside must do so first, as
// annuler() does with exigerPaiement().
QJsonObject paiementJson(Database &db, const QString &paiementId)
{
    Statement st = db.prepareCached(selectPaiements() + u" WHERE x.id = ?"_s);
    st.bind(1, paiementId);
    if (!st.step())
        throw ApiException::introuvable(u"Paiement introuvable."_s);
    return paiementJson(st);
}

// Expects a statement already on a row of selectPaiements(), with columns 0 to 18 in that order.
// It does not step, so a caller can use it for each row of a longer list.
QJsonObject paiementJson(const Statement &st)
{
    return QJsonObject {
        { u"id"_s, st.columnText(0) },
        { u"inscription_id"_s, st.columnText(1) },
        { u"eleve_id"_s, st.columnText(2) },
        { u"numero_recu"_s, st.columnText(3) },
        { u"montant"_s, st.columnInt64(4) },
        { u"mode"_s, st.columnText(5) },
        { u"reference_externe"_s, texteOuNull(st, 6) },
        { u"montant_remis"_s, entierOuNull(st, 7) },
        { u"monnaie"_s, entierOuNull(st, 8) },
        { u"date_paiement"_s, st.columnText(9) },
        { u"statut"_s, st.columnText(10) },
        { u"motif_annulation"_s, texteOuNull(st, 11) },
        { u"annule_at"_s, texteOuNull(st, 12) },
        { u"ligne_facturation_ciblee_id"_s, texteOuNull(st, 13) },
        { u"utilisateur_id"_s, texteOuNull(st, 14) },
        { u"caissier"_s, texteOuNull(st, 15) },
        { u"created_at"_s, st.columnText(16) },
        { u"updated_at"_s, st.columnText(17) },
        { u"code_verification"_s, texteOuNull(st, 18) },
    };
}

// Column 6 is the status of the payment, not of the allocation, which has none of its own. As
// above, the order is fixed by the function that reads it, imputationJson().
const QString &selectImputations()
{
    static const QString sql = u"SELECT x.id, x.paiement_id, x.echeance_id, e.libelle, e.ligne_facturation_id, "
                               "x.montant_impute, p.statut, x.updated_at FROM imputations x "
                               "JOIN paiements p ON p.id = x.paiement_id "
                               "LEFT JOIN echeances e ON e.id = x.echeance_id"_s;
    return sql;
}

QJsonObject imputationJson(Database &db, const QString &imputationId)
{
    Statement st = db.prepareCached(selectImputations() + u" WHERE x.id = ?"_s);
    st.bind(1, imputationId);
    if (!st.step())
        throw ApiException::introuvable();
    return imputationJson(st);
}

QJsonObject imputationJson(const Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"paiement_id"_s, st.columnText(1) },
        { u"echeance_id"_s, st.columnText(2) }, { u"echeance_libelle"_s, st.columnText(3) },
        { u"ligne_facturation_id"_s, texteOuNull(st, 4) }, { u"montant_impute"_s, st.columnInt64(5) },
        // A cancelled payment's allocations no longer count.
        { u"annulee"_s, st.columnText(6) != u"VALIDE"_s }, { u"updated_at"_s, st.columnText(7) } };
}

// Works from the allocation in memory, labels included, so it serves a preview, which has no
// stored rows, as well as a recorded payment.
QJsonArray imputationsJson(const Allocation &a)
{
    QJsonArray out;
    for (const ImputationCalculee &i : a.imputations) {
        out.append(QJsonObject { { u"echeance_id"_s, i.echeanceId },
            { u"echeance_libelle"_s, i.echeanceLibelle }, { u"ligne_facturation_id"_s, i.ligneId },
            { u"ligne_libelle"_s, i.ligneLibelle }, { u"montant_impute"_s, i.montant } });
    }
    return out;
}

// The payment is read from the database, while the allocations and balances come from p. A new
// payment and a repeated one therefore get an answer of the same shape.
QJsonObject paiementResultJson(Database &db, const PaiementEnregistre &p)
{
    return QJsonObject { { u"paiement"_s, paiementJson(db, p.id) },
        { u"imputations"_s, imputationsJson(p.allocation) }, { u"reste_a_payer"_s, p.allocation.resteAPayer },
        { u"trop_percu"_s, p.allocation.tropPercu }, { u"recu_url"_s, u"/paiements/%1/recu"_s.arg(p.id) } };
}

// In these paths {id} is a payment, except in the last one, where it is an enrolment.
void registerPaiementsRoutes(Router &router)
{
    router.post(u"/paiements"_s, encaisser);
    router.post(u"/paiements/preview"_s, preview);
    router.post(u"/paiements/{id}/annuler"_s, annuler);
    router.get(u"/paiements/{id}/recu"_s, recu);
    router.get(u"/inscriptions/{id}/paiements"_s, historique);
}

} // namespace velaro::server
