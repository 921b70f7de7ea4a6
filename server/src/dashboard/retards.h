#pragma once

#include "auth/roles.h"
#include "paiements/situation.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

namespace velaro::server {

class Router;

// One current enrolment of the year with its situation on the given day.
struct SituationInscrit {
    QString inscriptionId, eleveId, nom, matricule, classeId, classe, parentNom, parentTel;
    Situation situation;
    qint64 echu = 0; // overdue and not paid, after any money paid beyond the allocations
};

struct Retard {
    QString eleveId, inscriptionId, nom, matricule, classeId, classe, parentNom, parentTel;
    qint64 montant = 0;
};

// Every current enrolment of the year (of one class when classeId is not empty).
QList<SituationInscrit> situationsAnnee(Database &db, const QString &etablissementId, const QString &anneeId,
    const QDate &aujourdhui, const QString &classeId = {});

// The enrolments with an overdue amount, largest first, then by name (then enrolment, so that
// pages never overlap).
QList<Retard> retardsDe(const QList<SituationInscrit> &situations);

// The same arrears read from the kept balances (store/tenues.h, when `soldesAJour`): the page of
// `limite` from `debut` (all of them when limite < 0), how many there are and their sum.
struct PageRetards {
    QList<Retard> items;
    qint64 total = 0;
    qint64 montantTotal = 0;
};
PageRetards retardsTenus(Database &db, const QString &etablissementId, const QString &anneeId,
    const QDate &aujourdhui, const QString &classeId, qint64 limite, qint64 debut);

// The year's current enrolments counted from the kept balances.
struct TotauxAnnee {
    qint64 inscrits = 0;
    qint64 inscriptionsPayees = 0;
    qint64 totalDu = 0;
    qint64 resteAPayer = 0;
};
TotauxAnnee totauxTenus(Database &db, const QString &etablissementId, const QString &anneeId);

// GET /retards and GET /rapports/retards.csv.
void registerRetardsRoutes(Router &router);

} // namespace velaro::server
