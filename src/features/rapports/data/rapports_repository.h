#pragma once

#include "core/network/http_failure.h"
#include "features/rapports/domain/graphiques.h"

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

    // The charts' figures of the active year; a malformed answer as an ApiError too.
    QCoro::Task<FiguresAnnee> figuresAnnee();
    // The period's collections by mode and cashier (`periode` as the CSV export takes it).
    QCoro::Task<FiguresEncaissements> figuresEncaissements(QString periode);

private:
    ApiClient &m_api;
};
