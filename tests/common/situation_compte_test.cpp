/*
 * Checks how a class's fee lines and instalments, combined with a pupil's payments, become an
 * account situation: what is owed, paid, left, overpaid and late. The tests start from one school
 * built by ecole() and change only what they need, so the expected sums can all be traced back to
 * its instalments. The table-driven test compares whole situations, and the others look at
 * instalment states, targeted allocation, date order and a missing registration fee. Dates are
 * passed in, so results do not depend on the day of the run.
 */
#include "common/situation_compte.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace situation_compte;

namespace {

// rang is the line's place in the charging order, lowest first. Lines are for year a1 unless the
// caller changes it, and parClasse sets the scope and the per-class flag together so that they
// agree.
Ligne ligne(const QString &id, const QString &type, bool obligatoire, std::optional<qint64> rang,
    bool parClasse = true)
{
    Ligne l;
    l.id = id;
    l.libelle = u"Ligne "_s + id;
    l.type = type;
    l.anneeId = u"a1"_s;
    l.portee = parClasse ? u"CLASSES"_s : u"ETABLISSEMENT"_s;
    l.differencieParClasse = parClasse;
    l.obligatoire = obligatoire;
    l.ordreImputation = rang;
    return l;
}

// One class's school: a registration fee of 50 000, two tuition instalments, an optional canteen
// for the whole school, an archived line, and instalments that are not this class's.
Entrees ecole()
{
    Entrees in;
    in.classeId = u"c1"_s;
    in.anneeId = u"a1"_s;
    Ligne archivee = ligne(u"ancienne"_s, u"AUTRE"_s, true, 4);
    archivee.actif = false;
    // Rank 0 would put this line ahead of the registration fee, so a missing filter on the year
    // would show up at once in the expected order.
    Ligne autreAnnee = ligne(u"passee"_s, u"SCOLARITE"_s, true, 0);
    autreAnnee.anneeId = u"a0"_s;
    for (const Ligne &l : { ligne(u"ins"_s, u"INSCRIPTION"_s, true, 1), ligne(u"scol"_s, u"SCOLARITE"_s, true, 2),
             ligne(u"cantine"_s, u"AUTRE"_s, false, 3, false), archivee, autreAnnee })
        in.lignes.insert(l.id, l);
    // Listed out of order, so the expected order cannot come from the input. For c1 in a1 the base
    // debt is 50 000 + 100 000 + 100 000 = 250 000: k1 needs a subscription, "autre" is for c2,
    // "old" hangs on the archived line, p1 on last year's, and "orpheline" on a line that does not
    // exist.
    in.echeances = {
        { u"s2"_s, u"scol"_s, u"c1"_s, 2, u"Tranche 2"_s, 100000, u"2027-01-15"_s },
        { u"k1"_s, u"cantine"_s, QString(), 1, u"Cantine"_s, 30000, u"2026-11-15"_s },
        { u"s1"_s, u"scol"_s, u"c1"_s, 1, u"Tranche 1"_s, 100000, u"2026-10-15"_s },
        { u"ins1"_s, u"ins"_s, u"c1"_s, 1, u"Inscription"_s, 50000, u"2026-09-15"_s },
        { u"autre"_s, u"scol"_s, u"c2"_s, 1, u"Tranche 1"_s, 90000, u"2026-10-15"_s },
        { u"old"_s, u"ancienne"_s, u"c1"_s, 1, u"Ancienne"_s, 10000, u"2026-09-01"_s },
        { u"p1"_s, u"passee"_s, u"c1"_s, 1, u"Passée"_s, 70000, u"2025-10-01"_s },
        { u"orpheline"_s, u"inconnue"_s, u"c1"_s, 1, u"Sans ligne"_s, 5000, u"2026-10-01"_s },
    };
    return in;
}

// A payment with no target line and no recorded allocation, which situation() must spread itself.
// The closing flag is true in the rows that also supply allocations for the payment.
Paiement enAttente(const QString &id, qint64 montant, bool valide = true)
{
    return Paiement { id, montant, valide, QString(), false };
}

// One row of the table: the inputs added to ecole(), then the expected result. The default day, 1
// October 2026, falls after the registration's due date (15 September) and before the first
// tuition instalment's (15 October).
struct Cas {
    QDate aujourdhui { 2026, 10, 1 };
    QList<Paiement> paiements;
    QList<Imputation> imputations;
    QSet<QString> souscrites;
    qint64 du = 0, paye = 0, reste = 0, trop = 0;
    bool inscriptionPayee = false;
    bool retard = false;
    QStringList echeances; // ids in allocation order
    QList<qint64> parts; // paid part of each
};

} // namespace

// The macro specialises a template, so it must stand at global scope, outside the anonymous
// namespace, and before Cas is used as a column.
Q_DECLARE_METATYPE(Cas)

