/*
 * Sends the two requests of the public registration. Each method wraps both the request and the
 * reading of its body in one local coroutine handed to OfflineFirst::serveur, so a body that
 * cannot be read fails inside the same wrapper as a network error.
 */
#include "features/inscription_publique/data/public_inscription_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

PublicInscriptionRepository::PublicInscriptionRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<CaptchaChallenge> PublicInscriptionRepository::captcha()
{
    // Capturing by reference holds because this coroutine awaits the call, which keeps its own
    // frame alive; the lambda must not outlive it.
    const auto appel = [&]() -> QCoro::Task<CaptchaChallenge> {
        const ApiResponse reponse = co_await m_api.get(u"/public/captcha"_s);
        co_return CaptchaChallenge::fromJson(JsonReader::asObject(reponse.body.json(), u"Captcha"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

// The parameters are taken by value so that they live in the coroutine's frame while the request
// is pending.
QCoro::Task<ProvisionResult> PublicInscriptionRepository::inscrire(QJsonObject admin, QJsonObject annee,
    QString captchaId, QString reponse, QJsonObject etablissement)
{
    const auto appel = [&]() -> QCoro::Task<ProvisionResult> {
        QJsonObject corps;
        corps.insert(u"etablissement"_s, etablissement);
        corps.insert(u"admin"_s, admin);
        corps.insert(u"annee"_s, annee);
        corps.insert(u"captcha_id"_s, captchaId);
        corps.insert(u"captcha_reponse"_s, reponse);
        corps.insert(u"site_web"_s, u""_s);
        const ApiResponse retour = co_await m_api.post(u"/public/inscription-etablissement"_s, corps);
        co_return ProvisionResult::fromJson(JsonReader::asObject(retour.body.json(), u"Inscription"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}
