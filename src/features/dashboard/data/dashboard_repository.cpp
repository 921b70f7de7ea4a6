/*
 * Fetches the dashboard synthesis through the API client and turns the response body into a typed
 * record.
 */
#include "features/dashboard/data/dashboard_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

DashboardRepository::DashboardRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<SyntheseDashboard> DashboardRepository::synthese()
{
    const auto appel = [&]() -> QCoro::Task<SyntheseDashboard> {
        const ApiResponse reponse = co_await m_api.get(u"/dashboard/synthese"_s);
        co_return SyntheseDashboard::fromJson(JsonReader::asObject(reponse.body.json(), u"Synthèse"_s));
    };
    // Awaited here, not returned as a task, so that appel and what it captures by reference
    // outlive the request.
    co_return co_await OfflineFirst::serveur(appel);
}
