#pragma once

#include "core/network/http_failure.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// The server's CSV exports, online only.
class RapportsRepository {
public:
    explicit RapportsRepository(ApiClient &api);
    RapportsRepository(const RapportsRepository &) = delete;
    RapportsRepository &operator=(const RapportsRepository &) = delete;

    // GET `path` (below the API base) with the query keys; the answer's raw bytes (empty for an empty
    // body). Failures reach the caller as ApiErrors.
    QCoro::Task<QByteArray> telechargerCsv(QString path, QueryParams query = {});

private:
    ApiClient &m_api;
};
