#include "features/rapports/data/rapports_repository.h"

#include "core/network/api_client.h"
#include "core/offline/offline_first.h"

RapportsRepository::RapportsRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QByteArray> RapportsRepository::telechargerCsv(QString path, QueryParams query)
{
    const auto appel = [&]() -> QCoro::Task<QByteArray> {
        RequestOptions options;
        options.asBytes = true;
        const ApiResponse reponse = co_await m_api.get(path, query, options);
        co_return reponse.body.bytes();
    };
    co_return co_await OfflineFirst::serveur(appel);
}
