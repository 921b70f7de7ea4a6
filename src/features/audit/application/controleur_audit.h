#pragma once

#include "features/audit/domain/audit_log_item.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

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

// The audit screen's state (Etat.audit): the latest entries, their total, loading and the error, and the
// filters by person, action and period (each change reloads). Loading ends on every path: an answer
// that cannot be read becomes an error message, never a spinner for ever.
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
    // The drop-downs' entries, "Toutes les personnes" / "Toutes les actions" first, and the choice in each.
    Q_PROPERTY(QStringList personnes READ personnes NOTIFY changed)
    Q_PROPERTY(QStringList actions READ actions NOTIFY changed)
    Q_PROPERTY(QStringList periodes READ periodes CONSTANT)
    Q_PROPERTY(int indexPersonne READ indexPersonne WRITE setIndexPersonne NOTIFY changed)
    Q_PROPERTY(int indexAction READ indexAction WRITE setIndexAction NOTIFY changed)
    Q_PROPERTY(int indexPeriode READ indexPeriode WRITE setIndexPeriode NOTIFY changed)
    // "Aucune entrée d’audit pour le moment." or, when a filter is set, "Aucune entrée pour ces filtres."
    Q_PROPERTY(QString texteVide READ texteVide NOTIFY changed)

public:
    using Devise = std::function<QString()>;
    using Horloge = std::function<QDateTime()>;

    explicit ControleurAudit(AuditRepository &audit, QTimeZone zone = QTimeZone::systemTimeZone(),
        Devise devise = {}, Horloge maintenant = {}, QObject *parent = nullptr);

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QVariantList lignes() const;
    qint64 total() const { return m_total; }
    QString ligneTotal() const;
    QStringList personnes() const;
    QStringList actions() const;
    static QStringList periodes();
    int indexPersonne() const;
    void setIndexPersonne(int index);
    int indexAction() const;
    void setIndexAction(int index);
    int indexPeriode() const { return m_periode; }
    void setIndexPeriode(int index);
    QString texteVide() const;
    // The filter the choices make, the period's start computed from the clock in the zone.
    FiltreAudit filtre() const;

    // Loads the log again; an answer to an earlier call that comes later is dropped.
    Q_INVOKABLE void charger();
    // The same as a task, ending when the state is updated.
    QCoro::Task<> chargerTache();

signals:
    void changed();

private:
    void _recharger();

    AuditRepository &m_audit;
    QTimeZone m_zone;
    Devise m_devise;
    Horloge m_maintenant;
    QList<ChoixAudit> m_personnes;
    QList<ChoixAudit> m_actions;
    std::optional<QString> m_personne;
    std::optional<QString> m_action;
    int m_periode = 0;
    bool m_chargement = true;
    QString m_erreur;
    QList<LigneAudit> m_lignes;
    qint64 m_total = 0;
    quint64 m_generation = 0;
};
