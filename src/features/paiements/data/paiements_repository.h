#pragma once

#include "features/paiements/domain/mode_paiement.h"
#include "core/network/http_failure.h"
#include "features/paiements/domain/paiement.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class Clock;
class OfflineFacade;

// The only way the client collects, previews, lists and cancels payments and fetches receipts. Online
// it calls the REST API; when the device is offline, or a call fails for want of a network, collections
// and cancellations are stored in the open establishment's local store with one outbox mutation each,
// and reads come from that store. The allocation is always the server's: nothing is computed here.
class PaiementsRepository {
public:
    // Run, and awaited, after each local write (it asks the sync supervisor to synchronise).
    using OnMutation = std::function<QCoro::Task<>()>;

    // The receipt address of a payment collected on this device, followed by the payment id.
    static inline const QString adresseRecuLocal = QStringLiteral("local://provisoire/");

    // clock: the time of local writes.
    PaiementsRepository(ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation);
    PaiementsRepository(const PaiementsRepository &) = delete;
    PaiementsRepository &operator=(const PaiementsRepository &) = delete;

    // What a cashier waits for at most for the server's answer to a collection or a preview, once the
    // request is sent; then the collection is recorded locally (safe: it carries its id).
    static constexpr std::chrono::milliseconds delaiReponseParDefaut { 20000 };

    // POST /paiements. Offline: a provisional payment ("REC-LOCAL-…") with one "paiement"/"create"
    // mutation; the result then has no allocation, zero balances and the local receipt address.
    // paiementId: the collection's own id (a UUID, made once per intention), sent as "id" and reused
    // by the local fallback and its outbox row, so that the server records it once however often it
    // arrives; a new one when empty.
    QCoro::Task<PaiementResult> encaisser(QString inscriptionId, std::optional<QString> ligneCibleeId,
        ModePaiement mode, qint64 montant, std::optional<qint64> montantRemis,
        std::optional<QString> referenceExterne, QString paiementId = {});
    // POST /paiements/preview. Offline: an empty allocation with zero balances.
    QCoro::Task<PaiementPreview> preview(
        QString inscriptionId, std::optional<QString> ligneCibleeId, qint64 montant);
    // GET /inscriptions/{id}/paiements, in the server's order. Offline: the local rows of the enrolment.
    QCoro::Task<QList<Paiement>> historique(QString inscriptionId);
    // POST /paiements/{id}/annuler. Offline: the local row marked "ANNULE" with one "paiement"/"annuler"
    // mutation.
    QCoro::Task<> annuler(QString motif, QString paiementId);
    // GET /paiements/{id}/recu as bytes. Offline: the provisional receipt drawn from the local row.
    QCoro::Task<QByteArray> telechargerRecu(QString paiementId);

    // The receive time-out of collections and previews (delaiReponseParDefaut until set).
    void setDelaiReponse(std::chrono::milliseconds delai) { m_delaiReponse = delai; }

private:
    // The local paths, without the connectivity check.
    QCoro::Task<PaiementResult> _encaisserLocal(QString paiementId, QString inscriptionId,
        std::optional<QString> ligneCibleeId, ModePaiement mode, qint64 montant,
        std::optional<qint64> montantRemis, std::optional<QString> referenceExterne);
    QList<Paiement> _historiqueLocal(const QString &inscriptionId) const;
    QCoro::Task<> _annulerLocal(QString motif, QString paiementId);
    QByteArray _recuLocal(const QString &paiementId) const;
    QDateTime _maintenantUtc() const;
    RequestOptions _options() const;
    QCoro::Task<> _notifier();

    ApiClient &m_api;
    OfflineFacade &m_offline;
    const Clock &m_clock;
    OnMutation m_onMutation;
    std::chrono::milliseconds m_delaiReponse = delaiReponseParDefaut;
};
