/*
 * Runs a table of drawer counts through coupures_especes::comparer, then checks the denominations
 * that coupures lists for three currency codes. Each row of comptage_data holds a count, the
 * expected cash and the wanted total, gap and label. comptage fetches them by column name, so the
 * names must stay the same in both.
 */
#include "common/coupures_especes.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

// The notes and coins of the school's currency and the count of the drawer against the expected
// cash, as the client's count and the server's closing both use them.
class CoupuresEspecesTest : public QObject {
    Q_OBJECT

private slots:
    // The count of the drawer, by denomination or as one amount, against the expected cash.
    void comptage_data()
    {
        QTest::addColumn<QString>("devise");
        QTest::addColumn<coupures_especes::Detail>("detail");
        QTest::addColumn<qint64>("attendu");
        QTest::addColumn<bool>("valide");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("ecart");
        QTest::addColumn<QString>("sens");
        using D = coupures_especes::Detail;
        QTest::newRow("right") << u"XOF"_s << D { { 10000, 2 }, { 500, 1 } } << qint64(20500) << true
                               << qint64(20500) << qint64(0) << QString();
        // The gap is the counted total less the expected cash: 10000 + 2 × 2000 + 500 = 14500,
        // less 15000 gives -500, a shortage.
        QTest::newRow("shortage of 500")
            << u"XOF"_s << D { { 10000, 1 }, { 2000, 2 }, { 500, 1 } } << qint64(15000) << true
            << qint64(14500) << qint64(-500) << u"Manquant"_s;
        QTest::newRow("surplus in coins") << u"XOF"_s << D { { 250, 2 }, { 25, 1 }, { 5, 3 } } << qint64(500)
                                          << true << qint64(540) << qint64(40) << u"Excédent"_s;
        QTest::newRow("nothing counted")
            << u"XOF"_s << D {} << qint64(3000) << true << qint64(0) << qint64(-3000) << u"Manquant"_s;
        // Expected cash may be negative: an empty drawer against -2000 gives 0 - (-2000) = 2000, a
        // surplus.
        QTest::newRow("a cancellation only")
            << u"XOF"_s << D {} << qint64(-2000) << true << qint64(0) << qint64(2000) << u"Excédent"_s;
        QTest::newRow("GNF notes") << u"gnf"_s << D { { 20000, 3 }, { 1, 4 } } << qint64(60000) << true
                                   << qint64(60004) << qint64(4) << u"Excédent"_s;
        QTest::newRow("negative count")
            << u"XOF"_s << D { { 1000, -1 } } << qint64(0) << false << qint64(0) << qint64(0) << QString();
        // The count alone fits a qint64, but multiplied by 10000 it is about ten times the
        // maximum, so no result may come back.
        QTest::newRow("overflow") << u"XOF"_s << D { { 10000, std::numeric_limits<qint64>::max() / 1000 } }
                                  << qint64(0) << false << qint64(0) << qint64(0) << QString();
    }

    void comptage()
    {
        QFETCH(QString, devise);
        QFETCH(coupures_especes::Detail, detail);
        QFETCH(qint64, attendu);
        QFETCH(bool, valide);
        QFETCH(qint64, total);
        QFETCH(qint64, ecart);
        QFETCH(QString, sens);
        // comparer is not told the currency, so the rows' denominations are checked here, those of
        // the invalid rows included.
        for (auto it = detail.cbegin(); it != detail.cend(); ++it)
            QVERIFY(coupures_especes::estCoupure(devise, it.key()));
        const std::optional<coupures_especes::Comptage> c = coupures_especes::comparer(detail, attendu);
        QCOMPARE(c.has_value(), valide);
        // An invalid row ends here: its total, gap and label columns are only fillers.
        if (!c)
            return;
        QCOMPARE(c->total, total);
        QCOMPARE(c->ecart, ecart);
        QCOMPARE(coupures_especes::libelleSens(c->sens), sens);
        // The overload that takes one amount must give the same result as the detailed count with
        // that total.
        QCOMPARE(coupures_especes::comparer(total, attendu), *c);
    }

    void denominationsOfTheCurrencies()
    {
        const QList<coupures_especes::Coupure> xof = coupures_especes::coupures(u"XOF"_s);
        QCOMPARE(xof.size(), 13);
        // The order matters: the largest value comes first and the smallest last.
        QCOMPARE(xof.first(), (coupures_especes::Coupure { 10000, true }));
        QCOMPARE(xof.last(), (coupures_especes::Coupure { 5, false }));
        QVERIFY(coupures_especes::estCoupure(u"XOF"_s, 250) && !coupures_especes::estCoupure(u"XOF"_s, 1));
        // The code is accepted in lower case too.
        const QList<coupures_especes::Coupure> gnf = coupures_especes::coupures(u"gnf"_s);
        QCOMPARE(gnf.first(), (coupures_especes::Coupure { 20000, true }));
        QVERIFY(gnf.contains(coupures_especes::Coupure { 100, true })
            && gnf.contains(coupures_especes::Coupure { 1, false }));
        QVERIFY(coupures_especes::coupures(u"EUR"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(CoupuresEspecesTest)
#include "coupures_especes_test.moc"
