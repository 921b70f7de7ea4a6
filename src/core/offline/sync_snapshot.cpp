/*
 * Gives each synchronisation status its text, and builds or copies the snapshot value that is
 * published.
 */
#include "core/offline/sync_snapshot.h"

using namespace Qt::StringLiterals;

QString syncStatusText(SyncStatus status)
{
    switch (status) {
    case SyncStatus::syncing:
        return u"syncing"_s;
    case SyncStatus::offline:
        return u"offline"_s;
    case SyncStatus::error:
        return u"error"_s;
    case SyncStatus::conflicts:
        return u"conflicts"_s;
    case SyncStatus::idle:
        // Leaving the switch here, without a default, lets the compiler warn when a status is
        // added with no text.
        break;
    }
    return u"idle"_s;
}

SyncSnapshot::SyncSnapshot(SyncStatus status, std::optional<QDateTime> lastSyncAt, int pending, int conflicts,
    std::optional<QString> message)
    : m_status(status)
    , m_lastSyncAt(std::move(lastSyncAt))
    , m_pending(pending)
    , m_conflicts(conflicts)
    , m_message(std::move(message))
{ }

SyncSnapshot SyncSnapshot::copyWith(SyncStatus status, std::optional<int> pending,
    std::optional<int> conflicts, std::optional<QString> message) const
{
    SyncSnapshot copy = *this;
    copy.m_status = status;
    // An absent count means keep, while 0 is a real value: from 3 pending, copyWith(offline) keeps
    // 3 and copyWith(offline, 0) gives 0.
    if (pending)
        copy.m_pending = *pending;
    if (conflicts)
        copy.m_conflicts = *conflicts;
    copy.m_message = std::move(message);
    return copy;
}
