#pragma once

#include "common/situation_compte.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

class LocalDb;

// The local mirror's billing lines, instalments, subscriptions, payments and allocations, read once
// and indexed, to compute enrolments' account situations with the shared computation.
class SituationsLocales {
public:
    // Every row of the six tables: for the students list.
    static SituationsLocales lireTout(LocalDb &db);
    // What one enrolment's situation needs, through the store's filtered reads: for one student.
    static SituationsLocales lirePour(LocalDb &db, const QJsonObject &inscription);

    // The inputs of one enrolment (an "inscriptions" payload). Throws JsonReadError when an amount it
    // depends on cannot be read.
    situation_compte::Entrees entrees(const QJsonObject &inscription) const;

private:
    void ajouterLignes(LocalDb &db);
    void ajouterEcheances(const QList<QJsonObject> &rows);
    void ajouterSouscriptions(const QList<QJsonObject> &rows);
    void ajouterPaiements(LocalDb &db);
    void ajouterPaiement(const QJsonObject &row);
    void ajouterImputation(const QJsonObject &row);

    QHash<QString, situation_compte::Ligne> m_lignes;
    // By "classe_id"; the instalments of lines not split by class under the empty key.
    QHash<QString, QList<situation_compte::Echeance>> m_echeances;
    QHash<QString, QSet<QString>> m_souscriptions; // by enrolment
    QHash<QString, QList<situation_compte::Paiement>> m_paiements; // by enrolment
    QHash<QString, QString> m_inscriptionDuPaiement;
    QHash<QString, QList<situation_compte::Imputation>> m_imputations; // by payment
    // Why an amount could not be read, by class ("classe:" + id) or by enrolment.
    QHash<QString, QString> m_erreurs;
};
