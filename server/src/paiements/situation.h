#pragma once

#include "common/situation_compte.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

class Database;

namespace velaro::server {

using EcheanceDue = situation_compte::EcheanceDue;
using Situation = situation_compte::Situation;

// What the account situation of an enrolment is computed from, read from the store: its class and
// year, the lines of that year, their instalments for the whole school or for its class, its
// running subscriptions, its payments and their allocations. Empty for an unknown enrolment.
situation_compte::Entrees entreesSituation(Database &db, const QString &inscriptionId);

// The same for many enrolments of one year at once, read in a handful of set-based queries (not
// seven per enrolment): keyed by enrolment id, for the enrolments given with their class.
struct InscriptionClasse {
    QString inscriptionId;
    QString classeId;
};
QHash<QString, situation_compte::Entrees> entreesSituationsAnnee(
    Database &db, const QString &anneeId, const QList<InscriptionClasse> &inscriptions);

// The instalments an enrolment owes, in allocation order, with what valid payments allocated to them.
QList<EcheanceDue> echeancesDues(Database &db, const QString &inscriptionId);

Situation situationInscription(Database &db, const QString &inscriptionId, const QDate &aujourdhui);

// "echeancier" entries and "lignes" entries of a student's detail.
QJsonArray echeancierJson(const Situation &s, const QDate &aujourdhui);
QJsonArray lignesSituationJson(const Situation &s);

} // namespace velaro::server