class SituationCompteTest : public QObject {
    Q_OBJECT

private slots:
    void situations_data()
    {
        QTest::addColumn<Cas>("cas");
        const QStringList base { u"ins1"_s, u"s1"_s, u"s2"_s };

        Cas c;
        c.paiements = { enAttente(u"p"_s, 1000) };
        c.du = 250000, c.paye = 1000, c.reste = 249000;
        c.retard = true; // the registration instalment is past due and not paid off
        c.echeances = base, c.parts = { 1000, 0, 0 };
        QTest::newRow("1 000 of a 50 000 registration: registration still due") << c;

        c = Cas {};
        c.du = 250000, c.reste = 250000, c.retard = true;
        c.echeances = base, c.parts = { 0, 0, 0 };
        QTest::newRow("optional line not subscribed: not owed") << c;

        // Changes the previous row instead of starting afresh: no payment and the late flag carry
        // over. The debt grows by the canteen's 30 000, and k1 comes last because its line has
        // rank 3, although it falls due before s2.
        c.souscrites = { u"cantine"_s };
        c.du = 280000, c.reste = 280000;
        c.echeances = { u"ins1"_s, u"s1"_s, u"s2"_s, u"k1"_s }, c.parts = { 0, 0, 0, 0 };
        QTest::newRow("optional line subscribed: owed, in its line's charging order") << c;

        c = Cas {};
        c.paiements = { enAttente(u"p"_s, 200000), enAttente(u"q"_s, 100000) };
        // 200 000 + 100 000 paid against 250 000 owed: every instalment is filled, nothing is left
        // to pay and 50 000 is over.
        c.du = 250000, c.paye = 300000, c.trop = 50000, c.inscriptionPayee = true;
        c.echeances = base, c.parts = { 50000, 100000, 100000 };
        QTest::newRow("overpayment") << c;

        c = Cas {};
        c.paiements = { enAttente(u"p"_s, 60000), Paiement { u"x"_s, 100000, false, QString(), true },
            enAttente(u"y"_s, 40000, false) };
        // The allocation recorded for the cancelled x must be ignored too. If it counted, s1 would
        // show 100 000 instead of the 10 000 left from p once the registration has taken its 50
        // 000.
        c.imputations = { { u"x"_s, u"s1"_s, 100000 } };
        c.du = 250000, c.paye = 60000, c.reste = 190000, c.inscriptionPayee = true;
        c.echeances = base, c.parts = { 50000, 10000, 0 };
        QTest::newRow("cancelled payments count for nothing") << c;

        c = Cas {};
        c.aujourdhui = QDate(2026, 10, 20);
        c.paiements = { enAttente(u"p"_s, 100000) };
        // 100 000 pays the registration and half of s1, which fell due five days earlier. The
        // registration being paid does not prevent the account from being late.
        c.du = 250000, c.paye = 100000, c.reste = 150000, c.inscriptionPayee = true, c.retard = true;
        c.echeances = base, c.parts = { 50000, 50000, 0 };
        QTest::newRow("instalment past due and not paid off: late") << c;

        // Keeps the day, debt and order of the row above; only the payment differs. 150 000 covers
        // both past due instalments exactly, and s2, still unpaid, is not due until January.
        c.paiements = { enAttente(u"p"_s, 150000) };
        c.paye = 150000, c.reste = 100000, c.retard = false;
        c.parts = { 50000, 100000, 0 };
        QTest::newRow("past due instalment paid off: not late") << c;

        // The server's recorded allocations stand (a payment targeted at tuition), and a later
        // payment not yet allocated fills what is still open in order.
        c = Cas {};
        c.paiements = { Paiement { u"t"_s, 40000, true, u"scol"_s, true }, enAttente(u"p"_s, 60000) };
        c.imputations = { { u"t"_s, u"s2"_s, 40000 } };
        c.du = 250000, c.paye = 100000, c.reste = 150000, c.inscriptionPayee = true;
        // t's 40 000 stays on s2 although earlier instalments are open. p's 60 000 then fills ins1
        // with 50 000 and leaves 10 000 for s1.
        c.echeances = base, c.parts = { 50000, 10000, 40000 };
        QTest::newRow("recorded allocations kept, unallocated payment spread after them") << c;

        // An archived line stays owed where it was paid.
        c = Cas {};
        c.paiements = { Paiement { u"v"_s, 10000, true, QString(), true } };
        c.imputations = { { u"v"_s, u"old"_s, 10000 } };
        // The paid 10 000 brings "old" back into the debt: 250 000 + 10 000 = 260 000. It does not
        // reduce the registration, which is past due, hence late.
        c.du = 260000, c.paye = 10000, c.reste = 250000, c.retard = true;
        c.echeances = { u"ins1"_s, u"s1"_s, u"s2"_s, u"old"_s }, c.parts = { 0, 0, 0, 10000 };
        QTest::newRow("archived line with a paid part stays owed") << c;
    }

