#pragma once

#include "core/offline/sync_snapshot.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class ApiClient;
class Clock;
class LocalDb;
class OfflineFacade;

// Exchanges the open establishment's local store with the server: pushes the outbox (at most 50
// mutations a run), stores the server's records for them, pulls every change since the last cursor
// with the server's conflicts, and publishes a SyncSnapshot to its listeners.
class SyncEngine : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const SyncSnapshot &)>;

    SyncEngine(ApiClient &client, OfflineFacade &offline, Clock &clock, QObject *parent = nullptr);
    ~SyncEngine() override;

    const SyncSnapshot &snapshot() const { return m_snapshot; }

    // Opens that establishment's local database (a no-op when it is the open one).
    QCoro::Task<void> ensureOpen(QString etablissementId);
    // One run. Its errors are published in the snapshot, never raised.
    QCoro::Task<void> syncNow(bool online);
    // Sends the user's decision ("keep_server" or "discard_local") and marks the conflict resolved
    // locally (after "discard_local", without the provisional rows its mutation created); raises the
    // HttpFailure, unconverted, when the call fails.
    QCoro::Task<void> resolveConflict(QString conflictId, QString resolution);

    // Returns a key for removeListener.
    int addListener(Listener listener);
    void removeListener(int key);

signals:
    // Every emitted snapshot, after the listeners.
    void snapshotChanged();

private:
    QCoro::Task<void> _push(std::shared_ptr<LocalDb> db);
    QCoro::Task<void> _pull(std::shared_ptr<LocalDb> db);
    // Stores the server's records returned for one pushed row.
    void _applyRemap(LocalDb &db, const QJsonObject &row, const QJsonObject &result);
    void _emit(SyncSnapshot snapshot);
    // A JSON array as a list of objects (an element that is not an object throws); anything
    // else is an empty list.
    static QList<QJsonObject> _list(const QJsonValue &value);

    ApiClient &m_client;
    OfflineFacade &m_offline;
    Clock &m_clock;
    SyncSnapshot m_snapshot;
    QList<std::pair<int, Listener>> m_listeners;
    int m_nextKey = 1;
};
