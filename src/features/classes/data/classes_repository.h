#pragma once

#include "features/classes/domain/classe.h"
#include "features/classes/domain/echeance.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiClient;
class Clock;
class OfflineFacade;

// The only way the client reads and writes classes and their fee scales. Online it calls the REST API;
// when the device is offline, or a call fails for want of a network, it reads the open establishment's
// local store and writes provisional records there with one outbox mutation. Deleting a class is
// online only.
class ClassesRepository {
public:
    // Run, and awaited, after each local write.
    using OnMutation = std::function<QCoro::Task<>()>;

    // Labels of the billing lines that carry the per-class fee scales.
    static inline const QString libelleLigneInscription = QStringLiteral("INSCRIPTION");
    static inline const QString libelleLigneScolarite = QStringLiteral("SCOLARITE");
    static inline const QString libelleLigneAutres = QStringLiteral("AUTRES FRAIS");

    // clock: the time of local writes.
    ClassesRepository(ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation);
    ClassesRepository(const ClassesRepository &) = delete;
    ClassesRepository &operator=(const ClassesRepository &) = delete;

    QCoro::Task<QList<Classe>> lister();
    QCoro::Task<Classe> obtenir(QString id);
    // capacite: none for no limit.
    QCoro::Task<Classe> creer(QString nom, std::optional<qint64> capacite);
    // illimitee sends capacity 0 (no limit); else a given capacity replaces the class's.
    QCoro::Task<Classe> modifier(QString id, QString nom, std::optional<qint64> capacite, bool illimitee);
    QCoro::Task<> supprimer(QString id);

    // Sorted by fee type (inscription, scolarite, autre) then order; offline by order alone.
    QCoro::Task<QList<Echeance>> listerEcheances(QString classeId);
    // Replaces, fee type by fee type, the class's instalments of the types present in the list.
    QCoro::Task<QList<Echeance>> remplacerBareme(QString classeId, QList<PeriodeDraft> periodes);
    QCoro::Task<QList<Echeance>> dupliquerEcheancier(QString cibleId, QString sourceId);
    // One target after the other; the first failure stops the run (targets done stay done).
    QCoro::Task<> dupliquerVersPlusieurs(QStringList ciblesIds, QString sourceId);

private:
    // The local paths, without the connectivity check.
    QList<Classe> _listerLocal() const;
    Classe _obtenirLocal(const QString &id) const;
    QList<Echeance> _listerEcheancesLocal(const QString &classeId) const;
    QCoro::Task<QList<Classe>> _listerEnLigne();
    QCoro::Task<Classe> _obtenirEnLigne(QString id);
    QCoro::Task<Classe> _creerEnLigne(QString nom, std::optional<qint64> capacite);
    QCoro::Task<Classe> _modifierEnLigne(
        QString id, QString nom, std::optional<qint64> capacite, bool illimitee);
    QCoro::Task<QList<Echeance>> _listerEcheancesEnLigne(QString classeId);
    QCoro::Task<QList<Echeance>> _remplacerBaremeEnLigne(QString classeId, QList<PeriodeDraft> periodes);

    QCoro::Task<Classe> _creerLocal(QString nom, std::optional<qint64> capacite);
    QCoro::Task<Classe> _modifierLocal(
        QString id, QString nom, std::optional<qint64> capacite, bool illimitee);
    QCoro::Task<QList<Echeance>> _remplacerBaremeLocal(QString classeId, QList<PeriodeDraft> periodes);

    // The id of the year's billing line of that fee type, created when missing. Online only.
    QCoro::Task<QString> _assurerLigneId(QString anneeId, TypeFrais type);
    QCoro::Task<> _notifier();
    QString _maintenantUtc() const;

    ApiClient &m_api;
    OfflineFacade &m_offline;
    const Clock &m_clock;
    OnMutation m_onMutation;
};
