/*
 * Gives QML one shared, self-loading object per enrolment and counts who is watching it. The first
 * watch() creates the holder, later ones reuse it, and load() fills it from the repository. The
 * last unwatch() removes it from the hash. agir() sends a row's change to the repository without
 * touching the holders, so showing the new state depends on an invalidation.
 */
#include "features/souscriptions/application/souscriptions_provider.h"

#include "core/utils/rappel_qml.h"
#include "features/souscriptions/data/souscriptions_repository.h"

#include <QJSEngine>

SouscriptionsProvider::SouscriptionsProvider(
    SouscriptionsRepository &repository, QString inscriptionId, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
    , m_inscriptionId(std::move(inscriptionId))
{ }

QCoro::Task<QVariant> SouscriptionsProvider::load()
{
    const QList<SouscriptionEtat> etats = co_await m_repository.lister(m_inscriptionId);
    QVariantList liste;
    liste.reserve(etats.size());
    for (const SouscriptionEtat &e : etats)
        liste.append(QVariant::fromValue(e));
    co_return liste;
}

SouscriptionsProviders::SouscriptionsProviders(SouscriptionsRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{ }

SouscriptionsProvider *SouscriptionsProviders::watch(const QString &inscriptionId)
{
    // operator[] inserts a null slot for a new id, and the assignment through this reference fills
    // it.
    SouscriptionsProvider *&h = m_holders[inscriptionId];
    if (!h) {
        h = new SouscriptionsProvider(m_repository, inscriptionId, this);
        // The hash keeps a raw pointer, so the QML engine must not collect an object it received
        // from an invokable method.
        QJSEngine::setObjectOwnership(h, QJSEngine::CppOwnership);
    }
    h->watch();
    return h;
}

void SouscriptionsProviders::unwatch(const QString &inscriptionId)
{
    const auto it = m_holders.find(inscriptionId);
    if (it == m_holders.end())
        return;
    SouscriptionsProvider *h = it.value();
    h->unwatch();
    if (h->watchers() == 0) {
        // Removed before the deferred deletion, so a watch() arriving in between creates a new
        // holder instead of reviving one about to disappear.
        m_holders.erase(it);
        // A QML binding may still be reading it during this event.
        h->deleteLater();
    }
}

SouscriptionsProvider *SouscriptionsProviders::holder(const QString &inscriptionId) const
{
    // Null for an enrolment nobody watches; a lookup neither creates a holder nor counts as a
    // watch.
    return m_holders.value(inscriptionId);
}

void SouscriptionsProviders::invalidate(const QString &inscriptionId)
{
    if (SouscriptionsProvider *h = m_holders.value(inscriptionId))
        h->invalidate();
}

void SouscriptionsProviders::invalidateAll()
{
    for (SouscriptionsProvider *h : std::as_const(m_holders))
        h->invalidate();
}

void SouscriptionsProviders::agir(const QString &inscriptionId, const QVariant &etat, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](SouscriptionsRepository &depot, QString inscriptionId,
            SouscriptionEtat etat) -> QCoro::Task<QVariant> {
            co_await depot.agir(std::move(inscriptionId), std::move(etat));
            co_return QVariant();
        }(m_repository, inscriptionId, etat.value<SouscriptionEtat>()),
        rappel);
}
