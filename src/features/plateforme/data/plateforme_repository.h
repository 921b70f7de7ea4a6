#pragma once

#include "features/plateforme/domain/etablissement_plateforme.h"
#include "features/plateforme/domain/provision_result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// Every establishment of the platform, for the super administrator: online only. Every failure,
// an answer that cannot be read included, reaches the caller as an ApiError.
class PlateformeRepository {
public:
    explicit PlateformeRepository(ApiClient &api);
    PlateformeRepository(const PlateformeRepository &) = delete;
    PlateformeRepository &operator=(const PlateformeRepository &) = delete;

    // In the server's order.
    QCoro::Task<QList<EtablissementPlateforme>> lister();
    QCoro::Task<EtablissementPlateforme> suspendre(QString id);
    QCoro::Task<EtablissementPlateforme> reactiver(QString id);
    // Plan and status in their API spellings.
    QCoro::Task<EtablissementPlateforme> modifierAbonnement(QString id, QString plan, QString statut);
    // The school, its first administrator and its first year, made in one request.
    QCoro::Task<ProvisionResult> provisionner(QJsonObject etablissement, QJsonObject admin, QJsonObject annee);

private:
    QCoro::Task<EtablissementPlateforme> _action(QString id, QString action);

    ApiClient &m_api;
};
