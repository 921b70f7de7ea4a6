/*
 * Collects, previews, lists and cancels payments and fetches their receipts, each operation
 * pairing a server request with a local fallback through OfflineFirst. The local collection and
 * cancellation store the changed row together with an outbox mutation, then await the mutation
 * callback. The local history, cancellation and receipt read that same table, so a payment
 * collected offline can be listed, cancelled or printed before it is sent.
 */
#include "features/paiements/data/paiements_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/offline_first.h"
#include "core/utils/clock.h"
#include "core/utils/recu_provisoire_pdf.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString messageHorsLigne = u"Hors ligne."_s;
const QString messagePaiementIntrouvable = u"Paiement introuvable hors ligne."_s;
const QString messageRecuIndisponible = u"Reçu indisponible hors ligne."_s;
const QString messageMontantInvalide = u"Le montant doit être supérieur à 0."_s;
const QString messageMontantRemisInsuffisant
    = u"Le montant remis doit être supérieur ou égal au montant encaissé."_s;

const QString tablePaiements = u"paiements"_s;
const QString entitePaiement = u"paiement"_s;

// `suite` brings its own leading slash: "/recu" gives "/paiements/", the id's segment, then
// "/recu".
QString cheminPaiement(const QString &id, const QString &suite)
{
    return u"/paiements/"_s + cheminSegment(id) + suite;
}

// Expects a UTC time, which Qt writes with a final Z. The first ten characters are the date as
// yyyy-MM-dd, which the local collection relies on.
QString iso(const QDateTime &utc)
{
    return utc.toString(Qt::ISODateWithMs);
}

QJsonObject reponseObjet(const ApiResponse &response, const QString &quoi)
{
    return JsonReader::asObject(response.body.json(), quoi);
}

} // namespace

PaiementsRepository::PaiementsRepository(
    ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation)
    : m_api(api)
    , m_offline(offline)
    , m_clock(clock)
    , m_onMutation(std::move(onMutation))
{ }

QDateTime PaiementsRepository::_maintenantUtc() const
{
    return m_clock.now().toUTC();
}

// Awaited by the two local writes; an empty callback is allowed and skipped.
QCoro::Task<> PaiementsRepository::_notifier()
{
    if (m_onMutation)
        co_await m_onMutation();
}

// ---- collection ----

