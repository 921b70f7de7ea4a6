#pragma once

#include "features/caisse/domain/cloture.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
class OfflineFacade;

// What to close: the count typed by the cashier, under the closing's own id (made once per attempt,
// so that a retry after a lost answer gives back the first closing).
struct DemandeCloture {
    QString id;
    qint64 especesComptees = 0;
    QMap<qint64, qint64> detailEspeces; // empty when counted as one amount
    QString commentaire;
};

// Till closings, online only: a closing covers what the server holds, so nothing is kept locally.
class CaisseRepository {
public:
    CaisseRepository(ApiClient &api, OfflineFacade &offline);
    CaisseRepository(const CaisseRepository &) = delete;
    CaisseRepository &operator=(const CaisseRepository &) = delete;

    // GET /caisse/periode-ouverte: the signed-in cashier's open period.
    QCoro::Task<PeriodeOuverte> periodeOuverte();
    // POST /caisse/clotures. Refused before any request while offline or while this device still holds
    // payments or cancellations for the server. Failures reach the caller as ApiErrors.
    QCoro::Task<Cloture> cloturer(DemandeCloture demande);
    // GET /caisse/clotures with the filters given.
    QCoro::Task<QList<Cloture>> clotures(std::optional<QDate> du = {}, std::optional<QDate> au = {},
        std::optional<QString> utilisateurId = {});
    // GET /caisse/clotures/{id}.
    QCoro::Task<Cloture> cloture(QString id);

    // Payments and cancellations made on this device and not yet on the server.
    int paiementsEnAttente() const;
    // "Synchronisez d’abord : 3 paiements hors ligne en attente." for a count above zero.
    static QString messageEnAttente(int nombre);

private:
    ApiClient &m_api;
    OfflineFacade &m_offline;
};
