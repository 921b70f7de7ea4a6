#pragma once

#include "features/eleves/domain/eleves_query.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The application-wide holder of the students' query, so that the screen finds its class, page and
// search again after a detail. It starts with the initial query; the application resets it when the
// user or the establishment changes.
// Replacing it with an equal query changes nothing and notifies nobody.
class ElevesQueryProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(ElevesQuery query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString recherche READ recherche NOTIFY queryChanged)
    Q_PROPERTY(QString classeId READ classeId NOTIFY queryChanged)
    Q_PROPERTY(bool aClasse READ aClasse NOTIFY queryChanged)
    Q_PROPERTY(int page READ page NOTIFY queryChanged)
    Q_PROPERTY(HubTriNs::HubTri tri READ tri NOTIFY queryChanged)
    Q_PROPERTY(bool filtreRetardsSeuls READ filtreRetardsSeuls NOTIFY queryChanged)
    Q_PROPERTY(bool filtrePleines READ filtrePleines NOTIFY queryChanged)
    Q_PROPERTY(QString repertoire READ repertoire NOTIFY queryChanged)
    Q_PROPERTY(ElevesVueNs::ElevesVue vue READ vue NOTIFY queryChanged)

public:
    explicit ElevesQueryProvider(QObject *parent = nullptr);

    const ElevesQuery &query() const { return m_query; }
    void setQuery(const ElevesQuery &query);
    // Replaces the query with a copy changed as given.
    void modifier(const ElevesQuery::Changements &changements);

    QString recherche() const { return m_query.recherche(); }
    QString classeId() const { return m_query.classeId().value_or(QString()); }
    bool aClasse() const { return m_query.aClasse(); }
    int page() const { return m_query.page(); }
    HubTri tri() const { return m_query.tri(); }
    bool filtreRetardsSeuls() const { return m_query.filtreRetardsSeuls(); }
    bool filtrePleines() const { return m_query.filtrePleines(); }
    QString repertoire() const { return m_query.repertoire(); }
    ElevesVue vue() const { return m_query.vue(); }

    // One field each, for the screens.
    Q_INVOKABLE void setRecherche(const QString &recherche);
    Q_INVOKABLE void setClasseId(const QString &classeId);
    Q_INVOKABLE void effacerClasse();
    Q_INVOKABLE void setPage(int page);
    Q_INVOKABLE void setTri(HubTriNs::HubTri tri);
    Q_INVOKABLE void setFiltreRetardsSeuls(bool actif);
    Q_INVOKABLE void setFiltrePleines(bool actif);
    Q_INVOKABLE void setRepertoire(const QString &repertoire);

    // The hub's cards (Classe values) filtered and sorted as the current query says.
    Q_INVOKABLE QVariantList classesHub(const QVariantList &classes) const;

signals:
    void queryChanged();

private:
    ElevesQuery m_query;
};
