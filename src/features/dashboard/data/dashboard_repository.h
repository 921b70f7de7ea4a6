#pragma once

#include "features/dashboard/domain/synthese_dashboard.h"

#include <QCoro/QCoroTask>

class ApiClient;

// The dashboard's data, online only: the establishment and year are those of the access token, decided
// by the server.
class DashboardRepository {
public:
    explicit DashboardRepository(ApiClient &api);
    DashboardRepository(const DashboardRepository &) = delete;
    DashboardRepository &operator=(const DashboardRepository &) = delete;

    // A failure of the client reaches the caller as its ApiError; a malformed synthesis as a
    // JsonReadError (nothing of it is kept).
    QCoro::Task<SyntheseDashboard> synthese();

private:
    ApiClient &m_api;
};
