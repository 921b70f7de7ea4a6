/*
 * Fetches a CSV export as raw bytes and the chart figures as parsed records. Each request wraps
 * its call to the API in a local coroutine and awaits it through OfflineFirst::serveur. The
 * figures also pass through lire, which turns an unreadable answer into an ApiError.
 */
#include "features/rapports/data/rapports_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"
#include "core/utils/logging.h"

using namespace Qt::StringLiterals;

RapportsRepository::RapportsRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QByteArray> RapportsRepository::telechargerCsv(QString path, QueryParams query)
{
    // The closure is a named local because a lambda coroutine reads its captures from the closure
    // object, not from its own frame. path and query are by-value parameters, so they too last
    // until the co_await below finishes.
    const auto appel = [&]() -> QCoro::Task<QByteArray> {
        RequestOptions options;
        options.asBytes = true;
        const ApiResponse reponse = co_await m_api.get(path, query, options);
        co_return reponse.body.bytes();
    };
    co_return co_await OfflineFirst::serveur(appel);
}

namespace {

// A malformed answer shows as the unexpected-error message; what was wrong goes to the log.
template<typename Record> Record lire(const ApiResponse &reponse)
{
    // The JSON parsing sits inside the try as well; exceptions other than JsonReadError pass
    // through unchanged.
    try {
        return Record::fromJson(JsonReader::asObject(reponse.body.json(), u"Figures"_s));
    } catch (const JsonReadError &erreur) {
        qCWarning(lcNetwork) << "figures illisibles:" << erreur.message();
        throw ApiError::erreurInattendue();
    }
}

} // namespace

QCoro::Task<FiguresAnnee> RapportsRepository::figuresAnnee()
{
    const QString chemin = u"/rapports/graphiques/annee"_s;
    const auto appel = [&]() -> QCoro::Task<FiguresAnnee> {
        const ApiResponse reponse = co_await m_api.get(chemin);
        co_return lire<FiguresAnnee>(reponse);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<FiguresEncaissements> RapportsRepository::figuresEncaissements(QString periode)
{
    QueryParams query;
    query.append({ u"periode"_s, periode });
    const QString chemin = u"/rapports/graphiques/encaissements"_s;
    const auto appel = [&]() -> QCoro::Task<FiguresEncaissements> {
        const ApiResponse reponse = co_await m_api.get(chemin, query);
        co_return lire<FiguresEncaissements>(reponse);
    };
    co_return co_await OfflineFirst::serveur(appel);
}
