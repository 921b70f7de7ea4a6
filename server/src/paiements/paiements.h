#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class Database;
class Statement;

namespace velaro::server {

class RequestContext;
class Router;
struct Services;

// One part of a payment given to one instalment.
struct ImputationCalculee {
    QString echeanceId;
    QString echeanceLibelle;
    QString ligneId;
    QString ligneLibelle;
    qint64 montant = 0;
};

// How an amount is (or would be) spread over an enrolment's open instalments.
struct Allocation {
    QList<ImputationCalculee> imputations;
    qint64 impute = 0; // sum of the allocations
    qint64 resteAPayer = 0; // what the enrolment still owes afterwards
    qint64 tropPercu = 0; // what it has paid beyond what it owes afterwards
};

// The allocation of `montant` to the enrolment's open instalments, without writing anything:
// instalments of the targeted line first (when one is given), then the automatic order
// (the line's allocation order, the due date, the instalment's order). What is left over is
// an overpayment. 422 IMPUTATION_IMPOSSIBLE when nothing is open, unless `sansImputationPermise`.
Allocation calculerAllocation(Database &db, const QString &inscriptionId, qint64 montant,
    const QString &ligneCibleeId, bool sansImputationPermise = false);

struct NouveauPaiement {
    // The id the client chose for this collection (a UUID); a new id when empty. A second creation
    // with the same id answers the payment already recorded.
    QString id;
    QString inscriptionId;
    qint64 montant = 0;
    QString mode;
    std::optional<QString> referenceExterne;
    std::optional<qint64> montantRemis;
    QString ligneCibleeId;
    QString datePaiement; // ISO-8601 UTC time; now when empty
    QString utilisateurId;
    QString clientMutationId;
    // A payment collected offline is money already received: it is kept as an overpayment
    // when nothing is left to allocate.
    bool sansImputationPermise = false;
};

// Reads and checks a payment body: 422 PAIEMENT_MONTANT_INVALIDE for an amount ≤ 0,
// VALIDATION_ERROR for the other fields, 400 for an "id" that is not a UUID.
NouveauPaiement lireNouveauPaiement(const QJsonObject &body);

// The enrolment (or payment) if it belongs to the establishment; 404 otherwise.
void exigerInscription(Database &db, const QString &etablissementId, const QString &inscriptionId);
void exigerPaiement(Database &db, const QString &etablissementId, const QString &paiementId);

// Checks the targeted line against the enrolment (VALIDATION_ERROR when it does not concern it).
void verifierLigneCiblee(
    Database &db, const QString &etablissementId, const QString &inscriptionId, const QString &ligneId);

struct PaiementEnregistre {
    QString id;
    QString numeroRecu;
    Allocation allocation;
    // The id was already the establishment's payment: nothing was written, this is the first one.
    bool dejaEnregistre = false;
};

// Records the payment with a new receipt number and its allocations, inside the caller's
// transaction. `maintenant` is the time stamped on the rows. When p.id is already a payment of the
// establishment (an answer lost on the way, the same collection queued offline), that payment is
// given back as it stands, with its own allocations: one intention, one payment.
// The payment `id` of the establishment as its creation answered, its balances as they are now;
// nothing when the establishment has no payment of that id.
std::optional<PaiementEnregistre> paiementDejaEnregistre(
    Database &db, const QString &etablissementId, const QString &id);

PaiementEnregistre enregistrerPaiement(
    Database &db, const QString &etablissementId, const NouveauPaiement &p, const QString &maintenant);

// The next receipt number of the establishment: never given twice, never reused.
QString numeroRecuSuivant(Database &db, const QString &etablissementId);

// Cancels a valid payment: its allocations stop counting and are stamped again so that a pull
// carries them. Returns false when it was already cancelled (nothing changes then).
bool annulerPaiement(Database &db, const QString &etablissementId, const QString &paiementId,
    const QString &motif, const QString &maintenant);

// The payment and its allocations as the client reads them (also the pull payloads).
QJsonObject paiementJson(Database &db, const QString &paiementId);
QJsonObject imputationJson(Database &db, const QString &imputationId);
// The same from a row of `selectPaiements()` / `selectImputations()` ("SELECT … FROM <table> x …"),
// so that the pull reads a whole table in one query.
const QString &selectPaiements();
QJsonObject paiementJson(const Statement &st);
const QString &selectImputations();
QJsonObject imputationJson(const Statement &st);
QJsonArray imputationsJson(const Allocation &a);
// {"paiement","imputations","reste_a_payer","trop_percu","recu_url"}
QJsonObject paiementResultJson(Database &db, const PaiementEnregistre &p);

// The instant of a payment collected now: the fixed "today" of the tests keeps its date.
QString instantPaiement(const Services &services);

void registerPaiementsRoutes(Router &router);

} // namespace velaro::server
