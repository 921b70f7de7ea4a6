/*
 * Checks the rules behind a class's fee schedule: splitting the tuition into instalments,
 * generating due dates for each mode, reading typed amounts and validating before saving. Most
 * tests are tables, where a _data slot lists inputs with exact expected results and the matching
 * slot calls the static rule and compares. Dates are always passed in as "today", so results do
 * not depend on the day of the run. A few rules of the classes screen are checked as well.
 */
#include "features/auth/domain/droits.h"
#include "features/classes/application/controleur_classes.h"
#include "features/classes/domain/bareme_regles.h"

#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

// Lets the enum travel as a column of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ModeDecoupage)

namespace {

// Builds a period with the position 9, which no list here is long enough to reach. A result
// numbered 1, 2, 3 therefore proves that the rules renumber, and a 9 that the period was left
// alone.
PeriodeDraft p(TypeFrais type, const QString &libelle, qint64 montant, QDate date = QDate(2026, 10, 5))
{
    return { .ordre = 9, .type = type, .libelle = libelle, .montant = montant, .dateLimite = date };
}

// Adds up the tuition periods only; registration and other fees are skipped because the tuition
// must match on its own.
qint64 sommeScolarite(const QList<PeriodeDraft> &periodes)
{
    qint64 s = 0;
    for (const PeriodeDraft &x : periodes)
        s += x.type == TypeFrais::scolarite ? x.montant : 0;
    return s;
}

} // namespace

