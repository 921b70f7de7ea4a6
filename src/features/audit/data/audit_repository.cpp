/*
 * Reads the audit log from the server for a given filter. The filter becomes query parameters, the
 * GET request runs inside a callable handed to the offline layer, and the JSON body is turned into
 * a page.
 */
#include "features/audit/data/audit_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

AuditRepository::AuditRepository(ApiClient &api)
    : m_api(api)
{ }

namespace {

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
QueryParams parametres(const FiltreAudit &filtre)
{
    // Fixed paging: at most 50 entries are requested, from the start of the log.
    QueryParams query { { u"limit"_s, u"50"_s }, { u"offset"_s, u"0"_s } };
    // A filter that is not set is left out of the query altogether, not sent empty.
    if (filtre.utilisateurId)
        query.append({ u"utilisateur_id"_s, *filtre.utilisateurId });
    if (filtre.action)
        query.append({ u"action"_s, *filtre.action });
    if (filtre.depuis)
        query.append({ u"depuis"_s, filtre.depuis->toUTC().toString(Qt::ISODateWithMs) });
    return query;
}

} // namespace

QCoro::Task<PageAudit> AuditRepository::lister(FiltreAudit filtre)
{
    const QueryParams query = parametres(filtre);
    // Capturing by reference works because the query and this lambda both live in the frame of
    // lister(), which stays alive while the co_await below is pending.
    const auto appel = [&]() -> QCoro::Task<PageAudit> {
        const ApiResponse reponse = co_await m_api.get(u"/audit-logs"_s, query);
        co_return PageAudit::fromJson(JsonReader::asObject(reponse.body.json(), u"Journal d’audit"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}
