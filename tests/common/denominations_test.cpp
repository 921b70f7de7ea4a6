/*
 * Table-driven checks of the till difference with its wording and refusal, and of the recognition
 * of codes typed or scanned. QTest runs a test once for each row its _data() function added, and
 * QFETCH finds a value by column name and type, so the two must change together. Rows that must be
 * refused count as much as those accepted, because the recogniser also sees ordinary search text.
 */
#include "common/code_verification.h"
#include "common/denominations.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// QTest moves column values by meta-type. The macro specialises a Qt template, so it stays at
// global scope, before the first use of the type.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class DenominationsTest : public QObject {
    Q_OBJECT

private slots:
    // The difference's sign, its words (in French typography), and when the closing is refused.
    void ecart_data()
    {
        QTest::addColumn<qint64>("attendu");
        QTest::addColumn<std::optional<qint64>>("compte");
        QTest::addColumn<QString>("commentaire");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<std::optional<QString>>("refus");
        const std::optional<QString> ok;
        const std::optional<QString> expliquer = u"Expliquez l’écart dans le commentaire."_s;
        QTest::newRow("exact, no comment")
            << qint64(45000) << std::optional<qint64>(45000) << QString() << u"Aucun écart"_s << ok;
        // 500 short: 44500 counted for 45000 expected. A comment made of spaces counts as none, so
        // the closing is refused.
        QTest::newRow("shortage without comment") << qint64(45000) << std::optional<qint64>(44500) << u"   "_s
                                                  << u"Manquant\u202F: 500 F CFA"_s << expliquer;
        QTest::newRow("shortage explained") << qint64(45000) << std::optional<qint64>(44500)
                                            << u"Billet déchiré"_s << u"Manquant\u202F: 500 F CFA"_s << ok;
        QTest::newRow("excess without comment") << qint64(45000) << std::optional<qint64>(46500) << QString()
                                                << u"Excédent\u202F: 1\u202F500 F CFA"_s << expliquer;
        // A count of 0 is still a count: it is accepted, unlike the missing one in the next row.
        QTest::newRow("nothing expected, nothing counted")
            << qint64(0) << std::optional<qint64>(0) << QString() << u"Aucun écart"_s << ok;
        // Refused in spite of the comment. texte stays empty because ecart() skips the wording
        // when there is no count.
        QTest::newRow("no count") << qint64(1000) << std::optional<qint64>() << u"x"_s << QString()
                                  << std::optional<QString>(u"Saisissez les espèces comptées."_s);
    }

    void ecart()
    {
        QFETCH(qint64, attendu);
        QFETCH(std::optional<qint64>, compte);
        QFETCH(QString, commentaire);
        QFETCH(QString, texte);
        QFETCH(std::optional<QString>, refus);
        if (compte)
            QCOMPARE(denominations::texte(denominations::ecart(attendu, *compte), u"XOF"_s), texte);
        QCOMPARE(denominations::refus(compte, attendu, commentaire), refus);
    }

    void codes_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QString>("code"); // "" when not a code
        QTest::addColumn<bool>("provisoire");
        QTest::newRow("as printed") << u"K7QF-3MZX-9T"_s << u"K7QF-3MZX-9T"_s << false;
        QTest::newRow("lower case, spaces") << u"  k7qf-3mzx-9t "_s << u"K7QF-3MZX-9T"_s << false;
        QTest::newRow("without dashes") << u"k7qf3mzx9t"_s << u"K7QF-3MZX-9T"_s << false;
        QTest::newRow("grouped by spaces") << u"K7QF 3MZX 9T"_s << u"K7QF-3MZX-9T"_s << false;
        // The code is the fourth field between bars; the receipt number before it must not be
        // taken instead.
        QTest::newRow("QR code text")
            << u"VELARO|RECU|REC-000010|K7QF-3MZX-9T|Les Palmiers"_s << u"K7QF-3MZX-9T"_s << false;
        QTest::newRow("provisional marker") << u"P-0A1B2C3D4E"_s << u"P-0A1B2C3D4E"_s << true;
        QTest::newRow("marker typed loosely") << u"p0a1b2c3d4e"_s << u"P-0A1B2C3D4E"_s << true;
        // What the search must keep: names, phone numbers, receipt numbers, student numbers.
        QTest::newRow("ten-letter name") << u"Kouyatéssa"_s << QString() << false;
        QTest::newRow("ten letters") << u"MARTINEAUX"_s << QString() << false;
        QTest::newRow("phone number") << u"0701020304"_s << QString() << false;
        QTest::newRow("receipt number") << u"REC-000123"_s << QString() << false;
        QTest::newRow("student number") << u"EL26-0001"_s << QString() << false;
        QTest::newRow("too long") << u"K7QF-3MZX-9TA"_s << QString() << false;
        // The result is grouped 4-4-2 wherever the dashes were typed.
        QTest::newRow("misplaced dashes") << u"K7Q-F3MZX-9T"_s << u"K7QF-3MZX-9T"_s << false;
        // Ten characters of the alphabet are not enough: all letters, or all digits as in the next
        // row, is refused, or names and phone numbers could be taken for codes.
        QTest::newRow("ten letters of the code's alphabet") << u"BAKAYAKATE"_s << QString() << false;
        QTest::newRow("ten digits of the code's alphabet") << u"2345678923"_s << QString() << false;
        // A valid code but for its last character, the letter O in place of T.
        QTest::newRow("a symbol outside the alphabet") << u"K7QF-3MZX-9O"_s << QString() << false;
    }

    void codes()
    {
        QFETCH(QString, saisi);
        QFETCH(QString, code);
        QFETCH(bool, provisoire);
        const std::optional<code_verification::CodeLu> lu = code_verification::reconnaitre(saisi);
        if (code.isEmpty()) {
            QVERIFY2(!lu, qPrintable(lu ? lu->code : QString()));
            return;
        }
        QVERIFY(lu);
        QCOMPARE(lu->code, code);
        QCOMPARE(lu->provisoire, provisoire);
    }

    void marqueur()
    {
        // First ten hex digits of the id, dash skipped, in upper case: 0a1b2c3d then 4e gives
        // 0A1B2C3D4E after the P-.
        QCOMPARE(code_verification::marqueurProvisoire(u"0a1b2c3d-4e5f-4789-abcd-ef0123456789"_s),
            u"P-0A1B2C3D4E"_s);
        // What is printed is read back as the same marker.
        QCOMPARE(code_verification::reconnaitre(u"P-0A1B2C3D4E"_s)->code, u"P-0A1B2C3D4E"_s);
    }
};

QTEST_GUILESS_MAIN(DenominationsTest)
#include "denominations_test.moc"
