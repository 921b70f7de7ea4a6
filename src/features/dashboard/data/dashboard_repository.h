#pragma once

#include "core/network/http_failure.h"
#include "features/dashboard/domain/retard_list.h"
#include "features/dashboard/domain/synthese_dashboard.h"

#include <QByteArray>

#include <optional>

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

    // One page of the arrears of the active year, of one class when classeId is given.
    QCoro::Task<RetardListResult> retards(std::optional<QString> classeId, int page, int pageSize = 20);
    // Every row of the filter, pages of 100 read one after the other; a failure on any page fails the
    // whole call. Stops when the rows read reach the total, on an empty page, or after page
    // pagesMaxRetards (the result then says it is incomplete when the server counted more).
    QCoro::Task<RetardsTous> retardsTous(std::optional<QString> classeId);
    static constexpr int pagesMaxRetards = 200;
    static constexpr int taillePageRetardsTous = 100;

private:
    ApiClient &m_api;
};
