/*
 * Checks how CsvFrancais writes single cells, then the exact bytes of a small file with its header
 * and two rows.
 */
#include "http/csv.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace velaro::server;

// What a spreadsheet reads: the mark, the separators, the quoting and no formula.
class CsvTest : public QObject {
    Q_OBJECT

private slots:
    void cellules_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("ecrit");
        QTest::newRow("plain") << u"Koné Awa"_s << u"Koné Awa"_s;
        QTest::newRow("separator") << u"CM1; B"_s << u"\"CM1; B\""_s;
        QTest::newRow("quote") << u"dit \"Zoé\""_s << u"\"dit \"\"Zoé\"\"\""_s;
        QTest::newRow("line break") << u"a\nb"_s << u"\"a\nb\""_s;
        // A text that starts with =, +, - or @ gets a leading apostrophe, so a spreadsheet shows
        // it instead of computing it.
        QTest::newRow("formula") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("plus") << u"+226 70 11"_s << u"'+226 70 11"_s;
        QTest::newRow("minus") << u"-x"_s << u"'-x"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        // The apostrophe goes inside the quotes, in front of the text itself.
        QTest::newRow("formula and separator") << u"=A1;B1"_s << u"\"'=A1;B1\""_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void cellules()
    {
        QFETCH(QString, texte);
        QFETCH(QString, ecrit);
        QCOMPARE(CsvFrancais::Cellule(texte).ecrite(), ecrit);
    }

    void fichier()
    {
        CsvFrancais csv({ u"Élève"_s, u"Montant"_s });
        csv.ajouter({ u"Traoré"_s, qint64(25000) });
        // The type decides: the text "-" gets the apostrophe, while the number -500 stays a plain
        // number.
        csv.ajouter({ u"-"_s, -500 });
        // The UTF-8 mark comes once at the start, and every line, the last included, ends with
        // CRLF.
        QCOMPARE(csv.octets(), "\xEF\xBB\xBF\xC3\x89l\xC3\xA8ve;Montant\r\nTraor\xC3\xA9;25000\r\n'-;-500\r\n"_ba);
    }
};

QTEST_GUILESS_MAIN(CsvTest)
#include "csv_test.moc"
