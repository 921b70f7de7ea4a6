#pragma once

#include "features/audit/domain/audit_log_item.h"

#include <QCoro/QCoroTask>

class ApiClient;

// The establishment's audit log, read only and online only.
class AuditRepository {
public:
    explicit AuditRepository(ApiClient &api);
    AuditRepository(const AuditRepository &) = delete;
    AuditRepository &operator=(const AuditRepository &) = delete;

    // The 50 most recent entries matching the filter and their total. Every failure, an entry that
    // cannot be read included, reaches the caller as an ApiError.
    QCoro::Task<PageAudit> lister(FiltreAudit filtre = {});

private:
    ApiClient &m_api;
};