QCoro::Task<PaiementResult> PaiementsRepository::encaisser(QString inscriptionId,
    std::optional<QString> ligneCibleeId, ModePaiement mode, qint64 montant,
    std::optional<qint64> montantRemis, std::optional<QString> referenceExterne, QString paiementId)
{
    // Settled before either path starts, so a local record made after a failed request carries the
    // same id as that request and the two remain one payment.
    if (paiementId.isEmpty())
        paiementId = OfflineFacade::newId();
    // The captured references stay valid because this coroutine's frame holds the parameters until
    // the awaited call below has finished.
    const auto enLigne = [&]() -> QCoro::Task<PaiementResult> {
        QJsonObject body {
            { u"id"_s, paiementId },
            { u"inscription_id"_s, inscriptionId },
            { u"montant"_s, montant },
            { u"mode"_s, modePaiementWire(mode) },
        };
        // Optional values are left out of the request when absent, whereas the outbox payload
        // writes null for the reference and the handed-over amount.
        if (referenceExterne)
            body.insert(u"reference_externe"_s, *referenceExterne);
        if (montantRemis)
            body.insert(u"montant_remis"_s, *montantRemis);
        if (ligneCibleeId)
            body.insert(u"ligne_facturation_ciblee_id"_s, *ligneCibleeId);
        const ApiResponse response = co_await m_api.post(u"/paiements"_s, body, {}, _options());
        co_return PaiementResult::fromJson(reponseObjet(response, u"paiement"_s));
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(m_offline, enLigne, [&] {
        return _encaisserLocal(
            paiementId, inscriptionId, ligneCibleeId, mode, montant, montantRemis, referenceExterne);
    });
}

// Shared by the collection and the preview; the history, cancellation and receipt requests do not
// use this timeout.
RequestOptions PaiementsRepository::_options() const
{
    RequestOptions options;
    options.receiveTimeout = m_delaiReponse;
    return options;
}

// Takes its parameters by value: the coroutine's frame then owns them across the suspension in
// _notifier.
QCoro::Task<PaiementResult> PaiementsRepository::_encaisserLocal(QString paiementId, QString inscriptionId,
    std::optional<QString> ligneCibleeId, ModePaiement mode, qint64 montant,
    std::optional<qint64> montantRemis, std::optional<QString> referenceExterne)
{
    // Declared outside the block because the result is built from it at the end. The block itself
    // releases the database handle before the callback is awaited.
    QJsonObject row;
    {
        const std::shared_ptr<LocalDb> db = m_offline.db();
        if (!db)
            throw ApiError::offline(messageHorsLigne);
        // The server refuses these when the mutation arrives: the payer must not leave with a receipt
        // for a payment that will never be recorded.
        if (montant < 1)
            throw ApiError::validation(messageMontantInvalide);
        // Equal amounts pass and give a change of 0; an absent handed-over amount is not checked.
        if (montantRemis && *montantRemis < montant)
            throw ApiError::validation(messageMontantRemisInsuffisant);

        const QString &id = paiementId;
        const QString numero = OfflineFacade::provisionalRecu();
        const QString maintenant = iso(_maintenantUtc());
        // Must stay readable by Paiement::fromJson, which parses it below and again for the
        // history. With an amount of 12000 and 15000 handed over, monnaie is 3000; with nothing
        // handed over it is null, not 0. Here date_paiement keeps only the day.
        row = QJsonObject {
            { u"id"_s, id },
            { u"inscription_id"_s, inscriptionId },
            { u"numero_recu"_s, numero },
            { u"montant"_s, montant },
            { u"mode"_s, modePaiementWire(mode) },
            { u"reference_externe"_s, jsonOuNull(referenceExterne) },
            { u"montant_remis"_s, jsonOuNull(montantRemis) },
            { u"monnaie"_s,
                montantRemis ? QJsonValue(*montantRemis - montant) : QJsonValue(QJsonValue::Null) },
            { u"date_paiement"_s, maintenant.left(10) },
            { u"statut"_s, u"VALIDE"_s },
            { u"ligne_facturation_ciblee_id"_s, jsonOuNull(ligneCibleeId) },
            { u"updated_at"_s, maintenant },
        };
        // Carries what the cashier entered and the time of payment. The provisional number, the
        // change and the status stay in the local row.
        QJsonObject payload {
            { u"inscription_id"_s, inscriptionId },
            { u"montant"_s, montant },
            { u"mode"_s, modePaiementWire(mode) },
            { u"reference_externe"_s, jsonOuNull(referenceExterne) },
            { u"montant_remis"_s, jsonOuNull(montantRemis) },
            // The moment the money was received, not the moment the device next reaches the server.
            { u"date_paiement"_s, maintenant },
        };
        // The line the cashier chose: without it the server would allocate in its automatic order.
        if (ligneCibleeId)
            payload.insert(u"ligne_facturation_ciblee_id"_s, *ligneCibleeId);
        // One call stores the row and queues its mutation. The id goes as a separate argument
        // because this payload does not contain it.
        db->enregistrerLocalEtOutbox(
            { { tablePaiements, { row } } }, entitePaiement, u"create"_s, payload, id);
    }
    // Comes after the write, so that the callback finds the row and the mutation already stored.
    co_await _notifier();
    const Paiement paiement = Paiement::fromJson(row);
    // The empty list and the zeros are fixed values, not figures worked out from the student's
    // account: no allocation is computed on the device. The receipt address is the local prefix
    // followed by the payment id.
    co_return PaiementResult(paiement, {}, 0, 0, adresseRecuLocal + paiement.id());
}

// ---- preview ----

QCoro::Task<PaiementPreview> PaiementsRepository::preview(
    QString inscriptionId, std::optional<QString> ligneCibleeId, qint64 montant)
{
    const auto enLigne = [&]() -> QCoro::Task<PaiementPreview> {
        QJsonObject body {
            { u"inscription_id"_s, inscriptionId },
            { u"montant"_s, montant },
        };
        if (ligneCibleeId)
            body.insert(u"ligne_facturation_ciblee_id"_s, *ligneCibleeId);
        // A preview records nothing: no write to announce.
        RequestOptions options = _options();
        options.lecture = true;
        const ApiResponse response = co_await m_api.post(u"/paiements/preview"_s, body, {}, options);
        co_return PaiementPreview::fromJson(reponseObjet(response, u"aperçu"_s));
    };
    // The fallback computes nothing and needs no database: an empty preview stands for an
    // allocation that is not known yet.
    co_return co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [] { return PaiementPreview({}, 0, 0); });
}

