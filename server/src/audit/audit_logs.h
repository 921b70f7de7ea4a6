#pragma once

#include <QString>

namespace velaro::server {

class Router;

// The French wording of an audit action code ("PAIEMENT_ENCAISSE" → "Paiement encaissé"); an unknown
// code is answered as it is.
QString libelleActionAudit(const QString &code);

// GET /audit-logs?limit=&offset=: the establishment's entries, most recent first.
void registerAuditLogsRoutes(Router &router);

} // namespace velaro::server
