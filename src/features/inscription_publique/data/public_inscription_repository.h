#pragma once

#include "features/inscription_publique/domain/captcha_challenge.h"
#include "features/plateforme/domain/provision_result.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// The public registration of a new school, without an account. Every failure, an answer that
// cannot be read included, reaches the caller as an ApiError.
class PublicInscriptionRepository {
public:
    explicit PublicInscriptionRepository(ApiClient &api);
    PublicInscriptionRepository(const PublicInscriptionRepository &) = delete;
    PublicInscriptionRepository &operator=(const PublicInscriptionRepository &) = delete;

    QCoro::Task<CaptchaChallenge> captcha();
    // "site_web", the field robots fill, always goes as an empty text.
    QCoro::Task<ProvisionResult> inscrire(QJsonObject admin, QJsonObject annee, QString captchaId,
        QString reponse, QJsonObject etablissement);

private:
    ApiClient &m_api;
};
