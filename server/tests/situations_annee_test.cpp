#include "common/database.h"
#include "dashboard/retards.h"
#include "demo/demo_seed.h"
#include "http/context.h"
#include "paiements/situation.h"
#include "store/schema.h"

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
    QList<SituationInscrit> out;
    Statement st = db.prepare(
        u"SELECT i.id, el.id, el.prenom || ' ' || el.nom, el.matricule, c.id, c.nom, el.parent_nom, "
        "el.parent_telephone FROM inscriptions i JOIN eleves el ON el.id = i.eleve_id "
        "JOIN classes c ON c.id = i.classe_id "
        "WHERE i.etablissement_id = ?1 AND i.annee_id = ?2 AND i.statut = 'INSCRIT' "
        "AND (?3 IS NULL OR i.classe_id = ?3)"_s);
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
        qint64 nonImpute = i.situation.totalPaye;
        for (const EcheanceDue &e : std::as_const(i.situation.echeances)) {
            if (e.etat(aujourdhui) == situation_compte::Etat::Echue)
                echu += e.reste();
            nonImpute -= e.paye;
        }
        i.echu = qMax<qint64>(0, echu - qMax<qint64>(0, nonImpute));
    }
    return out;
}

// Everything a figure of the dashboard, the arrears or the list is made of, as one comparable text.
QString empreinte(const SituationInscrit &i)
{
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
    for (const EcheanceDue &e : s.echeances)
        t += u" [%1 %2/%3 %4]"_s.arg(e.id).arg(e.paye).arg(e.montant).arg(e.dateLimite);
    for (const situation_compte::LigneSituation &l : s.lignes())
        t += u" {%1 %2/%3}"_s.arg(l.id).arg(l.paye).arg(l.du);
    return t;
}

QString empreinte(const Retard &r)
{
    return u"%1 %2 %3"_s.arg(r.inscriptionId, r.nom).arg(r.montant);
}

} // namespace

class SituationsAnneeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db.open(m_dir.filePath(u"ecole.sqlite"_s));
        m_db.execScript("PRAGMA foreign_keys = ON;");
        creerSchema(m_db);
        ServerConfig config;
        config.aujourdhuiFixe = QDate(2026, 12, 15);
        Services services { m_db, config };
        seedDemo(services, u"essai-Demo-2026!"_s);

        // The demo's school grown with every case a balance can take: part-paid enrolment fees
        // (halved payments), money beyond what is owed (raised payments, kept unallocated), cancelled
        // payments, the optional canteen subscribed by some, subscribed then stopped by others,
        // and a student who left.
        m_db.exec(u"UPDATE paiements SET montant = montant / 2 WHERE rowid % 9 = 0"_s);
        m_db.exec(u"UPDATE paiements SET montant = montant + 150000 WHERE rowid % 11 = 0"_s);
        m_db.exec(
            u"UPDATE paiements SET statut = 'ANNULE', motif_annulation = 'Erreur' WHERE rowid % 7 = 0"_s);
        m_db.exec(
            u"INSERT INTO souscriptions_frais(id, etablissement_id, inscription_id, ligne_facturation_id, "
            "actif, date_debut, seq, created_at, updated_at) "
            "SELECT 's-' || i.id, i.etablissement_id, i.id, l.id, (i.rowid % 6) <> 0, '2026-09-01', 0, '', "
            "'' "
            "FROM inscriptions i JOIN lignes_facturation l ON l.annee_id = i.annee_id "
            "WHERE l.obligatoire = 0 AND i.rowid % 3 = 0"_s);
        m_db.exec(u"UPDATE inscriptions SET statut = 'SORTI' WHERE rowid % 37 = 0"_s);
        QVERIFY(m_db.count(u"SELECT count(*) FROM paiements WHERE statut = 'ANNULE'"_s) > 0);
        QVERIFY(m_db.count(u"SELECT count(*) FROM souscriptions_frais WHERE actif = 1"_s) > 0);
        QVERIFY(m_db.count(u"SELECT count(*) FROM souscriptions_frais WHERE actif = 0"_s) > 0);
    }

    // Every school, the whole year and one class, on days before, inside and after the instalments.
    void sameFiguresAsOneByOne_data()
    {
        QTest::addColumn<QDate>("jour");
        QTest::newRow("rentrée") << QDate(2026, 9, 1);
        QTest::newRow("décembre") << QDate(2026, 12, 15);
        QTest::newRow("fin d’année") << QDate(2027, 6, 30);
    }
    void sameFiguresAsOneByOne()
    {
        QFETCH(QDate, jour);
        int compares = 0, enRetard = 0, tropPercus = 0, partiels = 0;
        Statement annees = m_db.prepare(u"SELECT etablissement_id, id FROM annees"_s);
        while (annees.step()) {
            const QString etab = annees.columnText(0);
            const QString annee = annees.columnText(1);
            const QString uneClasse
                = m_db.scalar(u"SELECT id FROM classes WHERE annee_id = ? LIMIT 1"_s, { annee }).toString();
            for (const QString &classe : { QString(), uneClasse }) {
                const QList<SituationInscrit> attendu = situationsUneParUne(m_db, etab, annee, jour, classe);
                const QList<SituationInscrit> obtenu = situationsAnnee(m_db, etab, annee, jour, classe);
                QCOMPARE(obtenu.size(), attendu.size());
                for (qsizetype k = 0; k < attendu.size(); ++k) {
                    QCOMPARE(empreinte(obtenu.at(k)), empreinte(attendu.at(k)));
                    ++compares;
                    enRetard += attendu.at(k).echu > 0;
                    tropPercus += attendu.at(k).situation.tropPercu > 0;
                    partiels += !attendu.at(k).situation.fraisInscriptionPayes
                        && attendu.at(k).situation.totalPaye > 0;
                }
                const QList<Retard> retardsAttendus = retardsDe(attendu);
                const QList<Retard> retardsObtenus = retardsDe(obtenu);
                QCOMPARE(retardsObtenus.size(), retardsAttendus.size());
                for (qsizetype k = 0; k < retardsAttendus.size(); ++k)
                    QCOMPARE(empreinte(retardsObtenus.at(k)), empreinte(retardsAttendus.at(k)));
            }
        }
        // The school really has the cases above, so that the comparison covers them.
        QVERIFY(compares > 150);
        QVERIFY(tropPercus > 0);
        QVERIFY(partiels > 0);
        if (jour > QDate(2026, 9, 15))
            QVERIFY(enRetard > 0);
    }

private:
    QTemporaryDir m_dir;
    Database m_db;
};

QTEST_GUILESS_MAIN(SituationsAnneeTest)
#include "situations_annee_test.moc"
