/*
 * Checks how class names are placed on the school ladder and sorted by it. The rank runs from 0
 * for CP1 to 12 for Tle, with -1 when no level is recognised. The sort follows the same levels
 * first, then the rest of the name.
 */
#include "common/ordre_classes.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class OrdreClassesTest : public QObject {
    Q_OBJECT

private slots:
    void rang_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("niveau");
        QTest::addColumn<int>("rang");
        QTest::newRow("CP1") << u"CP1"_s << u"Primaire"_s << 0;
        QTest::newRow("CP 2 apart") << u"CP 2"_s << QString() << 1;
        QTest::newRow("ce1 lower case") << u"ce1 B"_s << QString() << 2;
        QTest::newRow("CM2-A") << u"CM2-A"_s << QString() << 5;
        QTest::newRow("6e A") << u"6e A"_s << u"Collège"_s << 6;
        QTest::newRow("6ème") << u"6ème"_s << QString() << 6;
        QTest::newRow("5eme") << u"5eme C"_s << QString() << 7;
        QTest::newRow("3e") << u"3e"_s << QString() << 9;
        QTest::newRow("2nde C") << u"2nde C"_s << QString() << 10;
        QTest::newRow("Seconde") << u"Seconde A"_s << QString() << 10;
        QTest::newRow("1re D") << u"1re D"_s << QString() << 11;
        QTest::newRow("Première") << u"Première S"_s << QString() << 11;
        QTest::newRow("Tle") << u"Tle D"_s << QString() << 12;
        QTest::newRow("Terminale") << u"Terminale A4"_s << QString() << 12;
        // The name holds no level, so niveau decides. In the next row niveau is Primaire, which
        // names no single level, and the rank is -1.
        QTest::newRow("level from niveau") << u"Les Baobabs"_s << u"CE2"_s << 3;
        QTest::newRow("unknown") << u"Atelier"_s << u"Primaire"_s << -1;
        QTest::newRow("CP alone") << u"CP"_s << QString() << -1;
        // The number is read whole: 12 must not pass for CM1 followed by a 2.
        QTest::newRow("CM 12 is no level") << u"CM 12"_s << QString() << -1;
    }
    void rang()
    {
        QFETCH(QString, nom);
        QFETCH(QString, niveau);
        QFETCH(int, rang);
        QCOMPARE(ordre_classes::rangNiveau(nom, niveau), rang);
    }

    // The order the desk reads, whatever order the classes were created in.
    void tri_data()
    {
        QTest::addColumn<QStringList>("donnes");
        QTest::addColumn<QStringList>("attendus");
        const QStringList ecole { u"CP1"_s, u"CP2"_s, u"CE1"_s, u"CE2"_s, u"CM1"_s, u"CM2"_s, u"6e"_s,
            u"5e"_s, u"4e"_s, u"3e"_s, u"2nde"_s, u"1re"_s, u"Tle"_s };
        // Plain string order puts digits first (1re, 2nde, 3e, and CE1 only after 6e), far from
        // the expected order, so the sort has real work to do.
        QStringList alpha = ecole;
        std::sort(alpha.begin(), alpha.end());
        QTest::newRow("every level, given by name") << alpha << ecole;
        // 2 comes before 10, which text order would reverse, and a before B whatever the case. CP
        // 2 leads by its level.
        QTest::newRow("sections by name, numbers as numbers")
            << QStringList { u"6e C"_s, u"6e 10"_s, u"6e a"_s, u"6e B"_s, u"CP 2"_s, u"6e 2"_s }
            << QStringList { u"CP 2"_s, u"6e 2"_s, u"6e 10"_s, u"6e a"_s, u"6e B"_s, u"6e C"_s };
        // An unknown level has rank -1, below CP1, yet it must come after Tle.
        QTest::newRow("unknown levels last, by name")
            << QStringList { u"Atelier"_s, u"Tle D"_s, u"Accueil"_s, u"CM1"_s }
            << QStringList { u"CM1"_s, u"Tle D"_s, u"Accueil"_s, u"Atelier"_s };
    }
    void tri()
    {
        QFETCH(QStringList, donnes);
        QFETCH(QStringList, attendus);
        // niveau is left empty, so the name alone decides. std::sort needs a strict order: avant()
        // must give false for two equal names.
        std::sort(donnes.begin(), donnes.end(),
            [](const QString &a, const QString &b) { return ordre_classes::avant(a, {}, b, {}); });
        QCOMPARE(donnes, attendus);
    }
};

QTEST_GUILESS_MAIN(OrdreClassesTest)

#include "ordre_classes_test.moc"
