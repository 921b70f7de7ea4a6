#pragma once

#include "core/session/async_holder.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PaiementsRepository;

// One enrolment's payment history (a list of Paiement in `data`, in the server's order).
class PaiementsProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by PaiementsProviders")
    Q_PROPERTY(QString inscriptionId READ inscriptionId CONSTANT)

public:
    PaiementsProvider(PaiementsRepository &repository, QString inscriptionId, QObject *parent = nullptr);

    const QString &inscriptionId() const { return m_inscriptionId; }

protected:
    QCoro::Task<QVariant> load() override;

private:
    PaiementsRepository &m_repository;
    QString m_inscriptionId;
};

// The family of payment histories, one per enrolment id, made on the first watch and dropped with the
// last unwatch.
class PaiementsProviders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit PaiementsProviders(PaiementsRepository &repository, QObject *parent = nullptr);

    Q_INVOKABLE PaiementsProvider *watch(const QString &inscriptionId);
    Q_INVOKABLE void unwatch(const QString &inscriptionId);
    Q_INVOKABLE PaiementsProvider *holder(const QString &inscriptionId) const;
    // Reloads every watched history (after a collection or a cancellation).
    Q_INVOKABLE void invalidateAll();

    qsizetype count() const { return m_holders.size(); }

private:
    PaiementsRepository &m_repository;
    QHash<QString, PaiementsProvider *> m_holders;
};

// The payment operations a screen starts, for QML: rappel(null, value) or rappel(error).
class ControleurPaiements : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit ControleurPaiements(PaiementsRepository &repository, QObject *parent = nullptr);

    // Cancels a payment with its reason (trimmed here); value: null.
    Q_INVOKABLE void annuler(const QString &motif, const QString &paiementId, const QJSValue &rappel);

private:
    PaiementsRepository &m_repository;
};
