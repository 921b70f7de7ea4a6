#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class SyncStatus {
    idle, // the last run ended without error and no conflict is open
    syncing,
    offline, // the last run found the device offline
    error, // the last run failed; message holds why
    conflicts, // the last run ended without error and at least one conflict is open
};

// "idle", "syncing", "offline", "error", "conflicts".
QString syncStatusText(SyncStatus status);

// The published state of synchronisation.
class SyncSnapshot {
public:
    SyncSnapshot() = default;
    SyncSnapshot(SyncStatus status, std::optional<QDateTime> lastSyncAt, int pending, int conflicts,
        std::optional<QString> message = std::nullopt);

    // Idle, never synchronised, nothing pending, no conflict, no message.
    static SyncSnapshot initial() { return SyncSnapshot(); }

    SyncStatus status() const { return m_status; }
    const std::optional<QDateTime> &lastSyncAt() const { return m_lastSyncAt; }
    int pending() const { return m_pending; }
    int conflicts() const { return m_conflicts; }
    const std::optional<QString> &message() const { return m_message; }

    // The status is always replaced; pending and conflicts only when given; lastSyncAt is kept;
    // the message is the one given or none (a copy never keeps the previous message).
    SyncSnapshot copyWith(SyncStatus status, std::optional<int> pending = std::nullopt,
        std::optional<int> conflicts = std::nullopt, std::optional<QString> message = std::nullopt) const;

    bool operator==(const SyncSnapshot &) const = default;

private:
    SyncStatus m_status = SyncStatus::idle;
    std::optional<QDateTime> m_lastSyncAt;
    int m_pending = 0;
    int m_conflicts = 0;
    std::optional<QString> m_message;
};
