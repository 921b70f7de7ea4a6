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

// GET /retards and GET /rapports/retards.csv.
void registerRetardsRoutes(Router &router);

} // namespace velaro::server
