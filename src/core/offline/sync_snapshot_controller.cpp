/*
 * Turns session changes, connectivity reports, timer ticks and direct requests into sync runs, and
 * keeps a copy of the snapshot the engine publishes. A request for a run goes through syncNow,
 * which leaves an EnVol in m_prochain; _executer takes it, runs the engine and releases the
 * waiters. A loop already at work picks up the next request itself, so two runs do not overlap.
 * Coroutines that use members after a wait hold a QPointer and test it first, since they can
 * outlive the controller.
 */
#include "core/offline/sync_snapshot_controller.h"

#include "core/offline/connectivity.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/offline_first.h"
#include "core/offline/sync_engine.h"
#include "core/session/session_source.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"

#include <QPointer>

using namespace Qt::StringLiterals;

SyncSnapshotController::SyncSnapshotController(SyncEngine &engine, OfflineFacade &offline,
    Connectivity &connectivity, SessionSource &session, Clock &clock, QObject *parent)
    : QObject(parent)
    , _engine(engine)
    , m_offline(offline)
    , m_session(session)
    , m_clock(clock)
{
    QPointer<SyncSnapshotController> self(this);
    m_listenerKey = _engine.addListener([self](const SyncSnapshot &snapshot) {
        if (self)
            self->_onSnap(snapshot);
    });
    connect(&connectivity, &Connectivity::onlineChanged, this, &SyncSnapshotController::_onConnectivity);
    connect(&session, &SessionSource::sessionChanged, this, &SyncSnapshotController::_onSession);
    // The session may already have an establishment, in which case no signal would announce it.
    _onSession();
}

SyncSnapshotController::~SyncSnapshotController()
{
    _engine.removeListener(m_listenerKey);
    // Callers waiting for a run that will not start are let go.
    if (const auto prochain = std::exchange(m_prochain, nullptr))
        prochain->terminer(false);
}

void SyncSnapshotController::_setState(SyncSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
}

void SyncSnapshotController::_onSnap(const SyncSnapshot &snapshot)
{
    _setState(snapshot);
}

void SyncSnapshotController::_onSession()
{
    const std::optional<QString> etablissementId = m_session.etablissementCourant();
    if (!etablissementId)
        return;
    velaro::lancerSansAttendre(_bootstrap(*etablissementId));
}

void SyncSnapshotController::_onConnectivity(bool online)
{
    // Consecutive identical reports count once.
    if (m_dernierRapport == online)
        return;
    // Starts empty, so the first report counts whichever value it has.
    m_dernierRapport = online;
    velaro::lancerSansAttendre(_recheck());
}

QCoro::Task<bool> SyncSnapshotController::isOnline()
{
    co_return co_await m_offline.isOnline();
}

QCoro::Task<void> SyncSnapshotController::syncNow()
{
    if (!m_prochain)
        m_prochain = std::make_shared<EnVol<bool>>();
    // QCoro tasks start at once, so _executer may have emptied m_prochain before the wait below;
    // this copy keeps hold of the right run. With one run in progress, three calls share the same
    // EnVol and cause one more pass of the loop.
    const std::shared_ptr<EnVol<bool>> prochain = m_prochain;
    if (m_enCours)
        qCDebug(lcSync) << "sync asked during a run: one more run follows it";
    else
        velaro::lancerSansAttendre(_executer());
    co_await prochain->attendre();
}

QCoro::Task<void> SyncSnapshotController::_executer()
{
    QPointer<SyncSnapshotController> self(this);
    m_enCours = true;
    while (self && m_prochain) {
        // Whoever asks from now on waits for the next run.
        const std::shared_ptr<EnVol<bool>> run = std::exchange(m_prochain, nullptr);
        try {
            const bool online = co_await isOnline();
            if (self)
                co_await _engine.syncNow(online);
        } catch (...) {
            // The engine publishes its own errors; this is only the connectivity check.
            qCWarning(lcSync) << "sync run skipped: the connectivity check failed";
        }
        // Reached after a failed check too, or the callers would wait for ever; true means the
        // pass ended, not that it succeeded. The local pointer stays valid once the controller is
        // gone.
        run->terminer(true);
    }
    if (self)
        m_enCours = false;
}

// Takes the id by value because the coroutine goes on after the caller's string is gone. The store
// is opened first, as the run works on it, and the timer starts once the first run has ended.
QCoro::Task<void> SyncSnapshotController::_bootstrap(QString etablissementId)
{
    QPointer<SyncSnapshotController> self(this);
    co_await _engine.ensureOpen(etablissementId);
    if (!self)
        co_return;
    co_await syncNow();
    if (!self)
        co_return;
    m_timer.reset();
    m_timer = m_clock.startPeriodic(periode, [self] {
        if (self)
            velaro::lancerSansAttendre(self->syncNow());
    });
}

QCoro::Task<void> SyncSnapshotController::_recheck()
{
    QPointer<SyncSnapshotController> self(this);
    const bool online = co_await isOnline();
    if (!self)
        co_return;
    if (online) {
        co_await syncNow();
        co_return;
    }
    const std::shared_ptr<LocalDb> db = m_offline.db();
    // No run starts here: the pending count is read from the store, or is 0 without an open one,
    // while conflicts and the last sync time stay as they were.
    _setState(m_snapshot.copyWith(SyncStatus::offline, db ? db->countPendingOutbox() : 0));
}

void SyncSnapshotController::synchroniser()
{
    velaro::lancerSansAttendre(syncNow());
}

QVariantList SyncSnapshotController::conflitsOuverts() const
{
    QVariantList list;
    if (const std::shared_ptr<LocalDb> db = m_offline.db()) {
        for (const QJsonObject &conflict : db->openConflicts())
            list.append(conflict.toVariantMap());
    }
    return list;
}

QCoro::Task<void> SyncSnapshotController::resoudreConflit(QString conflictId, QString resolution)
{
    std::exception_ptr echec;
    try {
        co_await _engine.resolveConflict(conflictId, resolution);
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    OfflineFirst::relancerEnApiError(echec, OfflineFirst::Source::Serveur);
}
