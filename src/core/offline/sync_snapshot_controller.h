#pragma once

#include "core/offline/sync_snapshot.h"
#include "core/utils/en_vol.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class Clock;
class Connectivity;
class OfflineFacade;
class PeriodicTimer;
class SessionSource;
class SyncEngine;

// Decides when the sync engine runs and holds the current SyncSnapshot for the screens: at once
// and every 45 seconds once a user with an establishment is signed in (each change of the session
// bootstraps again, which restarts the timer), on every change of connectivity, and on demand
// (after a local write, from the badge and the conflicts screen). One run at a time: what asks for a
// run while one is in progress gets exactly one more run after it, shared with every other such
// request.
class SyncSnapshotController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString status READ statusText NOTIFY snapshotChanged)
    Q_PROPERTY(int pending READ pending NOTIFY snapshotChanged)
    Q_PROPERTY(int conflicts READ conflicts NOTIFY snapshotChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY snapshotChanged)
    Q_PROPERTY(QDateTime lastSyncAt READ lastSyncAtValue NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasLastSyncAt READ hasLastSyncAt NOTIFY snapshotChanged)

public:
    static constexpr std::chrono::milliseconds periode { 45000 };

    SyncSnapshotController(SyncEngine &engine, OfflineFacade &offline, Connectivity &connectivity,
        SessionSource &session, Clock &clock, QObject *parent = nullptr);
    ~SyncSnapshotController() override;

    const SyncSnapshot &snapshot() const { return m_snapshot; }

    // Asks whether the device is online, then runs one sync and waits for it. During a run, waits
    // for the next one instead, which starts once the current one has ended: what the caller
    // wrote before asking is pushed by the time it resumes.
    QCoro::Task<void> syncNow();
    QCoro::Task<bool> isOnline();

    // Whether the periodic timer runs (tests).
    bool timerActive() const { return m_timer != nullptr; }

    // QML: starts a sync without waiting.
    Q_INVOKABLE void synchroniser();
    // QML: the open conflicts of the open establishment's store, as the server described them.
    Q_INVOKABLE QVariantList conflitsOuverts() const;
    // Sends the decision ("keep_server" or "discard_local") and marks the conflict resolved locally.
    // Every failure reaches the caller as an ApiError: the raw HTTP failure never leaves here.
    QCoro::Task<void> resoudreConflit(QString conflictId, QString resolution);

    QString statusText() const { return syncStatusText(m_snapshot.status()); }
    int pending() const { return m_snapshot.pending(); }
    int conflicts() const { return m_snapshot.conflicts(); }
    QString messageText() const { return m_snapshot.message().value_or(QString()); }
    QDateTime lastSyncAtValue() const { return m_snapshot.lastSyncAt().value_or(QDateTime()); }
    bool hasLastSyncAt() const { return m_snapshot.lastSyncAt().has_value(); }

signals:
    void snapshotChanged();

private:
    QCoro::Task<void> _bootstrap(QString etablissementId);
    QCoro::Task<void> _recheck();
    void _onSnap(const SyncSnapshot &snapshot);
    void _setState(SyncSnapshot snapshot);
    // Runs the requested syncs one after the other until none is left.
    QCoro::Task<void> _executer();
    void _onSession();
    void _onConnectivity(bool online);

    SyncEngine &_engine;
    OfflineFacade &m_offline;
    SessionSource &m_session;
    Clock &m_clock;
    SyncSnapshot m_snapshot;
    int m_listenerKey = 0;
    std::optional<bool> m_dernierRapport;
    std::unique_ptr<PeriodicTimer> m_timer;
    // The run asked for and not started yet, which its callers wait for.
    std::shared_ptr<EnVol<bool>> m_prochain;
    bool m_enCours = false;
};
