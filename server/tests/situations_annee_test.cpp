/*
 * Checks the kept balances, arrears, receipts and search keys against figures worked out from the
 * payments, instalments and students themselves. The helpers of the anonymous namespace compute
 * the expected side, row by row. The first slot builds a seeded school reshaped to hold unusual
 * cases, the next compares function results on three days, and the last compares a server's JSON
 * with the helpers. They share m_db and its file, which the server opens as well, so the slots
 * rely on the first one having run.
 */
#include "server_harness.h"

#include "common/database.h"
#include "common/texte_recherche.h"
#include "dashboard/retards.h"
#include "demo/demo_seed.h"
#include "http/context.h"
#include "paiements/situation.h"
#include "recherche/recherche.h"
#include "store/jours_locaux.h"
#include "store/schema.h"
#include "store/tenues.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace velaro::server;

namespace {

// The year's situations as they were computed before the set-based reads: one enrolment at a time,
// each read on its own. Kept here as the reference the new reads must match.
QList<SituationInscrit> situationsUneParUne(Database &db, const QString &etablissementId,
    const QString &anneeId, const QDate &aujourdhui, const QString &classeId)
{
    // Two passes: the enrolments are listed first, then each balance is read on its own. Callers
    // compare the result position by position, so the order of the rows counts as well as their
    // content.
    QList<SituationInscrit> out;
    Statement st = db.prepare(
        u"SELECT i.id, el.id, el.prenom || ' ' || el.nom, el.matricule, c.id, c.nom, el.parent_nom, "
        "el.parent_telephone FROM inscriptions i JOIN eleves el ON el.id = i.eleve_id "
        "JOIN classes c ON c.id = i.classe_id "
        "WHERE i.etablissement_id = ?1 AND i.annee_id = ?2 AND i.statut = 'INSCRIT' "
        "AND (?3 IS NULL OR i.classe_id = ?3)"_s);
    // An empty classeId is bound as null, which makes the "?3 IS NULL" branch true and keeps the
    // whole year.
    st.bindAll({ etablissementId, anneeId, classeId.isEmpty() ? QVariant() : QVariant(classeId) });
    while (st.step()) {
        SituationInscrit s;
        s.inscriptionId = st.columnText(0);
        s.eleveId = st.columnText(1);
        s.nom = st.columnText(2);
        s.matricule = st.columnText(3);
        s.classeId = st.columnText(4);
        s.classe = st.columnText(5);
        s.parentNom = st.columnText(6);
        s.parentTel = st.columnText(7);
        out.append(s);
    }
    for (SituationInscrit &i : out) {
        i.situation = situationInscription(db, i.inscriptionId, aujourdhui);
        qint64 echu = 0;
        // Starts from everything paid and loses, in the loop, what each instalment has absorbed.
        // What remains is money not assigned to any instalment.
        qint64 nonImpute = i.situation.totalPaye;
        for (const EcheanceDue &e : std::as_const(i.situation.echeances)) {
            // Only instalments in the Echue state on the given day count as arrears, each for the
            // part still unpaid.
            if (e.etat(aujourdhui) == situation_compte::Etat::Echue)
                echu += e.reste();
            nonImpute -= e.paye;
        }
        // Unassigned money reduces the arrears: with 50000 overdue, 100000 paid and 80000 absorbed
        // by instalments, 20000 is left over and 30000 stays due. The inner bound keeps a negative
        // remainder from adding to the arrears, and the outer one stops at zero when the surplus
        // covers them.
        i.echu = qMax<qint64>(0, echu - qMax<qint64>(0, nonImpute));
    }
    return out;
}

// Everything a figure of the dashboard, the arrears or the list is made of, as one comparable text.
QString empreinte(const SituationInscrit &i)
{
    // One text per enrolment lets a single QCOMPARE cover the figures and print both sides when
    // they differ. The id comes first, so a failure names the enrolment.
    const Situation &s = i.situation;
    QString t = u"%1 %2 %3 du=%4 paye=%5 reste=%6 trop=%7 insc=%8 retard=%9 echu=%10"_s
                    .arg(i.inscriptionId, i.nom, i.classe)
                    .arg(s.totalDu)
                    .arg(s.totalPaye)
                    .arg(s.resteAPayer)
                    .arg(s.tropPercu)
                    .arg(s.fraisInscriptionPayes)
                    .arg(s.enRetard)
                    .arg(i.echu);
    // Instalments and bill lines are added in list order, so the same amounts spread differently,
    // or listed in another order, also count as a difference.
    for (const EcheanceDue &e : s.echeances)
        t += u" [%1 %2/%3 %4]"_s.arg(e.id).arg(e.paye).arg(e.montant).arg(e.dateLimite);
    for (const situation_compte::LigneSituation &l : s.lignes())
        t += u" {%1 %2/%3}"_s.arg(l.id).arg(l.paye).arg(l.du);
    return t;
}

// Id, name and amount only; the class, parent and matricule of a late student are compared through
// the /retards answer instead.
QString empreinte(const Retard &r)
{
    return u"%1 %2 %3"_s.arg(r.inscriptionId, r.nom).arg(r.montant);
}

// Keeps the order of the list, so comparing two results checks the sorting too.
QStringList empreintes(const QList<Retard> &retards)
{
    QStringList out;
    for (const Retard &r : retards)
        out << empreinte(r);
    return out;
}

// GET /eleves as it was answered before the kept keys and balances: every student read, filtered,
// sorted and paged here, each balance of the page computed on its own.
QJsonObject listeReference(Database &db, const QString &etab, const QString &annee, const QDate &today,
    const QUrlQuery &query)
{
    // The defaults, page 1 and 20 rows, have to equal the server's, because one of the compared
    // requests has no parameter at all.
    const int page = query.hasQueryItem(u"page"_s) ? query.queryItemValue(u"page"_s).toInt() : 1;
    const int pageSize = query.hasQueryItem(u"page_size"_s) ? query.queryItemValue(u"page_size"_s).toInt() : 20;
    const QString repertoire = query.queryItemValue(u"repertoire"_s);
    const QString classeFiltre = query.queryItemValue(u"classe_id"_s);
    // Full decoding is needed because the queries are built percent-encoded: "100%_" travels as
    // "100%25_" and must be searched in its plain form.
    const QString recherche
        = plierPourRecherche(query.queryItemValue(u"search"_s, QUrl::FullyDecoded).trimmed());
    // For each student, the enrolment to show and its class. The second table tells whether that
    // enrolment is an active one of the requested year.
    QHash<QString, std::pair<QString, QString>> affichee;
    QHash<QString, bool> actifs;
    {
        Statement st = db.prepare(u"SELECT i.id, i.eleve_id, i.classe_id, i.statut = 'INSCRIT' AND i.annee_id = ? "
                                  "FROM inscriptions i JOIN annees a ON a.id = i.annee_id "
                                  "WHERE i.etablissement_id = ? "
                                  "ORDER BY a.date_debut ASC, i.created_at ASC, i.rowid ASC"_s);
        // Bound in the order of the question marks in the text: the year stands in the column
        // list, before the school of the WHERE clause.
        st.bindAll({ annee, etab });
        while (st.step()) {
            const QString eleve = st.columnText(1);
            // Rows come oldest year first and each overwrites the previous one, so the latest
            // enrolment wins, except that an active one of the requested year is final. With a
            // past year, then the requested year active, then a following year, the middle one is
            // kept.
            if (actifs.value(eleve))
                continue;
            affichee.insert(eleve, { st.columnText(0), st.columnText(2) });
            actifs.insert(eleve, st.columnBool(3));
        }
    }
    struct Item {
        QString id, matricule, nom, prenom, parentNom, parentTel, inscriptionId, classeId;
        bool actif;
    };
    QList<Item> items;
    Statement st = db.prepare(u"SELECT id, matricule, nom, prenom, parent_nom, parent_telephone FROM eleves "
                              "WHERE etablissement_id = ?"_s);
    st.bind(1, etab);
    while (st.step()) {
        const QString id = st.columnText(0);
        // A student without any enrolment is missing from both tables; the defaults give empty ids
        // and a false flag, which puts the student among the "anciens".
        Item it { id, st.columnText(1), st.columnText(2), st.columnText(3), st.columnText(4), st.columnText(5),
            affichee.value(id).first, affichee.value(id).second, actifs.value(id) };
        if ((repertoire == u"actifs"_s && !it.actif) || (repertoire == u"anciens"_s && it.actif))
            continue;
        if (!classeFiltre.isEmpty() && it.classeId != classeFiltre)
            continue;
        const QString nom = plierPourRecherche(it.nom);
        const QString prenom = plierPourRecherche(it.prenom);
        // The search is one continuous piece of text, looked for in "nom prenom matricule" and in
        // "prenom nom". Once folded, "awa kon" finds Awa Konaté through the second form, since the
        // first reads the surname before the given name.
        if (!recherche.isEmpty()
            && !QString(nom + u' ' + prenom + u' ' + plierPourRecherche(it.matricule)).contains(recherche)
            && !QString(prenom + u' ' + nom).contains(recherche))
            continue;
        items.append(it);
    }
    // Names are compared in lower case but with their accents, by character code: "émile" comes
    // after "ebola" and also after "konaté". The matricule and then the id settle equal names, so
    // the order is total and the pages are repeatable even though std::sort is not stable.
    std::sort(items.begin(), items.end(), [](const Item &x, const Item &y) {
        if (x.nom.toLower() != y.nom.toLower())
            return x.nom.toLower() < y.nom.toLower();
        if (x.prenom.toLower() != y.prenom.toLower())
            return x.prenom.toLower() < y.prenom.toLower();
        return x.matricule != y.matricule ? x.matricule < y.matricule : x.id < y.id;
    });
    QJsonArray out;
    // Page 3 of 7 rows takes positions 14 to 20. A start beyond the end gives an empty page, and
    // widening before the multiplication avoids an int overflow.
    for (const Item &it : items.mid(qsizetype(page - 1) * pageSize, pageSize)) {
        QJsonObject o { { u"id"_s, it.id }, { u"matricule"_s, it.matricule }, { u"nom"_s, it.nom },
            { u"prenom"_s, it.prenom }, { u"parent_nom"_s, it.parentNom }, { u"parent_telephone"_s, it.parentTel },
            { u"actif"_s, it.actif } };
        // The comparison is made on the whole JSON, so its shape counts: without an enrolment the
        // class fields are null, the amounts are 0 and en_retard is absent rather than false.
        if (it.inscriptionId.isEmpty()) {
            for (const auto &k : { u"classe_id"_s, u"classe_nom"_s, u"inscription_id"_s })
                o.insert(k, QJsonValue::Null);
            for (const auto &k : { u"total_du"_s, u"total_paye"_s, u"reste_a_payer"_s, u"trop_percu"_s })
                o.insert(k, 0);
            o.insert(u"frais_inscription_payes"_s, false);
        } else {
            const Situation s = situationInscription(db, it.inscriptionId, today);
            o.insert(u"classe_id"_s, it.classeId);
            o.insert(u"classe_nom"_s,
                db.scalar(u"SELECT nom FROM classes WHERE id = ? AND etablissement_id = ?"_s, { it.classeId, etab })
                    .toString());
            o.insert(u"inscription_id"_s, it.inscriptionId);
            o.insert(u"total_du"_s, s.totalDu);
            o.insert(u"total_paye"_s, s.totalPaye);
            o.insert(u"reste_a_payer"_s, s.resteAPayer);
            o.insert(u"trop_percu"_s, s.tropPercu);
            o.insert(u"frais_inscription_payes"_s, s.fraisInscriptionPayes);
            o.insert(u"en_retard"_s, s.enRetard);
        }
        out.append(o);
    }
    // The total counts the rows left after filtering, before paging, so a page past the end still
    // reports it.
    return QJsonObject { { u"items"_s, out }, { u"total"_s, qint64(items.size()) }, { u"page"_s, page },
        { u"page_size"_s, pageSize } };
}

// The students GET /recherche found before the kept keys: every student folded and ranked here
// (equal names in the order of their ids).
QJsonArray rechercheReference(Database &db, const QString &etab, const QString &annee, const QString &q)
{
    // Trimmed and cut to 100 characters before folding, then split into words; extra spaces
    // produce no empty word.
    const QString requete = texteRecherche(q.trimmed().left(100));
    const QStringList mots = requete.split(u' ', Qt::SkipEmptyParts);
    QHash<QString, QString> classes;
    {
        // SQLite sorts the condition as 0 or 1, so an active enrolment of the requested year comes
        // last. insert() replaces the earlier value, so that class is the one kept; failing that,
        // the class of the latest year.
        Statement st = db.prepare(u"SELECT i.eleve_id, c.nom FROM inscriptions i JOIN classes c ON c.id = i.classe_id "
                                  "JOIN annees a ON a.id = i.annee_id WHERE i.etablissement_id = ? "
                                  "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = ?), a.date_debut, i.rowid"_s);
        st.bindAll({ etab, annee });
        while (st.step())
            classes.insert(st.columnText(0), st.columnText(1));
    }
    struct Trouve {
        int rang;
        QString cle, id;
        QJsonObject json;
    };
    QList<Trouve> trouves;
    Statement st = db.prepare(u"SELECT id, nom, prenom, matricule FROM eleves WHERE etablissement_id = ?"_s);
    st.bind(1, etab);
    while (st.step()) {
        const QString nom = texteRecherche(st.columnText(1));
        const QString prenom = texteRecherche(st.columnText(2));
        const QString matricule = texteRecherche(st.columnText(3));
        const QString tout = nom + u' ' + prenom + u' ' + matricule;
        // Each word must occur somewhere in the text, in any order, unlike the single piece of
        // text searched by listeReference. The test for an empty list has to come first: all_of
        // accepts an empty list, and mots.first() below needs a word.
        if (mots.isEmpty()
            || !std::all_of(mots.cbegin(), mots.cend(), [&](const QString &m) { return tout.contains(m); }))
            continue;
        // Rank 0 is the exact matricule. Rank 1 is a surname or given name starting with the first
        // word, or a matricule starting with the whole request. The rest is rank 2: for "kon", a
        // Konaté gets 1 and a Bakon gets 2.
        const int rang = matricule == requete ? 0
            : (nom.startsWith(mots.first()) || prenom.startsWith(mots.first()) || matricule.startsWith(requete))
            ? 1
            : 2;
        const QString id = st.columnText(0);
        const QString classe = classes.value(id);
        // The sort key is the folded name, whereas listeReference sorts on the name in lower case.
        trouves.append({ rang, nom + u' ' + prenom, id,
            QJsonObject { { u"type"_s, u"ELEVE"_s }, { u"id"_s, id },
                { u"titre"_s, QString(st.columnText(2) + u' ' + st.columnText(1)) },
                { u"sous_titre"_s,
                    QString(u"Matricule "_s + st.columnText(3) + (classe.isEmpty() ? QString() : u" · "_s + classe)) },
                { u"chemin"_s, QString(u"/eleves/"_s + id) } } });
    }
    std::sort(trouves.begin(), trouves.end(), [](const Trouve &a, const Trouve &b) {
        if (a.rang != b.rang)
            return a.rang < b.rang;
        return a.cle != b.cle ? a.cle < b.cle : a.id < b.id;
    });
    QJsonArray out;
    // The ten best are taken after sorting, so a low rank is never pushed out by the reading
    // order.
    for (const Trouve &t : trouves.mid(0, 10))
        out.append(t.json);
    return out;
}

// Keeps the student entries of a search answer in their order. Entries of another type are left
// out because rechercheReference builds students only.
QJsonArray elevesTrouves(const QJsonArray &resultats)
{
    QJsonArray out;
    for (const QJsonValue &v : resultats) {
        if (v.toObject().value(u"type"_s).toString() == u"ELEVE"_s)
            out.append(v);
    }
    return out;
}

} // namespace

class SituationsAnneeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db.open(m_dir.filePath(u"ecole.sqlite"_s));
        // Shared with a server later on: it writes beside this connection.
        m_db.execScript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA busy_timeout = 10000;");
        creerSchema(m_db);
        ServerConfig config;
        // A fixed day keeps the seeded school and its arrears independent of the date on which the
        // test runs. The server of the last slot is given the same one.
        config.aujourdhuiFixe = QDate(2026, 12, 15);
        Services services { m_db, config };
        seedDemo(services, harness::kMotDePasse);

        // The demo's school grown with every case a balance can take: part-paid enrolment fees
        // (halved payments), money beyond what is owed (raised payments, kept unallocated), cancelled
        // payments, the optional canteen subscribed by some, subscribed then stopped by others,
        // and a student who left.
        m_db.exec(u"UPDATE paiements SET montant = montant / 2 WHERE rowid % 9 = 0"_s);
        // The row numbers overlap on purpose or not, and the statements add up in this order:
        // payment 99 is first halved, then raised, so 40000 becomes 20000 and then 170000, while
        // payment 63 is halved and then cancelled.
        m_db.exec(u"UPDATE paiements SET montant = montant + 150000 WHERE rowid % 11 = 0"_s);
        m_db.exec(
            u"UPDATE paiements SET statut = 'ANNULE', motif_annulation = 'Erreur' WHERE rowid % 7 = 0"_s);
        // One enrolment in three gets the optional line, active unless its row number is a
        // multiple of 6: rows 3 and 9 are active, 6 and 12 stopped. The id derives from the
        // enrolment alone, so a second optional line in the same year would produce it twice.
        m_db.exec(
            u"INSERT INTO souscriptions_frais(id, etablissement_id, inscription_id, ligne_facturation_id, "
            "actif, date_debut, seq, created_at, updated_at) "
            "SELECT 's-' || i.id, i.etablissement_id, i.id, l.id, (i.rowid % 6) <> 0, '2026-09-01', 0, '', "
            "'' "
            "FROM inscriptions i JOIN lignes_facturation l ON l.annee_id = i.annee_id "
            "WHERE l.obligatoire = 0 AND i.rowid % 3 = 0"_s);
        m_db.exec(u"UPDATE inscriptions SET statut = 'SORTI' WHERE rowid % 37 = 0"_s);
        // The rows above are picked by arithmetic on row numbers, which could match none in a
        // smaller seed. These checks fail at once in that case, instead of letting the comparisons
        // pass without the cases.
        QVERIFY(m_db.count(u"SELECT count(*) FROM paiements WHERE statut = 'ANNULE'"_s) > 0);
        QVERIFY(m_db.count(u"SELECT count(*) FROM souscriptions_frais WHERE actif = 1"_s) > 0);
        QVERIFY(m_db.count(u"SELECT count(*) FROM souscriptions_frais WHERE actif = 0"_s) > 0);

        // Names the lists sort and fold: capitals and accents, two students of the same name, and a
        // student without any enrolment.
        m_etab = m_db.scalar(u"SELECT id FROM etablissements WHERE nom = ?"_s, { harness::kEtab1 }).toString();
        m_annee = m_db.scalar(u"SELECT id FROM annees WHERE etablissement_id = ? AND active = 1"_s, { m_etab })
                      .toString();
        // rang counts from 0 in row order. Renaming does not change that order, so the ranks below
        // stay valid from one call to the next.
        const auto renommer = [&](int rang, const QString &nom, const QString &prenom) {
            m_db.exec(u"UPDATE eleves SET nom = ?, prenom = ? WHERE id = (SELECT id FROM eleves "
                      "WHERE etablissement_id = ? ORDER BY rowid LIMIT 1 OFFSET ?)"_s,
                { nom, prenom, m_etab, rang });
        };
        // This and the next name are equal in lower case, so the given name decides and Awa comes
        // before Zoé. KONATÉ and Konaté, both Awa, are equal on both fields and fall through to
        // the matricule.
        renommer(2, u"Émile"_s, u"Zoé"_s);
        renommer(4, u"émile"_s, u"Awa"_s);
        renommer(6, u"Ebola"_s, u"Kofi"_s);
        renommer(8, u"KONATÉ"_s, u"Awa"_s);
        renommer(9, u"Konaté"_s, u"Awa"_s);
        // Written with a typographic apostrophe, while the search below types a straight one: the
        // two must fold to the same text.
        renommer(11, u"N’Guessan"_s, u"Aïcha"_s);
        m_db.exec(u"INSERT INTO eleves(id, etablissement_id, matricule, nom, prenom, parent_nom, parent_telephone, "
                  "seq, created_at, updated_at) VALUES ('a5a1f1c2-0000-4000-8000-000000000001', ?, 'SANS-1', "
                  "'Sansclasse', 'Ida', 'Parent', '0102030405', 0, '', '')"_s,
            { m_etab });

        // One transaction for the marking and the recomputation, so another connection cannot see
        // the kept rows half rebuilt. The two checks that follow establish the starting point of
        // the later slots.
        Transaction tx(m_db);
        marquerManquants(m_db);
        recalculerTenues(m_db, QDate(2026, 12, 15));
        tx.commit();
        QVERIFY(soldesAJour(m_db));
        QVERIFY(clesElevesAJour(m_db));
    }

    // Every school, the whole year and one class, on days before, inside and after the instalments.
    void sameFiguresAsOneByOne_data()
    {
        // Qt Test runs sameFiguresAsOneByOne once for each row added here; the column name has to
        // be the one used by QFETCH.
        QTest::addColumn<QDate>("jour");
        QTest::newRow("rentrée") << QDate(2026, 9, 1);
        QTest::newRow("décembre") << QDate(2026, 12, 15);
        QTest::newRow("fin d’année") << QDate(2027, 6, 30);
    }
    void sameFiguresAsOneByOne()
    {
        QFETCH(QDate, jour);
        // The first comparison reads arrears kept for another day.
        QVERIFY(!echusAJour(m_db, m_annee, jour) || jour == QDate(2026, 12, 15));
        // Count the cases actually met in the reference figures; the checks at the end of the slot
        // use them.
        int compares = 0, enRetard = 0, tropPercus = 0, partiels = 0;
        Statement annees = m_db.prepare(u"SELECT etablissement_id, id FROM annees"_s);
        while (annees.step()) {
            const QString etab = annees.columnText(0);
            const QString annee = annees.columnText(1);
            const QString uneClasse
                = m_db.scalar(u"SELECT id FROM classes WHERE annee_id = ? LIMIT 1"_s, { annee }).toString();
            // The empty string stands for the whole year, then the same comparisons run on a
            // single class.
            for (const QString &classe : { QString(), uneClasse }) {
                const QList<SituationInscrit> attendu = situationsUneParUne(m_db, etab, annee, jour, classe);
                const QList<SituationInscrit> obtenu = situationsAnnee(m_db, etab, annee, jour, classe);
                // Sizes are compared first because the loop indexes both lists with the same k.
                QCOMPARE(obtenu.size(), attendu.size());
                for (qsizetype k = 0; k < attendu.size(); ++k) {
                    QCOMPARE(empreinte(obtenu.at(k)), empreinte(attendu.at(k)));
                    ++compares;
                    enRetard += attendu.at(k).echu > 0;
                    tropPercus += attendu.at(k).situation.tropPercu > 0;
                    // Something has been paid, yet the enrolment fee is not covered: the part-paid
                    // case made by halving payments.
                    partiels += !attendu.at(k).situation.fraisInscriptionPayes
                        && attendu.at(k).situation.totalPaye > 0;
                }
                // The same function turns both lists into arrears, so a difference here comes from
                // the situations it was given.
                const QList<Retard> retardsAttendus = retardsDe(attendu);
                const QList<Retard> retardsObtenus = retardsDe(obtenu);
                QCOMPARE(retardsObtenus.size(), retardsAttendus.size());
                for (qsizetype k = 0; k < retardsAttendus.size(); ++k)
                    QCOMPARE(empreinte(retardsObtenus.at(k)), empreinte(retardsAttendus.at(k)));

                // The same from the kept balances: the whole list, a page of it, its count and sum;
                // first with the arrears kept for another day (summed from the instalments), then
                // once a write has brought them to this day (read from them).
                qint64 somme = 0;
                for (const Retard &r : retardsAttendus)
                    somme += r.montant;
                // The order cannot be swapped: the second pass brings the stored arrears to this
                // day, after which the state of the first pass is gone.
                for (const bool duJour : { false, true }) {
                    if (duJour) {
                        Transaction tx(m_db);
                        recalculerTenues(m_db, jour);
                        tx.commit();
                        QVERIFY(echusAJour(m_db, annee, jour));
                    }
                    // A limit of -1 is expected to return the whole list.
                    const PageRetards tous = retardsTenus(m_db, etab, annee, jour, classe, -1, 0);
                    QCOMPARE(empreintes(tous.items), empreintes(retardsAttendus));
                    QCOMPARE(tous.total, qint64(retardsAttendus.size()));
                    QCOMPARE(tous.montantTotal, somme);
                    // Limit 3 and offset 2, which mid() takes in the opposite order: positions 2,
                    // 3 and 4 of the full list.
                    QCOMPARE(empreintes(retardsTenus(m_db, etab, annee, jour, classe, 3, 2).items),
                        empreintes(retardsAttendus.mid(2, 3)));
                    // Past the end the page is empty, but the total must still be that of the
                    // whole list, not of the page.
                    const PageRetards auDela = retardsTenus(m_db, etab, annee, jour, classe, 3, 1000);
                    QVERIFY(auDela.items.isEmpty());
                    QCOMPARE(auDela.total, qint64(retardsAttendus.size()));
                }
                // totauxTenus takes no class, so its figures are comparable only with the
                // whole-year list.
                if (classe.isEmpty()) {
                    const TotauxAnnee t = totauxTenus(m_db, etab, annee);
                    qint64 payees = 0, du = 0, reste = 0;
                    for (const SituationInscrit &i : attendu) {
                        payees += i.situation.fraisInscriptionPayes;
                        du += i.situation.totalDu;
                        reste += i.situation.resteAPayer;
                    }
                    QCOMPARE(t.inscrits, qint64(attendu.size()));
                    QCOMPARE(t.inscriptionsPayees, payees);
                    QCOMPARE(t.totalDu, du);
                    QCOMPARE(t.resteAPayer, reste);
                }
            }
        }
        // The school really has the cases above, so that the comparison covers them.
        QVERIFY(compares > 150);
        QVERIFY(tropPercus > 0);
        QVERIFY(partiels > 0);
        // On the first day tested, 1 September, the absence of arrears is accepted; on the two
        // later days some must exist.
        if (jour > QDate(2026, 9, 15))
            QVERIFY(enRetard > 0);
    }

    // The students page, the search, the dashboard and the arrears answered by a server on this
    // school equal the old computation: on the kept rows, after writes made behind the server's back
    // (computed on the fly), and once a write of its own has caught them up.
    void sameAnswersThroughTheServer()
    {
        // Passing arguments replaces the default "--demo", so nothing asks this server to seed: it
        // works on the file prepared by initTestCase, with the same fixed day.
        harness::TestServer serveur({ u"--today"_s, u"2026-12-15"_s }, m_dir.filePath(u"ecole.sqlite"_s));
        QVERIFY(serveur.start());
        // The administrator has to be scoped to the first school by name, since the expected
        // figures are computed for m_etab. The secretary's token is used for the arrears read and
        // the payment at the end.
        const QString admin = serveur.jeton(harness::kAdmin, harness::kEtab1);
        const QString secretaire = serveur.jeton(harness::kSecretaire);
        QVERIFY(!admin.isEmpty() && !secretaire.isEmpty());
        const QDate today(2026, 12, 15);
        const QString uneClasse
            = m_db.scalar(u"SELECT id FROM classes WHERE annee_id = ? ORDER BY nom LIMIT 1"_s, { m_annee }).toString();

        const auto requete = [](std::initializer_list<std::pair<QString, QString>> items) {
            QUrlQuery q;
            // Values are encoded before they enter the query, so a percent sign or an accent
            // reaches the server intact. The same QUrlQuery object is given to the reference,
            // which decodes it.
            for (const auto &[cle, valeur] : items)
                q.addQueryItem(cle, QString::fromUtf8(QUrl::toPercentEncoding(valeur)));
            return q;
        };
        // The lists cover paging, both directories, a class, folded searches and a page past the
        // end. The percent sign and the underscore are wildcards in an SQL LIKE but plain
        // characters for the reference, so the server has to match them literally.
        const QList<QUrlQuery> listes { requete({}), requete({ { u"page_size"_s, u"7"_s } }),
            requete({ { u"page"_s, u"3"_s }, { u"page_size"_s, u"7"_s } }),
            requete({ { u"repertoire"_s, u"actifs"_s }, { u"page_size"_s, u"100"_s } }),
            requete({ { u"repertoire"_s, u"anciens"_s } }),
            requete({ { u"classe_id"_s, uneClasse }, { u"page_size"_s, u"100"_s } }),
            requete({ { u"search"_s, u"EMILE"_s } }), requete({ { u"search"_s, u"n'gue"_s } }),
            requete({ { u"search"_s, u"awa kon"_s }, { u"repertoire"_s, u"actifs"_s } }),
            requete({ { u"search"_s, u"100%_"_s } }), requete({ { u"page"_s, u"999"_s } }) };
        // The last one folds to nothing: no student (the old code failed on it).
        const QStringList recherches { u"kon"_s, u"Konaté awa"_s, u"émile"_s, u"el2"_s, u"sans-1"_s, u"a_%"_s,
            u"ma"_s, u"\u0301\u0301"_s };
        // Qt keeps the keys of an object sorted, so the order of insertion does not matter, and
        // comparing texts makes a failure readable.
        const auto json = [](const QJsonValue &v) {
            return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
        };
        // What the year's enrolments collected over local days, summed from the payments as before.
        const auto encaisseReference = [&](const QDate &premier, const QDate &dernier) {
            // The local days become a half-open range of instants: the start is included, the end
            // excluded, so a payment at midnight belongs to one day only.
            const InstantsUtc instants = instantsDesJours(premier, dernier);
            return m_db.count(u"SELECT COALESCE(SUM(p.montant), 0) FROM paiements p JOIN inscriptions i "
                              "ON i.id = p.inscription_id WHERE p.etablissement_id = ? AND i.annee_id = ? "
                              "AND p.statut = 'VALIDE' AND p.date_paiement >= ? AND p.date_paiement < ?"_s,
                { m_etab, m_annee, instants.debut, instants.fin });
        };
        // `avant` runs before each request (writes behind the server's back, so that each one finds notes).
        std::function<void()> avant = [] { };
        // Captures avant by reference, so assigning another function to it changes what the next
        // call does. The expected values are read from the same file through m_db, and therefore
        // follow the writes made between two calls.
        const auto comparer = [&] {
            for (const QUrlQuery &q : listes) {
                avant();
                const harness::HttpReply r = serveur.get(u"/eleves"_s, admin, q);
                QCOMPARE(r.status, 200);
                QCOMPARE(json(r.obj()), json(listeReference(m_db, m_etab, m_annee, today, q)));
            }
            for (const QString &texte : recherches) {
                avant();
                const harness::HttpReply r = serveur.get(u"/recherche"_s, admin, requete({ { u"q"_s, texte } }));
                QCOMPARE(r.status, 200);
                QCOMPARE(json(elevesTrouves(r.obj().value(u"resultats"_s).toArray())),
                    json(rechercheReference(m_db, m_etab, m_annee, texte)));
            }

            // Computed once for the dashboard, the classes and the arrears: the writes made by
            // avant leave the values unchanged.
            const QList<SituationInscrit> inscrits = situationsUneParUne(m_db, m_etab, m_annee, today, {});
            const QList<Retard> retards = retardsDe(inscrits);
            qint64 payees = 0, du = 0, reste = 0, retard = 0;
            for (const SituationInscrit &i : inscrits) {
                payees += i.situation.fraisInscriptionPayes;
                du += i.situation.totalDu;
                reste += i.situation.resteAPayer;
            }
            QJsonArray top;
            for (const Retard &r : retards) {
                retard += r.montant;
                // The first five in the order given by retardsDe, while the sum covers the whole
                // list.
                if (top.size() < 5)
                    top.append(QJsonObject { { u"eleve_id"_s, r.eleveId }, { u"nom"_s, r.nom },
                        { u"classe"_s, r.classe }, { u"reste"_s, r.montant }, { u"parent_tel"_s, r.parentTel } });
            }
            QVERIFY(!retards.isEmpty());
            // The recovery rate is an integer division that drops the fraction: with 900000 due
            // and 250000 remaining, 65000000 / 900000 gives 72. The week starts on Monday: 15
            // December 2026 is a Tuesday, dayOfWeek() is 2, and adding 1 - 2 days gives the 14th.
            const QJsonObject attendu { { u"nb_inscrits"_s, qint64(inscrits.size()) }, { u"inscriptions_payees"_s, payees },
                { u"inscriptions_dues"_s, qint64(inscrits.size()) - payees }, { u"reste_global"_s, reste },
                { u"taux_recouvrement_pct"_s, (du - reste) * 100 / du },
                { u"nb_eleves_en_retard"_s, qint64(retards.size()) }, { u"montant_retard_total"_s, retard },
                { u"top_retards"_s, top },
                { u"encaisse_annee"_s,
                    m_db.count(u"SELECT COALESCE(SUM(p.montant), 0) FROM paiements p JOIN inscriptions i "
                               "ON i.id = p.inscription_id WHERE p.etablissement_id = ? AND i.annee_id = ? "
                               "AND p.statut = 'VALIDE'"_s,
                        { m_etab, m_annee }) },
                { u"encaisse_jour"_s, encaisseReference(today, today) },
                { u"encaisse_semaine"_s, encaisseReference(today.addDays(1 - today.dayOfWeek()), today) },
                { u"encaisse_mois"_s, encaisseReference(QDate(today.year(), today.month(), 1), today) } };
            // Payments on several days of the week and the month, so that the sums cover more than one.
            QVERIFY(attendu.value(u"encaisse_jour"_s).toInteger() > 0);
            // Strictly greater: it takes a valid payment on Monday the 14th, and for the month
            // another between the 1st and the 13th. Otherwise a sum over the wrong period could go
            // unnoticed.
            QVERIFY(attendu.value(u"encaisse_semaine"_s).toInteger() > attendu.value(u"encaisse_jour"_s).toInteger());
            QVERIFY(attendu.value(u"encaisse_mois"_s).toInteger() > attendu.value(u"encaisse_semaine"_s).toInteger());
            avant();
            const QJsonObject synthese = serveur.get(u"/dashboard/synthese"_s, admin).obj();
            QJsonObject obtenu;
            // Only the expected keys are copied, so other fields of the answer are ignored. A
            // missing one is undefined, and inserting an undefined value leaves the key out, which
            // makes the comparison fail.
            for (auto it = attendu.begin(); it != attendu.end(); ++it)
                obtenu.insert(it.key(), synthese.value(it.key()));
            QCOMPARE(json(obtenu), json(attendu));

            // Each class's late students and balance still due.
            avant();
            const harness::HttpReply classes = serveur.get(u"/classes"_s, admin);
            QCOMPARE(classes.status, 200);
            QVERIFY(!classes.arr().isEmpty());
            for (const QJsonValue &v : classes.arr()) {
                const QJsonObject c = v.toObject();
                // Sums the reference balances of the class; one without enrolled students must
                // answer 0 for both.
                qint64 enRetard = 0, aRecouvrer = 0;
                for (const SituationInscrit &i : inscrits) {
                    if (i.classeId == c.value(u"id"_s).toString()) {
                        enRetard += i.situation.enRetard;
                        aRecouvrer += i.situation.resteAPayer;
                    }
                }
                QCOMPARE(c.value(u"nb_eleves_en_retard"_s).toInteger(), enRetard);
                QCOMPARE(c.value(u"reste_a_recouvrer"_s).toInteger(), aRecouvrer);
            }

            // With six rows a page, these start at positions 0, 6 and 234. When the list is
            // shorter than that, the last one must give no items but the full total.
            for (const int page : { 1, 2, 40 }) {
                avant();
                const harness::HttpReply r = serveur.get(u"/retards"_s, admin,
                    requete({ { u"page"_s, QString::number(page) }, { u"page_size"_s, u"6"_s } }));
                QCOMPARE(r.status, 200);
                QJsonArray items;
                for (const Retard &x : retards.mid((page - 1) * 6, 6))
                    items.append(QJsonObject { { u"eleve_id"_s, x.eleveId }, { u"inscription_id"_s, x.inscriptionId },
                        { u"nom"_s, x.nom }, { u"classe"_s, x.classe }, { u"reste"_s, x.montant },
                        { u"parent_nom"_s, x.parentNom }, { u"parent_tel"_s, x.parentTel },
                        { u"matricule"_s,
                            x.matricule.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(x.matricule) } });
                QCOMPARE(json(r.obj()),
                    json(QJsonObject { { u"items"_s, items }, { u"total"_s, qint64(retards.size()) }, { u"page"_s, page },
                        { u"page_size"_s, 6 } }));
            }
        };

        comparer();
        // A failed QCOMPARE inside the lambda returns from the lambda only. Without this check the
        // slot would go on to modify the school and report errors that merely follow from the
        // first.
        if (QTest::currentTestFailed())
            return;

        // Behind the server's back: a payment cancelled, another one of this month cancelled, two
        // inserted (today and earlier this week), one moved to another day, an instalment raised (the
        // whole year is recomputed), a student renamed, another one added.
        m_db.exec(u"UPDATE paiements SET statut = 'ANNULE', motif_annulation = 'Erreur' WHERE id = (SELECT p.id "
                  "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id WHERE i.annee_id = ? "
                  "AND p.statut = 'VALIDE' ORDER BY p.montant DESC LIMIT 1)"_s,
            { m_annee });
        // Takes the earliest instalment of a compulsory line, which changes the amount due for
        // many students at once and not just for one.
        m_db.exec(u"UPDATE echeances SET montant = montant + 25000 WHERE id = (SELECT e.id FROM echeances e "
                  "JOIN lignes_facturation l ON l.id = e.ligne_facturation_id WHERE l.annee_id = ? "
                  "AND l.obligatoire = 1 ORDER BY e.date_limite LIMIT 1)"_s,
            { m_annee });
        // The fourth student from the end in row order. The new name moves the student towards the
        // start of the list, which shifts the rows of the pages after it.
        m_db.exec(u"UPDATE eleves SET nom = 'Aaron' WHERE id = (SELECT id FROM eleves WHERE etablissement_id = ? "
                  "ORDER BY rowid DESC LIMIT 1 OFFSET 3)"_s,
            { m_etab });
        m_db.exec(u"INSERT INTO eleves(id, etablissement_id, matricule, nom, prenom, parent_nom, parent_telephone, "
                  "seq, created_at, updated_at) VALUES ('a5a1f1c2-0000-4000-8000-000000000002', ?, 'SANS-2', "
                  "'Konaté', 'Binta', 'Parent', '0102030405', 0, '', '')"_s,
            { m_etab });
        // From the first of the month up to the end of today; the earliest valid payment in that
        // range is the one cancelled.
        const InstantsUtc ceMois = instantsDesJours(QDate(2026, 12, 1), today);
        m_db.exec(u"UPDATE paiements SET statut = 'ANNULE', motif_annulation = 'Erreur' WHERE id = (SELECT p.id "
                  "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id WHERE i.annee_id = ? "
                  "AND p.statut = 'VALIDE' AND p.date_paiement >= ? AND p.date_paiement < ? "
                  "ORDER BY p.date_paiement LIMIT 1)"_s,
            { m_annee, ceMois.debut, ceMois.fin });
        const QString unInscrit = m_db.scalar(u"SELECT id FROM inscriptions WHERE annee_id = ? AND statut = "
                                              "'INSCRIT' ORDER BY rowid LIMIT 1"_s,
                                          { m_annee })
                                      .toString();
        // numero completes both the id and the receipt number, so each call needs a different one.
        // The time is given in local time and stored in UTC, the form in which the ranges are
        // compared.
        const auto inserer = [&](const QString &numero, const QDateTime &quand) {
            m_db.exec(u"INSERT INTO paiements(id, etablissement_id, inscription_id, numero_recu, montant, mode, "
                      "date_paiement, statut, seq, created_at, updated_at) VALUES (?, ?, ?, ?, 7000, 'ESPECES', "
                      "?, 'VALIDE', 0, '', '')"_s,
                { QString(u"b0b0b0b0-0000-4000-8000-"_s + numero), m_etab, unInscrit, QString(u"SQL-"_s + numero),
                    quand.toUTC().toString(Qt::ISODateWithMs) });
        };
        inserer(u"000000000001"_s, QDateTime(today, QTime(10, 0)));
        // Half past eleven at night, local time, tests the edge of the day: the payment belongs to
        // the 14th, whatever date its UTC form shows.
        inserer(u"000000000002"_s, QDateTime(today.addDays(-1), QTime(23, 30)));
        // Moves the latest payment dated before today to 08:00 today. It leaves one day's sum and
        // joins another, while the total of the year does not change.
        m_db.exec(u"UPDATE paiements SET date_paiement = ? WHERE id = (SELECT p.id FROM paiements p JOIN "
                  "inscriptions i ON i.id = p.inscription_id WHERE i.annee_id = ? AND p.statut = 'VALIDE' "
                  "AND p.date_paiement < ? ORDER BY p.date_paiement DESC LIMIT 1)"_s,
            { QDateTime(today, QTime(8, 0)).toUTC().toString(Qt::ISODateWithMs), m_annee,
                instantsDesJours(today, today).debut });
        // The three kinds of kept rows must be out of date at this point, or the next comparison
        // would only repeat the first one.
        QVERIFY(!soldesAJour(m_db));
        QVERIFY(!clesElevesAJour(m_db));
        QVERIFY(!encaissementsAJour(m_db));
        // Each request finds notes (a payment's and a student's row touched without a change): each
        // one computes its answer the slow way, while the writer catches up beside it.
        const QString unPaiement = m_db.scalar(u"SELECT id FROM paiements WHERE etablissement_id = ? "
                                               "ORDER BY date_paiement DESC LIMIT 1"_s,
                                           { m_etab })
                                       .toString();
        const QString unEleve
            = m_db.scalar(u"SELECT id FROM eleves WHERE etablissement_id = ? LIMIT 1"_s, { m_etab }).toString();
        // SQLite carries out an UPDATE even when the value stays the same, so the rows are noted
        // again while the expected figures do not move. It runs before each request because the
        // server may have caught up since the previous one.
        avant = [&] {
            m_db.exec(u"UPDATE paiements SET statut = statut WHERE id = ?"_s, { unPaiement });
            m_db.exec(u"UPDATE eleves SET nom = nom WHERE id = ?"_s, { unEleve });
        };
        comparer();
        if (QTest::currentTestFailed())
            return;

        // One read that finds notes is enough: the writer catches up, and the reads after it use the
        // kept rows again, without a write of the server's own.
        avant = [] { };
        m_db.exec(u"UPDATE paiements SET statut = statut WHERE id = ?"_s, { unPaiement });
        // Confirms that the single touch was noted; otherwise the wait below could succeed without
        // the server having done anything.
        QVERIFY(!encaissementsAJour(m_db));
        QCOMPARE(serveur.get(u"/dashboard/synthese"_s, admin).status, 200);
        // Polled for up to 20 s: the catching up happens in the server process and may end after
        // the answer has been received.
        QTRY_VERIFY_WITH_TIMEOUT(tenuesAJour(m_db), 20000);
        comparer();
        if (QTest::currentTestFailed())
            return;

        // Noted again: a payment through the server catches everything up in its transaction.
        m_db.exec(u"UPDATE eleves SET nom = nom WHERE id = ?"_s, { unEleve });
        m_db.exec(u"UPDATE paiements SET statut = statut WHERE id = ?"_s, { unPaiement });
        // The first late student: a balance with arrears, so the payment changes figures that the
        // comparison reads.
        const QString enRetard = serveur.get(u"/retards"_s, secretaire)
                                     .obj()
                                     .value(u"items"_s)
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(u"inscription_id"_s)
                                     .toString();
        const harness::HttpReply paye = serveur.post(u"/paiements"_s,
            QJsonObject { { u"inscription_id"_s, enRetard }, { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s } },
            secretaire);
        QCOMPARE(paye.status, 201);
        // Checked directly after the 201, without the polling used above: the rows have to be up
        // to date by the time the payment is answered.
        QVERIFY(tenuesAJour(m_db));
        comparer();
    }

private:
    // Declared before m_db, so the connection is closed before the folder is deleted. The server
    // of the last slot is a local variable there and has stopped by then.
    QTemporaryDir m_dir;
    Database m_db;
    // Ids of the school and its active year, set in initTestCase once the names are known; the
    // last slot limits its requests and its writes to them.
    QString m_etab, m_annee;
};

QTEST_GUILESS_MAIN(SituationsAnneeTest)
#include "situations_annee_test.moc"
