/*
 * Fetches the page of students that the shared query asks for, starting over at each change of
 * that query, its hub sort and filters included.
 */
#include "features/eleves/application/eleves_provider.h"

#include "features/eleves/application/eleves_query_provider.h"
#include "features/eleves/data/eleves_repository.h"

ElevesProvider::ElevesProvider(ElevesRepository &repository, ElevesQueryProvider &query, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
    , m_query(query)
{
    connect(&query, &ElevesQueryProvider::queryChanged, this, &AsyncHolder::invalidate);
}

EleveListResult ElevesProvider::resultat() const
{
    return hasData() ? data().value<EleveListResult>() : EleveListResult::vide();
}

QCoro::Task<QVariant> ElevesProvider::load()
{
    // Copied before the wait, so class, page and search all come from the same query even if it
    // changes during the call.
    const ElevesQuery query = m_query.query();
    const ElevesVue vue = query.vue();
    if (vue == ElevesVue::hub)
        co_return QVariant::fromValue(EleveListResult::vide());
    // In the search view the chosen class does not restrict the list.
    const std::optional<QString> classeId = vue == ElevesVue::classe ? query.classeId() : std::nullopt;
    // An empty search is passed as no search at all.
    const std::optional<QString> recherche
        = query.recherche().isEmpty() ? std::nullopt : std::optional<QString>(query.recherche());
    const EleveListResult result = co_await m_repository.lister(
        classeId, query.page(), query.repertoire(), recherche, ElevesRepository::pageSizeParDefaut);
    co_return QVariant::fromValue(result);
}
