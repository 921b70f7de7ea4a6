/*
 * Reads and changes the current establishment through the API and turns each answer into an
 * Etablissement. The three request coroutines share one shape: a local lambda sends the request
 * and parses the body with lireReponse, and OfflineFirst::serveur is handed that lambda. Parsing
 * sits inside the lambda, so an unreadable answer throws in the same place as a failed request.
 */
#include "features/parametres/data/etablissement_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

namespace {

Etablissement lireReponse(const ApiResponse &reponse)
{
    return Etablissement::fromJson(JsonReader::asObject(reponse.body.json(), u"Établissement"_s));
}

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
MultipartBody formulaireLogo(QByteArray contenu, QByteArray typeContenu, QString nomFichier)
{
    MultipartBody body;
    body.file = MultipartFile { u"fichier"_s, std::move(nomFichier), std::move(typeContenu), std::move(contenu) };
    return body;
}

} // namespace

EtablissementRepository::EtablissementRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<Etablissement> EtablissementRepository::lire()
{
    const auto appel = [&]() -> QCoro::Task<Etablissement> {
        co_return lireReponse(co_await m_api.get(u"/etablissement"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<Etablissement> EtablissementRepository::modifier(QJsonObject champs)
{
    // Capturing by reference holds because champs is a by-value parameter: it lives in this
    // coroutine's frame, which stays alive until the co_await below ends.
    const auto appel = [&]() -> QCoro::Task<Etablissement> {
        co_return lireReponse(co_await m_api.patch(u"/etablissement"_s, champs));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<Etablissement> EtablissementRepository::telechargerLogo(
    QByteArray contenu, QByteArray typeContenu, QString nomFichier)
{
    // The arguments are moved out here, once; the lambda only refers to the const result and
    // consumes nothing.
    const MultipartBody body = formulaireLogo(std::move(contenu), std::move(typeContenu), std::move(nomFichier));
    const auto appel = [&]() -> QCoro::Task<Etablissement> {
        co_return lireReponse(co_await m_api.upload(u"/etablissement/logo"_s, body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}
