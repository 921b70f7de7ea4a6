/*
 * Keeps one shared payment history per enrolment id for QML. The first watch creates a holder and
 * later ones reuse it; each watch needs its own unwatch before the holder can go. Cancelling a
 * payment runs separately, answers through a callback and does not itself reload the histories.
 */
#include "features/paiements/application/paiements_provider.h"

#include "core/utils/rappel_qml.h"
#include "features/paiements/data/paiements_repository.h"

#include <QJSEngine>

PaiementsProvider::PaiementsProvider(PaiementsRepository &repository, QString inscriptionId, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
    , m_inscriptionId(std::move(inscriptionId))
{ }

QCoro::Task<QVariant> PaiementsProvider::load()
{
    const QList<Paiement> paiements = co_await m_repository.historique(m_inscriptionId);
    QVariantList liste;
    liste.reserve(paiements.size());
    for (const Paiement &p : paiements)
        liste.append(QVariant::fromValue(p));
    co_return liste;
}

PaiementsProviders::PaiementsProviders(PaiementsRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{ }

PaiementsProvider *PaiementsProviders::watch(const QString &inscriptionId)
{
    // A reference into the hash: an unknown id gets a null slot, which the assignment below fills.
    PaiementsProvider *&h = m_holders[inscriptionId];
    if (!h) {
        h = new PaiementsProvider(m_repository, inscriptionId, this);
        // Keeps the QML engine from deleting a holder the hash still points to.
        QJSEngine::setObjectOwnership(h, QJSEngine::CppOwnership);
    }
    h->watch();
    return h;
}

void PaiementsProviders::unwatch(const QString &inscriptionId)
{
    const auto it = m_holders.find(inscriptionId);
    if (it == m_holders.end())
        return;
    PaiementsProvider *h = it.value();
    h->unwatch();
    if (h->watchers() == 0) {
        // Leaves the hash before the deferred deletion, so a new watch meanwhile makes a fresh
        // holder.
        m_holders.erase(it);
        // A QML binding may still be reading it during this event.
        h->deleteLater();
    }
}

PaiementsProvider *PaiementsProviders::holder(const QString &inscriptionId) const
{
    // Gives null for an id nobody watches, and does not count as a watch.
    return m_holders.value(inscriptionId);
}

void PaiementsProviders::invalidateAll()
{
    for (PaiementsProvider *h : std::as_const(m_holders))
        h->invalidate();
}

ControleurPaiements::ControleurPaiements(PaiementsRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{ }

void ControleurPaiements::annuler(const QString &motif, const QString &paiementId, const QJSValue &rappel)
{
    // The lambda captures nothing: its text arguments live in the coroutine's frame, whereas
    // captures would die with the temporary lambda.
    velaro::lancerPourQml(
        this,
        [](PaiementsRepository &depot, QString motif, QString id) -> QCoro::Task<QVariant> {
            co_await depot.annuler(std::move(motif), std::move(id));
            co_return QVariant();
        }(m_repository, motif.trimmed(), paiementId),
        rappel);
}
