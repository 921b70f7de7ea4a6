#include "paiements/situation.h"

#include "common/database.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace velaro::server {

QString EcheanceDue::etat(const QDate &aujourdhui) const
{
    if (reste() <= 0)
        return u"SOLDEE"_s;
    if (QDate::fromString(dateLimite, Qt::ISODate) < aujourdhui)
        return u"ECHUE"_s;
    return u"A_VENIR"_s;
}

QList<EcheanceDue> echeancesDues(Database &db, const QString &inscriptionId)
{
    Statement st = db.prepareCached(uR"SQL(
        WITH ins AS (SELECT id, classe_id, annee_id FROM inscriptions WHERE id = ?1),
        candidates AS (
            SELECT e.id, e.ligne_facturation_id, l.libelle AS ligne_libelle, l.type, l.obligatoire, e.ordre,
                   e.libelle, e.montant, e.date_limite, l.ordre_imputation, l.actif,
                   EXISTS (SELECT 1 FROM souscriptions_frais s WHERE s.inscription_id = ins.id
                           AND s.ligne_facturation_id = l.id AND s.actif = 1) AS souscrit,
                   COALESCE((SELECT SUM(i.montant_impute) FROM imputations i
                             JOIN paiements p ON p.id = i.paiement_id
                             WHERE i.echeance_id = e.id AND p.inscription_id = ins.id AND p.statut = 'VALIDE'), 0)
                       AS paye
            FROM ins
            JOIN lignes_facturation l ON l.annee_id = ins.annee_id
            JOIN echeances e ON e.ligne_facturation_id = l.id
            WHERE (l.differencie_par_classe = 1 AND e.classe_id = ins.classe_id)
               OR (l.differencie_par_classe = 0 AND e.classe_id IS NULL
                   AND (l.portee = 'ETABLISSEMENT'
                        OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc
                                   WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = ins.classe_id)))
        )
        SELECT id, ligne_facturation_id, ligne_libelle, type, obligatoire, ordre, libelle, montant, date_limite, paye
        FROM candidates
        WHERE (actif = 1 AND (obligatoire = 1 OR souscrit = 1)) OR paye > 0
        ORDER BY ordre_imputation IS NULL, ordre_imputation, date_limite, ordre, id
    )SQL"_s);
    st.bind(1, inscriptionId);
    QList<EcheanceDue> out;
    while (st.step()) {
        EcheanceDue e;
        e.id = st.columnText(0);
        e.ligneId = st.columnText(1);
        e.ligneLibelle = st.columnText(2);
        e.type = st.columnText(3);
        e.obligatoire = st.columnBool(4);
        e.ordre = int(st.columnInt64(5));
        e.libelle = st.columnText(6);
        e.montant = st.columnInt64(7);
        e.dateLimite = st.columnText(8);
        e.paye = st.columnInt64(9);
        out.append(e);
    }
    return out;
}

Situation situationInscription(Database &db, const QString &inscriptionId, const QDate &aujourdhui)
{
    Situation s;
    s.echeances = echeancesDues(db, inscriptionId);
    Statement paye = db.prepareCached(
        u"SELECT COALESCE(SUM(montant), 0) FROM paiements WHERE inscription_id = ? AND statut = 'VALIDE'"_s);
    paye.bind(1, inscriptionId);
    paye.step();
    s.totalPaye = paye.columnInt64(0);
    bool aFraisInscription = false;
    bool inscriptionSoldee = true;
    for (const EcheanceDue &e : s.echeances) {
        s.totalDu += e.montant;
        if (e.type == u"INSCRIPTION"_s) {
            aFraisInscription = true;
            inscriptionSoldee = inscriptionSoldee && e.reste() == 0;
        }
        if (e.etat(aujourdhui) == u"ECHUE"_s)
            s.enRetard = true;
    }
    s.resteAPayer = qMax<qint64>(0, s.totalDu - s.totalPaye);
    s.tropPercu = qMax<qint64>(0, s.totalPaye - s.totalDu);
    // Without a registration fee in the scale there is nothing left to pay for it.
    s.fraisInscriptionPayes = aFraisInscription ? inscriptionSoldee : true;
    return s;
}

QJsonArray echeancierJson(const Situation &s, const QDate &aujourdhui)
{
    QJsonArray out;
    for (const EcheanceDue &e : s.echeances) {
        out.append(QJsonObject { { u"echeance_id"_s, e.id }, { u"ligne_id"_s, e.ligneId },
            { u"ordre"_s, e.ordre }, { u"type"_s, e.type }, { u"libelle"_s, e.libelle },
            { u"montant"_s, e.montant }, { u"montant_paye"_s, e.paye }, { u"reste"_s, e.reste() },
            { u"date_limite"_s, e.dateLimite }, { u"etat"_s, e.etat(aujourdhui) } });
    }
    return out;
}

QJsonArray lignesSituationJson(const Situation &s)
{
    QJsonArray out;
    QHash<QString, qsizetype> index;
    struct Ligne {
        QString id, libelle;
        bool obligatoire;
        qint64 du = 0, paye = 0;
    };
    QList<Ligne> lignes;
    for (const EcheanceDue &e : s.echeances) {
        auto it = index.find(e.ligneId);
        if (it == index.end()) {
            it = index.insert(e.ligneId, lignes.size());
            lignes.append(Ligne { e.ligneId, e.ligneLibelle, e.obligatoire });
        }
        Ligne &l = lignes[*it];
        l.du += e.montant;
        l.paye += e.paye;
    }
    for (const Ligne &l : lignes) {
        out.append(
            QJsonObject { { u"ligne_id"_s, l.id }, { u"libelle"_s, l.libelle }, { u"total_du"_s, l.du },
                { u"total_paye"_s, l.paye }, { u"reste"_s, qMax<qint64>(0, l.du - l.paye) },
                { u"obligatoire"_s, l.obligatoire }, { u"souscrit"_s, !l.obligatoire } });
    }
    return out;
}

} // namespace velaro::server
