#pragma once

#include "features/souscriptions/domain/souscription.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// Subscriptions of an enrolment to the optional billing lines of its class, from the server only (no
// offline path). Every failure of the client reaches the caller as its ApiError.
class SouscriptionsRepository {
public:
    explicit SouscriptionsRepository(ApiClient &api);
    SouscriptionsRepository(const SouscriptionsRepository &) = delete;
    SouscriptionsRepository &operator=(const SouscriptionsRepository &) = delete;

    // GET /inscriptions/{id}/souscriptions, in the server's order.
    QCoro::Task<QList<SouscriptionEtat>> lister(QString inscriptionId);
    // POST /inscriptions/{id}/souscriptions {"ligne_facturation_id"}.
    QCoro::Task<SouscriptionFrais> souscrire(QString inscriptionId, QString ligneId);
    // PATCH /souscriptions/{id} {}.
    QCoro::Task<SouscriptionFrais> resilier(QString id);
    // PATCH /souscriptions/{id} {"reactiver": true}.
    QCoro::Task<SouscriptionFrais> reactiver(QString id);
    // The call of the state's situation: resilier, souscrire or reactiver.
    QCoro::Task<SouscriptionFrais> agir(QString inscriptionId, SouscriptionEtat etat);

private:
    ApiClient &m_api;
};
