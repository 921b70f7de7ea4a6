/*
 * Reads the arrears from the server, either one page or, by repeating that same call, every page
 * up to a cap.
 */
#include "features/dashboard/data/dashboard_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

QCoro::Task<RetardListResult> DashboardRepository::retards(
    std::optional<QString> classeId, int page, int pageSize)
{
    QueryParams query;
    // Without a class the key is left out of the query, not sent empty.
    if (classeId)
        query.append({ u"classe_id"_s, *classeId });
    query.append({ u"page"_s, QString::number(page) });
    query.append({ u"page_size"_s, QString::number(pageSize) });
    const auto appel = [&]() -> QCoro::Task<RetardListResult> {
        const ApiResponse reponse = co_await m_api.get(u"/retards"_s, query);
        co_return RetardListResult::fromJson(JsonReader::asObject(reponse.body.json(), u"Retards"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<RetardsTous> DashboardRepository::retardsTous(std::optional<QString> classeId)
{
    RetardsTous tous;
    for (int page = 1;; ++page) {
        const RetardListResult r = co_await retards(classeId, page, taillePageRetardsTous);
        tous.items.append(r.items);
        // Each page overwrites the total, so the latest count from the server decides when to
        // stop.
        tous.total = r.total;
        // With 250 rows counted, pages of 100, 100 and 50 end the loop after page 3.
        if (tous.items.size() >= r.total || r.items.isEmpty())
            break;
        // Page 200 is the last one read, which caps the result at 200 x 100 = 20000 rows if pages
        // are full.
        if (page + 1 > pagesMaxRetards) {
            tous.incomplet = true;
            break;
        }
    }
    co_return tous;
}
