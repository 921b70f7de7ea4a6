#pragma once

#include "core/offline/sync_snapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SyncSnapshotController;

// What the top bar's sync badge shows for a snapshot.
struct BadgeSync {
    // The colour, as a role of the theme.
    enum class Ton { Succes, Info, Alerte, Erreur };

    QString libelle;
    Ton ton = Ton::Succes;
    QString icone; // Material Icons ligature
    // A press opens the conflicts screen instead of starting a sync.
    bool ouvreConflits = false;

    static BadgeSync pour(const SyncSnapshot &snapshot);
    bool operator==(const BadgeSync &) const = default;
};

// QML face of the badge: follows the sync supervision's snapshot.
class EtatBadgeSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SyncSnapshotController *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString libelle READ libelle NOTIFY badgeChanged)
    Q_PROPERTY(Ton ton READ ton NOTIFY badgeChanged)
    Q_PROPERTY(QString icone READ icone NOTIFY badgeChanged)

public:
    enum class Ton { Succes = int(BadgeSync::Ton::Succes), Info, Alerte, Erreur };
    Q_ENUM(Ton)

    // The route of the conflicts screen, which the badge opens instead of syncing.
    static inline const QString cheminConflits = QStringLiteral("/sync-conflits");

    explicit EtatBadgeSync(QObject *parent = nullptr);

    SyncSnapshotController *source() const { return m_source; }
    void setSource(SyncSnapshotController *source);

    QString libelle() const { return m_badge.libelle; }
    Ton ton() const { return Ton(int(m_badge.ton)); }
    QString icone() const { return m_badge.icone; }

    // A press: with open conflicts, the route to open (and no sync); otherwise starts a sync and
    // gives an empty text.
    Q_INVOKABLE QString activer();

signals:
    void sourceChanged();
    void badgeChanged();

private:
    void _suivre();

    QPointer<SyncSnapshotController> m_source;
    BadgeSync m_badge = BadgeSync::pour(SyncSnapshot::initial());
};
