#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class Database;

namespace velaro::server {

// One instalment that an enrolment owes, with what its valid payments allocated to it.
struct EcheanceDue {
    QString id;
    QString ligneId;
    QString ligneLibelle;
    QString type; // the line's type: INSCRIPTION, SCOLARITE or AUTRE
    bool obligatoire = true;
    int ordre = 0;
    QString libelle;
    qint64 montant = 0;
    qint64 paye = 0;
    QString dateLimite;

    qint64 reste() const { return montant > paye ? montant - paye : 0; }
    // "SOLDEE", "ECHUE" (due date passed, not paid off) or "A_VENIR".
    QString etat(const QDate &aujourdhui) const;
};

// The instalments an enrolment owes, in allocation order: the line's "ordre_imputation"
// (lines without one last), then the due date, then the order. They are the instalments of
// the enrolment's year whose line is active and applies to its class (by class for lines
// differentiated by class, by scope otherwise), mandatory or subscribed; an instalment that
// already received part of a valid payment stays owed even if its line was archived since.
QList<EcheanceDue> echeancesDues(Database &db, const QString &inscriptionId);

struct Situation {
    qint64 totalDu = 0;
    qint64 totalPaye = 0; // valid payments of the enrolment
    qint64 resteAPayer = 0;
    qint64 tropPercu = 0;
    bool fraisInscriptionPayes = false;
    bool enRetard = false; // at least one instalment "ECHUE"
    QList<EcheanceDue> echeances;
};

Situation situationInscription(Database &db, const QString &inscriptionId, const QDate &aujourdhui);

// "echeancier" entries and "lignes" entries of a student's detail.
QJsonArray echeancierJson(const Situation &s, const QDate &aujourdhui);
QJsonArray lignesSituationJson(const Situation &s);

} // namespace velaro::server
