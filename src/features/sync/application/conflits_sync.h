#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class SyncSnapshotController;

// The conflicts screen's state: the open conflicts of the local store, as cards, and the decision
// being sent for each. A card's decision cannot be sent twice at once, and a failure is reported as
// the ApiError's French message only.
class ConflitsSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SyncSnapshotController *source READ source WRITE setSource NOTIFY sourceChanged)
    // Cards: { id, titre, texte, enCours }.
    Q_PROPERTY(QVariantList conflits READ conflits NOTIFY conflitsChanged)

public:
    static inline const QString garderServeur = QStringLiteral("keep_server");
    static inline const QString ecarterLocal = QStringLiteral("discard_local");

    explicit ConflitsSync(QObject *parent = nullptr);
    ~ConflitsSync() override;

    SyncSnapshotController *source() const { return m_source; }
    void setSource(SyncSnapshotController *source);
    QVariantList conflits() const;

    // The card's title: the "entity" (or "entité") + " · " + the "client_mutation_id" (or nothing).
    static QString titre(const QJsonObject &conflit);
    // The "reason" as text, or "Conflit" when there is none.
    static QString texte(const QJsonObject &conflit);

    // Reads the open conflicts again (none when no local store is open).
    Q_INVOKABLE void charger();
    // Runs a sync, waits for it, then reads the list again.
    Q_INVOKABLE void actualiser();
    // Sends the decision for one conflict, unless one is already on its way for it.
    Q_INVOKABLE void resoudre(const QString &conflictId, const QString &resolution);

    QCoro::Task<void> actualiserTache();
    QCoro::Task<void> resoudreTache(QString conflictId, QString resolution);

signals:
    void sourceChanged();
    void conflitsChanged();
    // A decision failed: the message to show in the screen's message bar.
    void echec(const QString &message);

private:
    void _marquer(const QString &conflictId, bool enCours);

    QPointer<SyncSnapshotController> m_source;
    QList<QJsonObject> m_conflits;
    QSet<QString> m_enCours;
};
