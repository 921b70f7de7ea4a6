/*
 * Gathers what the situation_compte functions need to work out what an enrolment owes and has
 * paid, then turns their results into JSON. Two loaders fill the same Entrees structure: one
 * queries the store for a single enrolment, the other reads a whole year once and hands the rows
 * out to the requested enrolments in memory. The balances come from these inputs, so both loaders
 * must keep the same filters and orders, or one enrolment could show different figures depending
 * on which loader served it. Nothing here writes to the database.
 */
#include "paiements/situation.h"

#include "common/database.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velaro::server {

// The class and year found by the first query are bound by the later ones, so it has to stay
// first. The lines must likewise be loaded before the class links, which are attached to lines
// already in the hash.
situation_compte::Entrees entreesSituation(Database &db, const QString &inscriptionId)
{
    situation_compte::Entrees in;
    {
        Statement st = db.prepareCached(u"SELECT classe_id, annee_id FROM inscriptions WHERE id = ?"_s);
        st.bind(1, inscriptionId);
        // Without a row there is no year or class to bind, so the remaining queries are skipped.
        if (!st.step())
            return in;
        in.classeId = st.columnText(0);
        in.anneeId = st.columnText(1);
    }
    {
        // Inactive and optional lines are read too: the flags travel with each line, and nothing
        // is filtered on them here.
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
            // NULL must stay distinct from a stored number: the field then keeps its initial value
            // instead of taking an order nobody entered.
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
            // The query is not limited to the year, so a class may bring back links to lines of
            // another year. Those are absent from the hash and are passed over.
            const auto it = in.lignes.find(st.columnText(0));
            if (it != in.lignes.end())
                it->classeIds.append(in.classeId);
        }
    }
    {
        // An instalment without a class is for the whole school. For an enrolment in class A, the
        // rows with NULL or A are kept and those of class B are left out.
        Statement st = db.prepareCached(
            u"SELECT e.id, e.ligne_facturation_id, e.classe_id, e.ordre, e.libelle, e.montant, e.date_limite "
            "FROM echeances e JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
            "WHERE l.annee_id = ?1 AND (e.classe_id IS NULL OR e.classe_id = ?2)"_s);
        st.bindAll({ in.anneeId, in.classeId });
        while (st.step()) {
            // The values are given by position, so the SELECT list and the fields of Echeance must
            // stay in the same order. A NULL class becomes an empty string.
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
        // Cancelled payments are loaded as well, marked by the validity flag rather than left out.
        // The rowid settles the order of payments that carry the same time.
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
        // Unlike the payments above, allocations are filtered on status: those of a cancelled
        // payment may still be in the table but must not count as paid.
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

// The number of queries does not grow with the number of enrolments. Every enrolment passed in
// must belong to `anneeId`: one from another year would receive this year's lines and instalments
// but none of its own payments, since the queries below filter on the enrolment's year.
QHash<QString, situation_compte::Entrees> entreesSituationsAnnee(
    Database &db, const QString &anneeId, const QList<InscriptionClasse> &inscriptions)
{
    QHash<QString, situation_compte::Entrees> out;
    if (inscriptions.isEmpty())
        return out;
    QHash<QString, situation_compte::Ligne> lignes;
    {
        Statement st = db.prepareCached(
            u"SELECT id, libelle, type, portee, differencie_par_classe, obligatoire, actif, ordre_imputation "
            "FROM lignes_facturation WHERE annee_id = ?"_s);
        st.bind(1, anneeId);
        while (st.step()) {
            situation_compte::Ligne l;
            l.id = st.columnText(0);
            l.libelle = st.columnText(1);
            l.type = st.columnText(2);
            l.anneeId = anneeId;
            l.portee = st.columnText(3);
            l.differencieParClasse = st.columnBool(4);
            l.obligatoire = st.columnBool(5);
            l.actif = st.columnBool(6);
            if (!st.isNull(7))
                l.ordreImputation = st.columnInt64(7);
            lignes.insert(l.id, l);
        }
    }
    // Grouping the links by class lets the loop below find a class's lines with one lookup instead
    // of a query per class.
    QHash<QString, QStringList> lignesDeClasse; // class -> its lines given by class
    {
        Statement st = db.prepareCached(
            u"SELECT lc.ligne_facturation_id, lc.classe_id FROM lignes_facturation_classes lc "
            "JOIN lignes_facturation l ON l.id = lc.ligne_facturation_id WHERE l.annee_id = ?"_s);
        st.bind(1, anneeId);
        while (st.step())
            lignesDeClasse[st.columnText(1)].append(st.columnText(0));
    }
    QList<situation_compte::Echeance> echeances;
    {
        // Instalments of every class are read here; the choice by class is made in memory further
        // down.
        Statement st = db.prepareCached(
            u"SELECT e.id, e.ligne_facturation_id, e.classe_id, e.ordre, e.libelle, e.montant, e.date_limite "
            "FROM echeances e JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
            "WHERE l.annee_id = ?"_s);
        st.bind(1, anneeId);
        while (st.step()) {
            echeances.append(situation_compte::Echeance { st.columnText(0), st.columnText(1),
                st.isNull(2) ? QString() : st.columnText(2), int(st.columnInt64(3)), st.columnText(4),
                st.columnInt64(5), st.columnText(6) });
        }
    }
    // What every enrolment of a class shares is built once per class (and shared, not copied).
    struct DeClasse {
        // Each class needs its own version of the lines because classeIds differs: a line given to
        // classes A and B lists only A in A's version, as the single loader would produce.
        QHash<QString, situation_compte::Ligne> lignes;
        QList<situation_compte::Echeance> echeances;
    };
    QHash<QString, DeClasse> parClasse;
    for (const InscriptionClasse &i : inscriptions) {
        auto c = parClasse.find(i.classeId);
        if (c == parClasse.end()) {
            DeClasse d;
            // QHash is implicitly shared, so this copy is cheap. It detaches at the first
            // non-const find(), which keeps the class added below out of `lignes` and out of the
            // other classes.
            d.lignes = lignes;
            for (const QString &ligneId : lignesDeClasse.value(i.classeId)) {
                const auto it = d.lignes.find(ligneId);
                if (it != d.lignes.end())
                    it->classeIds.append(i.classeId);
            }
            for (const situation_compte::Echeance &e : std::as_const(echeances)) {
                // Same rule as the SQL condition of the single loader, where a NULL class was read
                // as an empty string.
                if (e.classeId.isEmpty() || e.classeId == i.classeId)
                    d.echeances.append(e);
            }
            // insert() returns the new entry, so `c` is valid below whether the class was just
            // built or already known.
            c = parClasse.insert(i.classeId, d);
        }
        situation_compte::Entrees in;
        in.classeId = i.classeId;
        in.anneeId = anneeId;
        in.lignes = c->lignes;
        in.echeances = c->echeances;
        // The entry is created before subscriptions, payments and allocations are read, because
        // those loops only add to entries that exist. If an enrolment is given twice, the later
        // entry replaces the earlier one.
        out.insert(i.inscriptionId, in);
    }
    {
        Statement st = db.prepareCached(
            u"SELECT s.inscription_id, s.ligne_facturation_id FROM souscriptions_frais s "
            "JOIN inscriptions i ON i.id = s.inscription_id WHERE i.annee_id = ? AND s.actif = 1"_s);
        st.bind(1, anneeId);
        while (st.step()) {
            // The query covers the whole year, so it can return enrolments that were not asked
            // for. find() drops them, where operator[] would create entries with no class or
            // lines.
            const auto it = out.find(st.columnText(0));
            if (it != out.end())
                it->lignesSouscrites.insert(st.columnText(1));
        }
    }
    {
        // One order over the year keeps each enrolment's payments in the order they were made.
        Statement st = db.prepareCached(
            u"SELECT p.inscription_id, p.id, p.montant, p.statut, p.ligne_facturation_ciblee_id "
            "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id WHERE i.annee_id = ? "
            "ORDER BY p.date_paiement, p.rowid"_s);
        st.bind(1, anneeId);
        while (st.step()) {
            const auto it = out.find(st.columnText(0));
            if (it != out.end())
                it->paiements.append(situation_compte::Paiement { st.columnText(1), st.columnInt64(2),
                    st.columnText(3) == u"VALIDE"_s, st.isNull(4) ? QString() : st.columnText(4), true });
        }
    }
    {
        // The status filter must match the one in entreesSituation, so that a cancelled payment
        // stops counting in both.
        Statement st = db.prepareCached(
            u"SELECT p.inscription_id, im.paiement_id, im.echeance_id, im.montant_impute FROM imputations im "
            "JOIN paiements p ON p.id = im.paiement_id JOIN inscriptions i ON i.id = p.inscription_id "
            "WHERE i.annee_id = ? AND p.statut = 'VALIDE'"_s);
        st.bind(1, anneeId);
        while (st.step()) {
            const auto it = out.find(st.columnText(0));
            if (it != out.end())
                it->imputations.append(
                    situation_compte::Imputation { st.columnText(1), st.columnText(2), st.columnInt64(3) });
        }
    }
    return out;
}

QList<EcheanceDue> echeancesDues(Database &db, const QString &inscriptionId)
{
    return situation_compte::echeancesDues(entreesSituation(db, inscriptionId));
}

// Each call runs the full set of queries for one enrolment. For a list over one year,
// entreesSituationsAnnee supplies the same inputs with far fewer reads.
Situation situationInscription(Database &db, const QString &inscriptionId, const QDate &aujourdhui)
{
    return situation_compte::situation(entreesSituation(db, inscriptionId), aujourdhui);
}

// The state of an instalment is worked out at output from `aujourdhui`, so pass the date that was
// given to situationInscription, or states and totals may refer to different days.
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
    // "souscrit" is simply the opposite of "obligatoire"; no subscription is looked up here. It
    // therefore relies on the situation listing an optional line only when the enrolment
    // subscribed to it.
    for (const situation_compte::LigneSituation &l : s.lignes()) {
        out.append(QJsonObject { { u"ligne_id"_s, l.id }, { u"libelle"_s, l.libelle },
            { u"total_du"_s, l.du }, { u"total_paye"_s, l.paye }, { u"reste"_s, l.reste() },
            { u"obligatoire"_s, l.obligatoire }, { u"souscrit"_s, !l.obligatoire } });
    }
    return out;
}

} // namespace velaro::server