// ---- history ----

QCoro::Task<QList<Paiement>> PaiementsRepository::historique(QString inscriptionId)
{
    const auto enLigne = [&]() -> QCoro::Task<QList<Paiement>> {
        const QString chemin = u"/inscriptions/"_s + cheminSegment(inscriptionId) + u"/paiements"_s;
        const ApiResponse response = co_await m_api.get(chemin);
        co_return JsonReader::readList(
            JsonReader::asArray(response.body.json(), u"paiements"_s), &Paiement::fromJson, u"paiement"_s);
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [&] { return _historiqueLocal(inscriptionId); });
}

QList<Paiement> PaiementsRepository::_historiqueLocal(const QString &inscriptionId) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    // Without a local database the history is empty rather than an error, unlike the local
    // collection, cancellation and receipt, which throw.
    if (!db)
        return {};
    QList<Paiement> paiements;
    // The id is bound to the placeholder instead of being pasted into the condition, so its
    // characters cannot alter the query.
    for (const QJsonObject &row :
        db->listPayloads(tablePaiements, u"inscription_id = ?"_s, { inscriptionId })) {
        // A mirrored row that is not a readable payment is left out rather than hiding the others.
        try {
            paiements.append(Paiement::fromJson(row));
        } catch (const JsonReadError &) { }
    }
    return paiements;
}

// ---- cancellation ----

QCoro::Task<> PaiementsRepository::annuler(QString motif, QString paiementId)
{
    const auto enLigne = [&]() -> QCoro::Task<> {
        const QJsonObject body { { u"motif"_s, motif } };
        co_await m_api.post(cheminPaiement(paiementId, u"/annuler"_s), body);
    };
    co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [&] { return _annulerLocal(motif, paiementId); });
}

QCoro::Task<> PaiementsRepository::_annulerLocal(QString motif, QString paiementId)
{
    {
        const std::shared_ptr<LocalDb> db = m_offline.db();
        if (!db)
            throw ApiError::offline(messagePaiementIntrouvable);
        // Works on a copy of the stored row, so the amount, number and other fields survive when
        // the whole row is written back. A payment this device does not hold cannot be cancelled
        // offline.
        std::optional<QJsonObject> row = db->getPayload(tablePaiements, paiementId);
        if (!row)
            throw ApiError::offline(messagePaiementIntrouvable);
        row->insert(u"statut"_s, u"ANNULE"_s);
        row->insert(u"motif_annulation"_s, motif);
        row->insert(u"annule_at"_s, iso(_maintenantUtc()));
        row->insert(u"updated_at"_s, iso(_maintenantUtc()));
        // The mutation holds just the id and the reason; the status and the cancellation time are
        // set in the local row alone.
        db->enregistrerLocalEtOutbox({ { tablePaiements, { *row } } }, entitePaiement, u"annuler"_s,
            QJsonObject { { u"id"_s, paiementId }, { u"motif"_s, motif } });
    }
    co_await _notifier();
}

// ---- receipt ----

QCoro::Task<QByteArray> PaiementsRepository::telechargerRecu(QString paiementId)
{
    const auto enLigne = [&]() -> QCoro::Task<QByteArray> {
        RequestOptions options;
        // The receipt is binary, so the body is requested as bytes instead of the JSON read by the
        // other requests.
        options.asBytes = true;
        const ApiResponse response = co_await m_api.get(cheminPaiement(paiementId, u"/recu"_s), {}, options);
        co_return response.body.bytes();
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [&] { return _recuLocal(paiementId); });
}

QByteArray PaiementsRepository::_recuLocal(const QString &paiementId) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageRecuIndisponible);
    const std::optional<QJsonObject> row = db->getPayload(tablePaiements, paiementId);
    if (!row)
        throw ApiError::offline(messageRecuIndisponible);
    // Drawn from the stored row at each call, so it follows later changes to that row.
    return genererPdfRecuProvisoire(*row);
}
