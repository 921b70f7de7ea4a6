/*
 * Translates the sync snapshot into a badge and keeps it current for QML. A new source or a
 * changed snapshot leads to _suivre(), which recomputes the badge and signals only a real
 * difference. activer() then acts on the badge last computed.
 */
#include "features/sync/application/badge_sync.h"

#include "core/offline/sync_snapshot_controller.h"

using namespace Qt::StringLiterals;

BadgeSync BadgeSync::pour(const SyncSnapshot &snapshot)
{
    switch (snapshot.status()) {
    case SyncStatus::idle:
        // Waiting changes are shown only at rest; the other states take precedence over their
        // count.
        if (snapshot.pending() > 0)
            return { u"En attente ("_s + QString::number(snapshot.pending()) + u")"_s, Ton::Info,
                u"cloud_upload"_s };
        return { u"À jour"_s, Ton::Succes, u"cloud_done"_s };
    case SyncStatus::syncing:
        return { u"Sync…"_s, Ton::Info, u"sync"_s };
    case SyncStatus::offline:
        return { u"Hors ligne"_s, Ton::Alerte, u"cloud_off"_s };
    case SyncStatus::error:
        return { u"Sync erreur"_s, Ton::Erreur, u"error_outline"_s };
    case SyncStatus::conflicts:
        return { u"Conflits ("_s + QString::number(snapshot.conflicts()) + u")"_s, Ton::Alerte,
            u"warning_amber"_s, true };
    }
    // A status added to the enum needs its own case above, since reaching this point is undefined
    // behaviour.
    Q_UNREACHABLE();
    return {};
}

EtatBadgeSync::EtatBadgeSync(QObject *parent)
    : QObject(parent)
{ }

void EtatBadgeSync::setSource(SyncSnapshotController *source)
{
    if (source == m_source)
        return;
    // Without this, the former source would go on triggering updates.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &SyncSnapshotController::snapshotChanged, this, &EtatBadgeSync::_suivre);
    emit sourceChanged();
    // Refreshes at once instead of waiting for the next snapshot; a null source brings back the
    // initial badge.
    _suivre();
}

void EtatBadgeSync::_suivre()
{
    BadgeSync badge = BadgeSync::pour(m_source ? m_source->snapshot() : SyncSnapshot::initial());
    if (badge == m_badge)
        return;
    m_badge = std::move(badge);
    emit badgeChanged();
}

QString EtatBadgeSync::activer()
{
    if (m_badge.ouvreConflits)
        return cheminConflits;
    // Without a source a press does nothing and still returns an empty text.
    if (m_source)
        m_source->synchroniser();
    return {};
}
