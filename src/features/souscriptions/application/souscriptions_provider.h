#pragma once

#include "core/session/async_holder.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class SouscriptionsRepository;

// One enrolment's optional lines with their state (a list of SouscriptionEtat in `data`).
class SouscriptionsProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by SouscriptionsProviders")
    Q_PROPERTY(QString inscriptionId READ inscriptionId CONSTANT)

public:
    SouscriptionsProvider(
        SouscriptionsRepository &repository, QString inscriptionId, QObject *parent = nullptr);

    const QString &inscriptionId() const { return m_inscriptionId; }

protected:
    QCoro::Task<QVariant> load() override;

private:
    SouscriptionsRepository &m_repository;
    QString m_inscriptionId;
};

// The family of subscription holders, one per enrolment id, made on the first watch and dropped with
// the last unwatch; and the row's action for QML.
class SouscriptionsProviders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit SouscriptionsProviders(SouscriptionsRepository &repository, QObject *parent = nullptr);

    Q_INVOKABLE SouscriptionsProvider *watch(const QString &inscriptionId);
    Q_INVOKABLE void unwatch(const QString &inscriptionId);
    Q_INVOKABLE SouscriptionsProvider *holder(const QString &inscriptionId) const;
    Q_INVOKABLE void invalidate(const QString &inscriptionId);
    void invalidateAll();

    // Runs the call of the state's situation (a SouscriptionEtat of the list): ends a running
    // subscription, subscribes, or resumes an ended one. rappel(null, null) or rappel(error).
    Q_INVOKABLE void agir(const QString &inscriptionId, const QVariant &etat, const QJSValue &rappel);

    qsizetype count() const { return m_holders.size(); }

private:
    SouscriptionsRepository &m_repository;
    QHash<QString, SouscriptionsProvider *> m_holders;
};
