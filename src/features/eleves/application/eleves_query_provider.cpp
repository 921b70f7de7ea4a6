/*
 * Holds the one query the students' screens share and announces its changes. Every setter goes
 * through modifier() and then setQuery(), the only place that stores the query and emits the
 * signal.
 */
#include "features/eleves/application/eleves_query_provider.h"

#include "features/classes/domain/classe.h"

ElevesQueryProvider::ElevesQueryProvider(QObject *parent)
    : QObject(parent)
{ }

void ElevesQueryProvider::setQuery(const ElevesQuery &query)
{
    // This stops needless reloads, as each queryChanged makes the listeners start again.
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
}

void ElevesQueryProvider::modifier(const ElevesQuery::Changements &changements)
{
    // Several fields given together cause one signal; the same changes made through single-field
    // setters would emit one for each field that differs.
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

QVariantList ElevesQueryProvider::classesHub(const QVariantList &classes) const
{
    QList<Classe> liste;
    liste.reserve(classes.size());
    for (const QVariant &v : classes) {
        // Values of another type are left out; converting them would add empty cards.
        if (v.canConvert<Classe>())
            liste.append(v.value<Classe>());
    }
    QVariantList resultat;
    for (const Classe &c :
        appliquerTriFiltresHub(liste, m_query.filtrePleines(), m_query.filtreRetardsSeuls(), m_query.tri()))
        resultat.append(QVariant::fromValue(c));
    return resultat;
}
