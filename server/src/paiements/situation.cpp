#include "paiements/situation.h"

#include "common/database.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velaro::server {

situation_compte::Entrees entreesSituation(Database &db, const QString &inscriptionId)
{
    situation_compte::Entrees in;
    {
        Statement st = db.prepareCached(u"SELECT classe_id, annee_id FROM inscriptions WHERE id = ?"_s);
        st.bind(1, inscriptionId);
        if (!st.step())
            return in;
        in.classeId = st.columnText(0);
        in.anneeId = st.columnText(1);
    }
    {
        Statement st = db.prepareCached(
            u"SELECT id, libelle, type, portee, differencie_par_classe, obligatoire, actif, ordre_imputation "
            "FROM lignes_facturation WHERE annee_id = ?"_s);
        st.bind(1, in.anneeId);
        while (st.step()) {
            situation_compte::Ligne l;
            l.id = st.columnText(0);
            l.libelle = st.columnText(1);
            l.type = st.columnText(2);
            l.anneeId = in.anneeId;
            l.portee = st.columnText(3);
            l.differencieParClasse = st.columnBool(4);
            l.obligatoire = st.columnBool(5);
            l.actif = st.columnBool(6);
            if (!st.isNull(7))
                l.ordreImputation = st.columnInt64(7);
            in.lignes.insert(l.id, l);
        }
    }
    {
        // Only whether a line is for the enrolment's class matters.
        Statement st = db.prepareCached(
            u"SELECT ligne_facturation_id FROM lignes_facturation_classes WHERE classe_id = ?"_s);
        st.bind(1, in.classeId);
        while (st.step()) {
            const auto it = in.lignes.find(st.columnText(0));
            if (it != in.lignes.end())
                it->classeIds.append(in.classeId);
        }
    }
    {
        Statement st = db.prepareCached(
            u"SELECT e.id, e.ligne_facturation_id, e.classe_id, e.ordre, e.libelle, e.montant, e.date_limite "
            "FROM echeances e JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
            "WHERE l.annee_id = ?1 AND (e.classe_id IS NULL OR e.classe_id = ?2)"_s);
        st.bindAll({ in.anneeId, in.classeId });
        while (st.step()) {
            in.echeances.append(situation_compte::Echeance { st.columnText(0), st.columnText(1),
                st.isNull(2) ? QString() : st.columnText(2), int(st.columnInt64(3)), st.columnText(4),
                st.columnInt64(5), st.columnText(6) });
        }
    }
    {
        Statement st = db.prepareCached(u"SELECT ligne_facturation_id FROM souscriptions_frais "
                                        "WHERE inscription_id = ? AND actif = 1"_s);
        st.bind(1, inscriptionId);
        while (st.step())
            in.lignesSouscrites.insert(st.columnText(0));
    }
    {
        Statement st = db.prepareCached(
            u"SELECT id, montant, statut, ligne_facturation_ciblee_id FROM paiements "
            "WHERE inscription_id = ? ORDER BY date_paiement, rowid"_s);
        st.bind(1, inscriptionId);
        while (st.step()) {
            in.paiements.append(situation_compte::Paiement { st.columnText(0), st.columnInt64(1),
                st.columnText(2) == u"VALIDE"_s, st.isNull(3) ? QString() : st.columnText(3), true });
        }
    }
    {
        Statement st = db.prepareCached(
            u"SELECT i.paiement_id, i.echeance_id, i.montant_impute FROM imputations i "
            "JOIN paiements p ON p.id = i.paiement_id WHERE p.inscription_id = ? AND p.statut = 'VALIDE'"_s);
        st.bind(1, inscriptionId);
        while (st.step())
            in.imputations.append(
                situation_compte::Imputation { st.columnText(0), st.columnText(1), st.columnInt64(2) });
    }
    return in;
}

QList<EcheanceDue> echeancesDues(Database &db, const QString &inscriptionId)
{
    return situation_compte::echeancesDues(entreesSituation(db, inscriptionId));
}

Situation situationInscription(Database &db, const QString &inscriptionId, const QDate &aujourdhui)
{
    return situation_compte::situation(entreesSituation(db, inscriptionId), aujourdhui);
}

QJsonArray echeancierJson(const Situation &s, const QDate &aujourdhui)
{
    QJsonArray out;
    for (const EcheanceDue &e : situation_compte::echeancier(s)) {
        out.append(QJsonObject { { u"echeance_id"_s, e.id }, { u"ligne_id"_s, e.ligneId },
            { u"ordre"_s, e.ordre }, { u"type"_s, e.type }, { u"libelle"_s, e.libelle },
            { u"montant"_s, e.montant }, { u"montant_paye"_s, e.paye }, { u"reste"_s, e.reste() },
            { u"date_limite"_s, e.dateLimite },
            { u"etat"_s, situation_compte::etatWire(e.etat(aujourdhui)) } });
    }
    return out;
}

QJsonArray lignesSituationJson(const Situation &s)
{
    QJsonArray out;
    for (const situation_compte::LigneSituation &l : s.lignes()) {
        out.append(QJsonObject { { u"ligne_id"_s, l.id }, { u"libelle"_s, l.libelle },
            { u"total_du"_s, l.du }, { u"total_paye"_s, l.paye }, { u"reste"_s, l.reste() },
            { u"obligatoire"_s, l.obligatoire }, { u"souscrit"_s, !l.obligatoire } });
    }
    return out;
}

} // namespace velaro::server
