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

    // Whether an amount could not be read: a kept reading is then read again rather than updated.
    bool aDesErreurs() const { return !m_erreurs.isEmpty(); }
    // One row written since the reading, applied to it, adding the enrolments whose situation it
    // moves to `inscriptions`. False when it cannot be applied so (it moves to another enrolment or
    // payment, or an amount cannot be read): the reading must then be made again.
    bool remplacerPaiement(const QJsonObject &row, QSet<QString> &inscriptions);
    bool remplacerImputation(const QJsonObject &row, QSet<QString> &inscriptions);
    void remplacerSouscription(const QJsonObject &row, QSet<QString> &inscriptions);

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
    QHash<QString, QSet<QString>> m_souscriptions; // by enrolment: the lines of its active rows
    QHash<QString, QHash<QString, QString>> m_souscriptionsActives; // by enrolment: row id → line
    QHash<QString, QString> m_inscriptionDeSouscription; // by row id
    QHash<QString, QList<situation_compte::Paiement>> m_paiements; // by enrolment
    QHash<QString, QString> m_inscriptionDuPaiement;
    QHash<QString, QList<situation_compte::Imputation>> m_imputations; // by payment
    QHash<QString, QStringList> m_idsImputations; // by payment, in the order of m_imputations
    QHash<QString, QString> m_paiementDeImputation; // by imputation id
    // Why an amount could not be read, by class ("classe:" + id) or by enrolment.
    QHash<QString, QString> m_erreurs;
};
