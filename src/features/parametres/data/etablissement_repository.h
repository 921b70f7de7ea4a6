#pragma once

#include "features/parametres/domain/fiche_etablissement.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// The current establishment's identity and logo, online only. Every failure, an answer that cannot
// be read included, reaches the caller as an ApiError.
class EtablissementRepository {
public:
    explicit EtablissementRepository(ApiClient &api);
    EtablissementRepository(const EtablissementRepository &) = delete;
    EtablissementRepository &operator=(const EtablissementRepository &) = delete;

    QCoro::Task<Etablissement> lire();
    // The fields as the body, in their order.
    QCoro::Task<Etablissement> modifier(QJsonObject champs);
    // One multipart file part "fichier".
    QCoro::Task<Etablissement> telechargerLogo(QByteArray contenu, QByteArray typeContenu, QString nomFichier);

private:
    ApiClient &m_api;
};
