/*
 * Asks the server for global search results and for what it knows of a receipt code, then turns
 * the JSON bodies into domain objects. Each request and the reading of its answer sit in one
 * lambda handed to OfflineFirst::serveur, so an error from either leaves through the same
 * co_await.
 */
#include "features/recherche/data/recherche_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
QueryParams parametres(const QString &requete)
{
    return QueryParams { { u"q"_s, requete } };
}

QueryParams parametresCode(const QString &code)
{
    return QueryParams { { u"code"_s, code } };
}

QList<ResultatRecherche> lireResultats(const QJsonValue &corps)
{
    const QJsonObject reponse = JsonReader::asObject(corps, u"Recherche"_s);
    return JsonReader::readList(JsonReader::requireArray(reponse, u"resultats"_s), &ResultatRecherche::fromJson,
        u"Résultat de recherche"_s);
}

} // namespace

RechercheRepository::RechercheRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QList<ResultatRecherche>> RechercheRepository::chercher(QString texte)
{
    const QString requete = texte.trimmed();
    if (requete.size() < longueurMinimale)
        co_return QList<ResultatRecherche>();
    // requete is captured by reference: it stays valid because this coroutine's frame is suspended
    // on the co_await below until serveur has finished.
    const auto appel = [&]() -> QCoro::Task<QList<ResultatRecherche>> {
        const ApiResponse reponse = co_await m_api.get(u"/recherche"_s, parametres(requete));
        co_return lireResultats(reponse.body.json());
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<std::optional<RecuVerifie>> RechercheRepository::verifierRecu(QString code)
{
    const QueryParams query = parametresCode(code);
    const auto appel = [&]() -> QCoro::Task<std::optional<RecuVerifie>> {
        const ApiResponse reponse = co_await m_api.get(u"/recus/verifier"_s, query);
        co_return RecuVerifie::fromJson(JsonReader::asObject(reponse.body.json(), u"Reçu vérifié"_s));
    };
    try {
        co_return co_await OfflineFirst::serveur(appel);
    } catch (const ApiError &erreur) {
        // Only 404 falls through to the nullopt below; another status is rethrown unchanged, so an
        // unknown receipt is not confused with a failed request.
        if (erreur.statusCode() != 404)
            throw;
    }
    co_return std::nullopt;
}
