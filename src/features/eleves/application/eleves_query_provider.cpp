#include "features/eleves/application/eleves_query_provider.h"

ElevesQueryProvider::ElevesQueryProvider(QObject *parent)
    : QObject(parent)
{ }

void ElevesQueryProvider::setQuery(const ElevesQuery &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
}

void ElevesQueryProvider::modifier(const ElevesQuery::Changements &changements)
{
    setQuery(m_query.copyWith(changements));
}

void ElevesQueryProvider::setRecherche(const QString &recherche)
{
    modifier({ .recherche = recherche });
}

void ElevesQueryProvider::setClasseId(const QString &classeId)
{
    modifier({ .classeId = classeId });
}

void ElevesQueryProvider::effacerClasse()
{
    modifier({ .effacerClasse = true });
}

void ElevesQueryProvider::setPage(int page)
{
    modifier({ .page = page });
}

void ElevesQueryProvider::setTri(HubTri tri)
{
    modifier({ .tri = tri });
}

void ElevesQueryProvider::setFiltreRetardsSeuls(bool actif)
{
    modifier({ .filtreRetardsSeuls = actif });
}

void ElevesQueryProvider::setFiltrePleines(bool actif)
{
    modifier({ .filtrePleines = actif });
}

void ElevesQueryProvider::setRepertoire(const QString &repertoire)
{
    modifier({ .repertoire = repertoire });
}
