#include "features/dashboard/data/dashboard_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

DashboardRepository::DashboardRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<SyntheseDashboard> DashboardRepository::synthese()
{
    ApiResponse reponse;
    try {
        reponse = co_await m_api.get(u"/dashboard/synthese"_s);
    } catch (const HttpFailure &failure) {
        throw ApiError::fromHttpFailure(failure);
    }
    co_return SyntheseDashboard::fromJson(JsonReader::asObject(reponse.body.json(), u"Synthèse"_s));
}