    void situations()
    {
        QFETCH(Cas, cas);
        Entrees in = ecole();
        in.paiements = cas.paiements;
        in.imputations = cas.imputations;
        in.lignesSouscrites = cas.souscrites;
        const Situation s = situation(in, cas.aujourdhui);

        QStringList ids;
        QList<qint64> parts;
        for (const EcheanceDue &e : s.echeances) {
            ids << e.id;
            parts << e.paye;
        }
        // Order and parts come before the totals, so a failure shows first which instalment went
        // wrong.
        QCOMPARE(ids, cas.echeances);
        QCOMPARE(parts, cas.parts);
        QCOMPARE(s.totalDu, cas.du);
        QCOMPARE(s.totalPaye, cas.paye);
        QCOMPARE(s.resteAPayer, cas.reste);
        QCOMPARE(s.tropPercu, cas.trop);
        QCOMPARE(s.fraisInscriptionPayes, cas.inscriptionPayee);
        QCOMPARE(s.enRetard, cas.retard);
    }

    void etatsEtLignes()
    {
        Entrees in = ecole();
        in.paiements = { enAttente(u"p"_s, 100000) };
        const Situation s = situation(in, QDate(2026, 10, 20));
        // The 100 000 fills ins1 and half of s1. On 20 October both are past due, but being paid
        // off wins over the date, so ins1 is Soldee and s1 Echue; s2 is still to come.
        QCOMPARE(s.echeances.at(0).etat(QDate(2026, 10, 20)), Etat::Soldee);
        QCOMPARE(s.echeances.at(1).etat(QDate(2026, 10, 20)), Etat::Echue);
        QCOMPARE(s.echeances.at(2).etat(QDate(2026, 10, 20)), Etat::AVenir);
        QCOMPARE(etatWire(Etat::Echue), u"ECHUE"_s);

        const QList<LigneSituation> lignes = s.lignes();
        // Instalments are grouped by line, so s1 and s2 merge into "scol": 200 000 owed, 50 000
        // paid. The canteen, not subscribed, gives no line.
        QCOMPARE(lignes.size(), 2);
        QCOMPARE(lignes.at(1).id, u"scol"_s);
        QCOMPARE(lignes.at(1).du, qint64(200000));
        QCOMPARE(lignes.at(1).paye, qint64(50000));
        QCOMPARE(lignes.at(1).reste(), qint64(150000));
    }

    void allocationTargetsTheChosenLineFirst()
    {
        Entrees in = ecole();
        const QList<EcheanceDue> dues = echeancesDues(in);
        QList<QPair<QString, qint64>> parts;
        for (const Part &p : allouer(dues, 230000, u"scol"_s))
            parts.append({ dues.at(p.echeance).id, p.montant });
        // The target line is served first, in its own order, and takes 200 000. The remaining 30
        // 000 goes back to the usual order, which starts with ins1. Part refers to its instalment
        // by index in dues.
        const QList<QPair<QString, qint64>> attendu { { u"s1"_s, 100000 }, { u"s2"_s, 100000 },
            { u"ins1"_s, 30000 } };
        QCOMPARE(parts, attendu);
        QVERIFY(allouer(dues, 0).isEmpty());
    }

    // Allocation charges the lines in their order; the schedule reads by date, then order.
    void scheduleIsInDueDateOrder()
    {
        Entrees in = ecole();
        in.lignesSouscrites = { u"cantine"_s };
        const Ligne uniforme = ligne(u"uni"_s, u"AUTRE"_s, true, 9);
        in.lignes.insert(uniforme.id, uniforme);
        in.echeances.append({ u"u2"_s, u"uni"_s, u"c1"_s, 2, u"Uniforme 2"_s, 5000, u"2026-10-15"_s });
        // u2 is appended before u1, so only their number within the line can put u1 first. Both
        // fall due on the same day as s1.
        in.echeances.append({ u"u1"_s, u"uni"_s, u"c1"_s, 1, u"Uniforme 1"_s, 5000, u"2026-10-15"_s });
        const Situation s = situation(in, QDate(2026, 10, 1));
        QStringList allocation, calendrier;
        for (const EcheanceDue &e : s.echeances)
            allocation << e.id;
        for (const EcheanceDue &e : echeancier(s))
            calendrier << e.id;
        QCOMPARE(allocation, (QStringList { u"ins1"_s, u"s1"_s, u"s2"_s, u"k1"_s, u"u1"_s, u"u2"_s }));
        // Same day and order (s1, u1): allocation order stands.
        QCOMPARE(calendrier, (QStringList { u"ins1"_s, u"s1"_s, u"u1"_s, u"u2"_s, u"k1"_s, u"s2"_s }));
    }

    void withoutRegistrationFeeNothingIsDueForIt()
    {
        Entrees in = ecole();
        in.lignes.remove(u"ins"_s);
        // ins1 stays in the instalments but its line is gone, so no registration fee is owed and
        // the flag must read true, even with no payment at all.
        QVERIFY(situation(in, QDate(2026, 10, 1)).fraisInscriptionPayes);
    }
};

QTEST_GUILESS_MAIN(SituationCompteTest)
#include "situation_compte_test.moc"
