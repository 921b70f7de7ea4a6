#pragma once

#include "features/audit/domain/audit_log_item.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AuditRepository;

// One row of the audit screen.
class LigneAudit {
    Q_GADGET
    Q_PROPERTY(QString titre MEMBER titre)
    Q_PROPERTY(QString sousTitre MEMBER sousTitre)
    // "" when the entry has no details.
    Q_PROPERTY(QString details MEMBER details)

public:
    QString titre;
    QString sousTitre;
    QString details;
};

// The audit screen's state (Etat.audit): the latest entries, their total, loading and the error. Loading
// ends on every path: an answer that cannot be read becomes an error message, never a spinner for ever.
class ControleurAudit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    // The failed load's message; "" otherwise.
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    Q_PROPERTY(QVariantList lignes READ lignes NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    // total + " événement(s) — les plus récents en premier."
    Q_PROPERTY(QString ligneTotal READ ligneTotal NOTIFY changed)

public:
    explicit ControleurAudit(
        AuditRepository &audit, QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QVariantList lignes() const;
    qint64 total() const { return m_total; }
    QString ligneTotal() const;

    // Loads the log again; an answer to an earlier call that comes later is dropped.
    Q_INVOKABLE void charger();
    // The same as a task, ending when the state is updated.
    QCoro::Task<> chargerTache();

signals:
    void changed();

private:
    AuditRepository &m_audit;
    QTimeZone m_zone;
    bool m_chargement = true;
    QString m_erreur;
    QList<LigneAudit> m_lignes;
    qint64 m_total = 0;
    quint64 m_generation = 0;
};
