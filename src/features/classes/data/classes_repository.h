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

    // What applying a fee scale did to one target class.
    struct ResultatDuplication {
        QString classeId;
        bool applique = false;
        // The refusal's message when not applied.
        QString message;
    };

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
    // Replaces the class's whole fee scale in one request that the server applies entirely or not
    // at all: fee types missing from the list are emptied. Online only (an OFFLINE ApiError saying
    // that nothing was saved); a lost connection says so plainly.
    QCoro::Task<QList<Echeance>> remplacerBareme(QString classeId, QList<PeriodeDraft> periodes);
    QCoro::Task<QList<Echeance>> dupliquerEcheancier(QString cibleId, QString sourceId);
    // The source's scale read once, then applied to each target in order; a refused target does not
    // stop the others. One result per target, in order. Raises only when the source cannot be read
    // or has no scale (nothing applied then).
    QCoro::Task<QList<ResultatDuplication>> dupliquerVersPlusieurs(QStringList ciblesIds, QString sourceId);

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

    // The source's instalments as drafts; VALIDATION_ERROR when it has none.
    QCoro::Task<QList<PeriodeDraft>> _baremeSource(QString sourceId);
    QCoro::Task<> _notifier();
    QString _maintenantUtc() const;

    ApiClient &m_api;
    OfflineFacade &m_offline;
    const Clock &m_clock;
    OnMutation m_onMutation;
};