class BaremeReglesTest : public QObject {
    Q_OBJECT

private slots:
    void repartition_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::newRow("three, remainder 1") << qint64(100000) << 3 << QList<qint64> { 33334, 33333, 33333 };
        // The remainder is handed out one unit at a time from the first part on: 100001 = 3 x
        // 33333 + 2, so the first two parts get 33334.
        QTest::newRow("three, remainder 2") << qint64(100001) << 3 << QList<qint64> { 33334, 33334, 33333 };
        QTest::newRow("three, even") << qint64(150000) << 3 << QList<qint64> { 50000, 50000, 50000 };
        QTest::newRow("nine, remainder 1") << qint64(
            100000) << 9 << QList<qint64> { 11112, 11111, 11111, 11111, 11111, 11111, 11111, 11111, 11111 };
        QTest::newRow("nine, small") << qint64(100) << 9
                                     << QList<qint64> { 12, 11, 11, 11, 11, 11, 11, 11, 11 };
        // 179999 = 9 x 19999 + 8, so eight parts are raised and only the last keeps the base
        // amount.
        QTest::newRow("nine, remainder 8") << qint64(
            179999) << 9 << QList<qint64> { 20000, 20000, 20000, 20000, 20000, 20000, 20000, 20000, 19999 };
        // With a base of 0 the last part gets nothing, yet the list still has the requested
        // length.
        QTest::newRow("fewer units than parts") << qint64(2) << 3 << QList<qint64> { 1, 1, 0 };
        QTest::newRow("one part") << qint64(180000) << 1 << QList<qint64> { 180000 };
    }

    void repartition()
    {
        QFETCH(qint64, total);
        QFETCH(int, n);
        QFETCH(QList<qint64>, parts);
        const QList<qint64> r = BaremeRegles::repartir(total, n);
        QCOMPARE(r, parts);
        // Whatever the rounding, the parts must add up to the total again. This also catches a row
        // of expected values that was typed wrongly.
        QCOMPARE(std::accumulate(r.cbegin(), r.cend(), qint64(0)), total);
    }

    // Each mode on a few days of the year: labels, amounts adding up to the tuition, due dates.
    void generation_data()
    {
        QTest::addColumn<ModeDecoupage>("mode");
        QTest::addColumn<QDate>("aujourdhui");
        QTest::addColumn<qint64>("scolarite");
        QTest::addColumn<QStringList>("libelles");
        QTest::addColumn<QList<qint64>>("montants");
        QTest::addColumn<QList<QDate>>("dates");

        // The registration is due 15 days after today. The single tuition payment is due on day 30
        // of the following month, and days beyond the month's end are carried over: 30 February
        // 2027 becomes 2 March.
        QTest::newRow("once, from January: 30 February runs on into March")
            << ModeDecoupage::uneFois << QDate(2027, 1, 10) << qint64(180000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité annuelle"_s }
            << QList<qint64> { 25000, 180000 } << QList<QDate> { QDate(2027, 1, 25), QDate(2027, 3, 2) };
        // With 29 days in February 2028 the overflow is one day only, hence 1 March.
        QTest::newRow("once, leap year")
            << ModeDecoupage::uneFois << QDate(2028, 1, 31) << qint64(180000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité annuelle"_s }
            << QList<qint64> { 25000, 180000 } << QList<QDate> { QDate(2028, 2, 15), QDate(2028, 3, 1) };
        // The month after December is January of the next year, and both due dates cross the
        // year's end.
        QTest::newRow("once, from December into next year")
            << ModeDecoupage::uneFois << QDate(2026, 12, 20) << qint64(90000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité annuelle"_s }
            << QList<qint64> { 25000, 90000 } << QList<QDate> { QDate(2027, 1, 4), QDate(2027, 1, 30) };
        // In August the school year about to start is meant: the first due date is in September
        // 2026, the two others in 2027. The 1 left over from 100000 / 3 goes to period 1.
        QTest::newRow("three periods in August: the coming school year")
            << ModeDecoupage::troisPeriodes << QDate(2026, 8, 20) << qint64(100000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité — période 1"_s, u"Scolarité — période 2"_s,
                   u"Scolarité — période 3"_s }
            << QList<qint64> { 25000, 33334, 33333, 33333 }
            << QList<QDate> { QDate(2026, 9, 4), QDate(2026, 9, 30), QDate(2027, 1, 15), QDate(2027, 4, 30) };
        // In November, September 2026 has passed, so the dates start from September 2027. Using
        // the current year would put the first tuition date before the registration's, 18 November
        // 2026.
        QTest::newRow("three periods in November: dates stay in order")
            << ModeDecoupage::troisPeriodes << QDate(2026, 11, 3) << qint64(150000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité — période 1"_s, u"Scolarité — période 2"_s,
                   u"Scolarité — période 3"_s }
            << QList<qint64> { 25000, 50000, 50000, 50000 }
            << QList<QDate> { QDate(2026, 11, 18), QDate(2027, 9, 30), QDate(2028, 1, 15),
                   QDate(2028, 4, 30) };
        // Both monthly cases run September 2027 to May 2028 (month ends, a leap February).
        const QStringList moisLibelles { u"Frais d’inscription"_s, u"Scolarité — septembre 2027"_s,
            u"Scolarité — octobre 2027"_s, u"Scolarité — novembre 2027"_s, u"Scolarité — décembre 2027"_s,
            u"Scolarité — janvier 2028"_s, u"Scolarité — février 2028"_s, u"Scolarité — mars 2028"_s,
            u"Scolarité — avril 2028"_s, u"Scolarité — mai 2028"_s };
        // The due dates are the real last days of each month, including 29 February 2028.
        const QList<QDate> finsDeMois { QDate(2027, 9, 30), QDate(2027, 10, 31), QDate(2027, 11, 30),
            QDate(2027, 12, 31), QDate(2028, 1, 31), QDate(2028, 2, 29), QDate(2028, 3, 31), QDate(2028, 4, 30),
            QDate(2028, 5, 31) };
        struct Mensuel {
            const char *nom;
            QDate aujourdhui;
            qint64 scolarite;
            QList<qint64> montants;
        };
        // Two very different creation dates lead to the same nine months, so labels and month ends
        // are shared. The first case also splits a tiny tuition: 100 = 12 + 8 x 11.
        const Mensuel mensuels[] = {
            { "monthly from September, month ends and February", QDate(2027, 6, 1), 100,
                { 25000, 12, 11, 11, 11, 11, 11, 11, 11, 11 } },
            { "monthly created in November starts next September", QDate(2026, 11, 20), 180000,
                { 25000, 20000, 20000, 20000, 20000, 20000, 20000, 20000, 20000, 20000 } },
        };
        for (const Mensuel &m : mensuels) {
            // Only the registration date depends on the creation day; it goes in front of the nine
            // month ends.
            QTest::newRow(m.nom) << ModeDecoupage::mensuel9 << m.aujourdhui << m.scolarite << moisLibelles
                                 << m.montants << (QList<QDate> { m.aujourdhui.addDays(15) } + finsDeMois);
        }
        // Custom mode has no existing tuition to keep here, so it creates one period for the whole
        // amount, 60 days after today: 15 December + 60 days = 13 February.
        QTest::newRow("custom without tuition: one period in 60 days")
            << ModeDecoupage::personnalise << QDate(2026, 12, 15) << qint64(180000)
            << QStringList { u"Frais d’inscription"_s, u"Scolarité"_s } << QList<qint64> { 25000, 180000 }
            << QList<QDate> { QDate(2026, 12, 30), QDate(2027, 2, 13) };
    }

    void generation()
    {
        QFETCH(ModeDecoupage, mode);
        QFETCH(QDate, aujourdhui);
        QFETCH(qint64, scolarite);
        QFETCH(QStringList, libelles);
        QFETCH(QList<qint64>, montants);
        QFETCH(QList<QDate>, dates);

        // The registration fee is fixed at 25000, the first amount in each row's expected list. No
        // existing periods are passed.
        const BaremeRegles::Generation g = BaremeRegles::genererPeriodes(mode, 25000, scolarite, aujourdhui);
        QVERIFY(g.erreur.isEmpty());
        QStringList l;
        QList<qint64> m;
        QList<QDate> d;
        for (qsizetype i = 0; i < g.periodes.size(); ++i) {
            const PeriodeDraft &x = g.periodes.at(i);
            l << x.libelle;
            m << x.montant;
            d << x.dateLimite;
            // Positions start at 1, not at 0, and the registration comes first.
            QCOMPARE(x.ordre, i + 1);
            QCOMPARE(x.type, i == 0 ? TypeFrais::inscription : TypeFrais::scolarite);
        }
        QCOMPARE(l, libelles);
        QCOMPARE(m, montants);
        QCOMPARE(d, dates);
        // The registration must stay outside this sum: the generated list totals the tuition plus
        // 25000.
        QCOMPARE(sommeScolarite(g.periodes), scolarite);
    }

    void generationRefusesMissingPrices()
    {
        const QList<PeriodeDraft> actuelles { p(TypeFrais::scolarite, u"X"_s, 5) };
        // Either price missing is enough to refuse, so each is set to 0 in turn.
        const QList<std::pair<qint64, qint64>> prix { { 0, 1000 }, { 1000, 0 } };
        for (const auto &[r, t] : prix) {
            const BaremeRegles::Generation g = BaremeRegles::genererPeriodes(
                ModeDecoupage::troisPeriodes, r, t, QDate(2026, 9, 1), actuelles);
            QCOMPARE(g.erreur, u"Indiquez des montants d’inscription et de scolarité > 0."_s);
            // On refusal the existing periods come back unchanged, so a caller that takes over the
            // result does not lose them.
            QCOMPARE(g.periodes, actuelles);
        }
    }

    // Custom keeps the edited tuition periods and rebuilds only the registration instalment.
    void customKeepsTheTuitionPeriods()
    {
        // The registration here differs from a generated one in label, amount and date, which
        // shows what is rebuilt and what is kept.
        const QList<PeriodeDraft> actuelles { p(TypeFrais::inscription, u"Ancienne inscription"_s, 10000,
                                                  QDate(2026, 9, 10)),
            p(TypeFrais::scolarite, u"T1 modifiée"_s, 70000, QDate(2026, 10, 1)),
            p(TypeFrais::scolarite, u"T2"_s, 80000, QDate(2027, 2, 1)) };
        const BaremeRegles::Generation g = BaremeRegles::genererPeriodes(
            ModeDecoupage::personnalise, 25000, 150000, QDate(2026, 12, 15), actuelles);
        QCOMPARE(g.periodes.size(), 3);
        QCOMPARE(g.periodes.at(0).libelle, u"Frais d’inscription"_s);
        QCOMPARE(g.periodes.at(0).montant, 25000);
        // The label and the amount are new, but the due date is the existing one. A fresh date
        // would have been 30 December, 15 days after today.
        QCOMPARE(g.periodes.at(0).dateLimite, QDate(2026, 9, 10));
        QCOMPARE(g.periodes.at(1).libelle, u"T1 modifiée"_s);
        // The tuition periods keep label and amount, but the position is rewritten from 9 to 2 and
        // 3.
        QCOMPARE(g.periodes.at(1).ordre, 2);
        QCOMPARE(g.periodes.at(2).montant, 80000);
        QCOMPARE(g.periodes.at(2).ordre, 3);
    }

    void amountsAndStepChecks()
    {
        QCOMPARE(BaremeRegles::lireMontant(u" 150000 "_s), 150000);
        // Spaces are tolerated at the ends only. Inside the number, a plain or a narrow no-break
        // space makes the whole text invalid; it is not read as 150.
        QCOMPARE(BaremeRegles::lireMontant(u"150 000"_s), 0);
        QCOMPARE(BaremeRegles::lireMontant(u"150\u202F000"_s), 0);
        // Invalid, negative and empty texts all give 0, which the price checks below then refuse
        // as missing.
        QCOMPARE(BaremeRegles::lireMontant(u"-5"_s), 0);
        QCOMPARE(BaremeRegles::lireMontant(u""_s), 0);

        // The name is judged after trimming, so one made of spaces counts as missing even when the
        // capacity is valid.
        QCOMPARE(BaremeRegles::verifierClasse(u"  "_s, u"30"_s, false).erreur, u"Le nom est requis."_s);
        for (const QString &capacite : { u""_s, u"0"_s, u"abc"_s, u"-3"_s })
            QCOMPARE(BaremeRegles::verifierClasse(u"6ème A"_s, capacite, false).erreur,
                u"Capacité > 0 ou cochez Illimité."_s);
        const BaremeRegles::InfosClasse ok = BaremeRegles::verifierClasse(u" 6ème A "_s, u" 35 "_s, false);
        QVERIFY(ok.erreur.isEmpty());
        QCOMPARE(ok.nom, u"6ème A"_s);
        QCOMPARE(ok.capacite, std::optional<qint64>(35));
        // Once the class is marked unlimited the capacity text is ignored, even when unreadable,
        // and no capacity is returned.
        const BaremeRegles::InfosClasse libre = BaremeRegles::verifierClasse(u"6ème A"_s, u"abc"_s, true);
        QVERIFY(libre.erreur.isEmpty());
        QVERIFY(!libre.capacite);

        QCOMPARE(BaremeRegles::verifierPrix(0, 5), u"Les deux montants sont requis."_s);
        QCOMPARE(BaremeRegles::verifierPrix(5, 0), u"Les deux montants sont requis."_s);
        // 1 is the smallest accepted price; the rule asks for presence, not for a plausible
        // amount.
        QVERIFY(BaremeRegles::verifierPrix(1, 1).isEmpty());
    }

    // The classes screen: the creation capacity (anything but a whole number of at least 1 is no
    // limit), who sees the yearly totals, what duplication says.
    void classesScreenRules()
    {
        QCOMPARE(ControleurClasses::capaciteCreation(u" 35 "_s), std::optional<qint64>(35));
        // An unreadable capacity is not an error on this screen: it gives no value. The same texts
        // in verifierClasse, such as "0", are refused with a message.
        for (const QString &texte : { u""_s, u"0"_s, u"-2"_s, u"3.5"_s, u"trente"_s })
            QVERIFY2(!ControleurClasses::capaciteCreation(texte), qPrintable(texte));
        // The classes' yearly totals are for administrators only.
        QVERIFY(droits::voitMontantsClasses(UserRole::admin));
        QVERIFY(!droits::voitMontantsClasses(UserRole::superAdmin)); // the platform only
        QVERIFY(!droits::voitMontantsClasses(UserRole::gerant));
        QVERIFY(!droits::voitMontantsClasses(UserRole::secretaire));
        // Without a known role the totals stay hidden.
        QVERIFY(!droits::voitMontantsClasses(std::nullopt));
        QCOMPARE(ControleurClasses::messageDuplication(3, 3), u"Barème appliqué à 3 classe(s)."_s);
        // The wording depends on how many classes succeeded: the total is added when only some
        // did, and a separate sentence is used when none did.
        QCOMPARE(ControleurClasses::messageDuplication(1, 3), u"Barème appliqué à 1 classe(s) sur 3."_s);
        QCOMPARE(ControleurClasses::messageDuplication(0, 2),
            u"Le barème n’a été appliqué à aucune des 2 classe(s)."_s);
    }

    void saveChecks_data()
    {
        QTest::addColumn<QList<PeriodeDraft>>("periodes");
        QTest::addColumn<QList<PeriodeDraft>>("autres");
        QTest::addColumn<qint64>("scolarite");
        QTest::addColumn<QString>("erreur");
        const PeriodeDraft ins = p(TypeFrais::inscription, u"Frais d’inscription"_s, 25000);
        // T1 and T2 add up to the 180000 used as the tuition in most rows, so a row with both can
        // only fail for another reason.
        const PeriodeDraft t1 = p(TypeFrais::scolarite, u"T1"_s, 100000);
        const PeriodeDraft t2 = p(TypeFrais::scolarite, u"T2"_s, 80000);
        // An empty list also differs from the tuition, but the user is told to create periods
        // first: this check comes before the sum.
        QTest::newRow("no period") << QList<PeriodeDraft> {} << QList<PeriodeDraft> {} << qint64(180000)
                                   << u"Générez ou ajoutez des périodes."_s;
        // Only T1 counts towards the sum. The registration's 25000 is left out, so the message
        // says 100000 and not 125000.
        QTest::newRow("sum differs") << QList<PeriodeDraft> { ins, t1 } << QList<PeriodeDraft> {}
                                     << qint64(180000)
                                     << u"La somme des périodes scolarité (100000) doit égaler 180000 F."_s;
        QTest::newRow("no registration") << QList<PeriodeDraft> { t1, t2 } << QList<PeriodeDraft> {}
                                         << qint64(180000) << u"Ajoutez les frais d’inscription."_s;
        // A label made of spaces counts as no label.
        QTest::newRow("other fee without label")
            << QList<PeriodeDraft> { ins, t1, t2 }
            << QList<PeriodeDraft> { p(TypeFrais::autre, u"  "_s, 500) } << qint64(180000)
            << u"Chaque frais annexe doit avoir un libellé et un montant > 0."_s;
        QTest::newRow("other fee at 0")
            << QList<PeriodeDraft> { ins, t1, t2 }
            << QList<PeriodeDraft> { p(TypeFrais::autre, u"Tenue"_s, 0) } << qint64(180000)
            << u"Chaque frais annexe doit avoir un libellé et un montant > 0."_s;
        // A period at 0 leaves the sum right at 180000, so the sum check cannot catch it; each
        // period's own amount has to be checked.
        QTest::newRow("added period left at 0")
            << QList<PeriodeDraft> { ins, t1, t2, p(TypeFrais::scolarite, u"Scolarité"_s, 0) }
            << QList<PeriodeDraft> {} << qint64(180000)
            << u"Chaque période doit avoir un libellé et un montant > 0."_s;
        // A tuition of 0 means none was typed. The 100000 of T1 then has nothing to be compared
        // with, and the schedule is accepted.
        QTest::newRow("no tuition typed: the sum is not checked")
            << QList<PeriodeDraft> { ins, t1 } << QList<PeriodeDraft> {} << qint64(0) << QString();
        // The other fee is typed with spaces around its label, which the accepted list must no
        // longer have.
        QTest::newRow("valid") << QList<PeriodeDraft> { ins, t1, t2 }
                               << QList<PeriodeDraft> { p(TypeFrais::autre, u" Tenue "_s, 5000) }
                               << qint64(180000) << QString();
    }

    void saveChecks()
    {
        QFETCH(QList<PeriodeDraft>, periodes);
        QFETCH(QList<PeriodeDraft>, autres);
        QFETCH(qint64, scolarite);
        QFETCH(QString, erreur);
        const BaremeRegles::Validation v = BaremeRegles::validerBareme(periodes, autres, scolarite);
        QCOMPARE(v.erreur, erreur);
        if (!erreur.isEmpty()) {
            // A refusal never hands back a partial list, so nothing half-checked can be saved from
            // it.
            QVERIFY(v.liste.isEmpty());
            return;
        }
        // Periods and other fees are joined in one list with continuous numbering; the builder's 9
        // must be gone everywhere.
        QCOMPARE(v.liste.size(), periodes.size() + autres.size());
        for (qsizetype i = 0; i < v.liste.size(); ++i)
            QCOMPARE(v.liste.at(i).ordre, i + 1);
        // This has an effect in the valid row, where " Tenue " closes the joined list and must
        // have lost its spaces.
        QVERIFY(v.liste.last().libelle == v.liste.last().libelle.trimmed());
    }
};

// No application object is created: the rules under test are plain static functions that need no
// event loop.
QTEST_APPLESS_MAIN(BaremeReglesTest)
#include "bareme_regles_test.moc"
