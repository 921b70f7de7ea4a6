/*
 * Checks how many tiles per row grille_kpi::colonnes gives for a width and a minimum tile width:
 * the whole quotient, held between 1 and 6.
 */
#include "shared/components/grille_kpi.h"

#include <QtTest>

#include <limits>

class GrilleKpiTest : public QObject {
    Q_OBJECT

private slots:
    void colonnes_data()
    {
        QTest::addColumn<qreal>("largeur");
        QTest::addColumn<qreal>("largeurMin");
        QTest::addColumn<int>("attendu");
        QTest::newRow("1000 / 190") << 1000.0 << 190.0 << 5;
        // The division rounds down: 380 / 190 is exactly 2, while 379.9 / 190 is about 1.9995 and
        // gives 1.
        QTest::newRow("exactly two") << 380.0 << 190.0 << 2;
        QTest::newRow("just under two") << 379.9 << 190.0 << 1;
        QTest::newRow("narrower than one tile") << 100.0 << 190.0 << 1;
        QTest::newRow("150") << 150.0 << 190.0 << 1;
        QTest::newRow("1500 caps at 6") << 1500.0 << 190.0 << 6;
        QTest::newRow("2000 caps at 6") << 2000.0 << 190.0 << 6;
        QTest::newRow("no width yet") << 0.0 << 190.0 << 1;
        QTest::newRow("width not a number") << std::numeric_limits<qreal>::quiet_NaN() << 190.0 << 1;
        QTest::newRow("no minimum") << 1000.0 << 0.0 << 1;
        // This quotient overflows a double to infinity, so the cap must apply before any
        // conversion to int.
        QTest::newRow("huge width") << 1e300 << 1e-300 << 6;
    }

    void colonnes()
    {
        QFETCH(qreal, largeur);
        QFETCH(qreal, largeurMin);
        QFETCH(int, attendu);
        QCOMPARE(grille_kpi::colonnes(largeur, largeurMin), attendu);
    }
};

QTEST_APPLESS_MAIN(GrilleKpiTest)

#include "grille_kpi_test.moc"
