/*
 * Loads students' details on demand and shares one holder per student id among the screens
 * watching it. Each watch must be paired with one unwatch, since the watcher count decides when a
 * holder leaves the table. Invalidation reaches only the holders still in that table.
 */
#include "features/eleves/application/eleve_detail_provider.h"

#include "features/eleves/data/eleves_repository.h"

#include <QJSEngine>

EleveDetailProvider::EleveDetailProvider(ElevesRepository &repository, QString eleveId, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
    , m_eleveId(std::move(eleveId))
{ }

std::optional<EleveDetail> EleveDetailProvider::detail() const
{
    if (!hasData())
        return std::nullopt;
    return data().value<EleveDetail>();
}

QCoro::Task<QVariant> EleveDetailProvider::load()
{
    const EleveDetail detail = co_await m_repository.obtenir(m_eleveId);
    co_return QVariant::fromValue(detail);
}

EleveDetailProviders::EleveDetailProviders(ElevesRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{ }

EleveDetailProvider *EleveDetailProviders::watch(const QString &eleveId)
{
    // For a new id, operator[] inserts a null pointer, and assigning through this reference stores
    // the new holder in the table.
    EleveDetailProvider *&h = m_holders[eleveId];
    if (!h) {
        h = new EleveDetailProvider(m_repository, eleveId, this);
        // Owned here, never by the QML engine that received it.
        QJSEngine::setObjectOwnership(h, QJSEngine::CppOwnership);
    }
    h->watch();
    return h;
}

void EleveDetailProviders::unwatch(const QString &eleveId)
{
    const auto it = m_holders.find(eleveId);
    if (it == m_holders.end())
        return;
    EleveDetailProvider *h = it.value();
    h->unwatch();
    if (h->watchers() == 0) {
        // Leaving the table before the deferred deletion means that a watch() in between makes a
        // new holder instead of returning the dying one.
        m_holders.erase(it);
        // A QML binding may still be reading it during this event.
        h->deleteLater();
    }
}

EleveDetailProvider *EleveDetailProviders::holder(const QString &eleveId) const
{
    return m_holders.value(eleveId);
}

void EleveDetailProviders::invalidate(const QString &eleveId)
{
    if (EleveDetailProvider *h = m_holders.value(eleveId))
        h->invalidate();
}

void EleveDetailProviders::invalidateAll()
{
    for (EleveDetailProvider *h : std::as_const(m_holders))
        h->invalidate();
}
