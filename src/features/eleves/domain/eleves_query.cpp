/*
 * Decides which view a query leads to, derives new queries from old ones and hashes them. The
 * hub's filtering and sorting live in the header's template; the function here only tells it how
 * to read a Classe.
 */
#include "features/eleves/domain/eleves_query.h"

#include "features/classes/domain/classe.h"

ElevesVue ElevesQuery::vue() const
{
    // A search made of spaces does not count: with a class chosen, "  " still gives classe.
    if (m_repertoire == repertoireAnciens || !m_recherche.trimmed().isEmpty())
        return ElevesVue::recherche;
    return m_classeId ? ElevesVue::classe : ElevesVue::hub;
}

ElevesQuery ElevesQuery::copyWith(const Changements &c) const
{
    ElevesQuery q = *this;
    if (c.classeId)
        q.m_classeId = *c.classeId;
    // Runs after the classeId assignment so that erasing wins when both are given.
    if (c.effacerClasse)
        q.m_classeId.reset();
    if (c.filtrePleines)
        q.m_filtrePleines = *c.filtrePleines;
    if (c.filtreRetardsSeuls)
        q.m_filtreRetardsSeuls = *c.filtreRetardsSeuls;
    // The page changes only when given; a new search or class does not bring it back to 1.
    if (c.page)
        q.m_page = *c.page;
    if (c.recherche)
        q.m_recherche = *c.recherche;
    if (c.repertoire)
        q.m_repertoire = *c.repertoire;
    if (c.tri)
        q.m_tri = *c.tri;
    return q;
}

size_t qHash(const ElevesQuery &q, size_t seed)
{
    // Hashes the same fields that == compares, so equal queries share a hash. has_value() sets a
    // null class apart from an empty id.
    return qHashMulti(seed, q.recherche(), q.classeId().has_value(), q.classeId().value_or(QString()),
        q.page(), int(q.tri()), q.filtreRetardsSeuls(), q.filtrePleines(), q.repertoire());
}

QList<Classe> appliquerTriFiltresHub(
    const QList<Classe> &classes, bool filtrePleines, bool filtreRetardsSeuls, HubTri tri)
{
    // The fifth argument selects the template, so this is no recursion. The values follow the
    // member order of ClasseHubVue.
    return appliquerTriFiltresHub(classes, filtrePleines, filtreRetardsSeuls, tri, [](const Classe &c) {
        return ClasseHubVue { c.nom(), c.effectif(), c.estPleine(), c.nbElevesEnRetard() };
    });
}
