/*
 * Checks how amounts become text and how text becomes amounts: digit grouping, currency labels,
 * French wording, parsing and the regrouping of a field while it is typed in. Most tests are
 * tables, where a data function lists inputs with the exact result and the function of the same
 * name compares them. Nothing is shared between tests except the narrow no-break space constant
 * and the helper that writes it. The last test goes through a QML engine, to see that the same
 * results arrive by way of the MoneyFormat and DateFormat objects.
 */
#include "common/money_format.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace money_format;

namespace {
const QString nnbsp(QChar(0x202F));
// Writes amounts with a readable space that the test turns into U+202F.
QString g(QString s)
{
    // Every ordinary space is replaced, including one before a currency. Expected texts that need
    // an ordinary space there add the currency after the call, as in g("1 500") + " F CFA". The
    // argument is a copy, so the caller's string stays as it was.
    return s.replace(u' ', QChar(0x202F));
}
} // namespace

// Qt Test calls each function once per row of its "_data" partner. QFETCH finds a column by name
// and type at run time, so a renamed or retyped column must be changed in both functions.
class MoneyFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formatNombre_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("1000") << qint64(1000) << g(u"1 000"_s);
        QTest::newRow("1250000") << qint64(1250000) << g(u"1 250 000"_s);
        QTest::newRow("100000") << qint64(100000) << g(u"100 000"_s);
        QTest::newRow("-1500") << qint64(-1500) << g(u"-1 500"_s);
        // The minus sign does not count as a digit: three digits after it still take no separator.
        QTest::newRow("-999") << qint64(-999) << u"-999"_s;
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << g(u"9 223 372 036 854 775 807"_s);
        // The smallest qint64 has no positive counterpart in that type, so code that negates the
        // number before grouping it would overflow on this row.
        QTest::newRow("min") << std::numeric_limits<qint64>::min() << g(u"-9 223 372 036 854 775 808"_s);
    }

    void formatNombre()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        const QString s = money_format::formatNombre(n);
        QCOMPARE(s, expected);
        // The ordinary and the U+00A0 spaces look like U+202F in a failure message, so they are
        // ruled out by code point.
        QVERIFY(!s.contains(QChar(0x00A0)));
        QVERIFY(!s.contains(u' '));
    }

    void formatMontantEtLibelle_data()
    {
        QTest::addColumn<qint64>("montant");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("expected");
        // Two different spaces are expected: U+202F inside the number and an ordinary one before
        // the currency.
        QTest::newRow("XOF") << qint64(1500) << u"XOF"_s << u"1"_s + nnbsp + u"500 F CFA"_s;
        QTest::newRow("xof any case") << qint64(1500) << u"xof"_s << g(u"1 500"_s) + u" F CFA"_s;
        QTest::newRow("XAF") << qint64(0) << u"XAF"_s << u"0 F CFA"_s;
        QTest::newRow("GNF") << qint64(5) << u"GNF"_s << u"5 GNF"_s;
        QTest::newRow("MAD") << qint64(5) << u"MAD"_s << u"5 DH"_s;
        QTest::newRow("DZD") << qint64(5) << u"DZD"_s << u"5 DA"_s;
        QTest::newRow("TND") << qint64(5) << u"Tnd"_s << u"5 DT"_s;
        QTest::newRow("MRU") << qint64(5) << u"MRU"_s << u"5 MRU"_s;
        QTest::newRow("CDF") << qint64(5) << u"CDF"_s << u"5 FC"_s;
        QTest::newRow("EUR") << qint64(5) << u"eur"_s << u"5 €"_s;
        QTest::newRow("USD") << qint64(-2000) << u"USD"_s << g(u"-2 000"_s) + u" $"_s;
        QTest::newRow("unknown kept") << qint64(7) << u"ABC"_s << u"7 ABC"_s;
        // Case is ignored only to recognise a code. "xof" finds its label, while an unknown "abc"
        // comes back as typed, not in capitals.
        QTest::newRow("unknown lower kept as given") << qint64(7) << u"abc"_s << u"7 abc"_s;
        // With no code the ordinary space after the number remains, so the result is "7 " and not
        // "7".
        QTest::newRow("empty code") << qint64(7) << QString() << u"7 "_s;
    }

    void formatMontantEtLibelle()
    {
        QFETCH(qint64, montant);
        QFETCH(QString, devise);
        QFETCH(QString, expected);
        QCOMPARE(formatMontant(montant, devise), expected);
    }

    // The expected wording keeps "vingt" and "cent" without a plural s (80 is "quatre-vingt", 200
    // is "deux cent"), whereas "million" and "milliard" take one from two upwards. "et" appears in
    // 21, 31 and 61 but not in 71 or 81, and 1000 is "mille" without "un".
    void montantEnLettres_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // From 10^12 the number is split into a count of billions and a rest, each put in words:
        // 1001000000000 is 1001 billions, hence "mille un milliards". When the count itself ends
        // in "million" or "milliard", "de" comes before the last word: 10^15 is 1000000 billions,
        // "un million de milliards", but 1.5 x 10^15 ends its count in "mille" and takes no "de".
        const QList<std::pair<qint64, QString>> table = {
            { 0, u"zéro"_s },
            { 1, u"un"_s },
            { 9, u"neuf"_s },
            { 10, u"dix"_s },
            { 16, u"seize"_s },
            { 17, u"dix-sept"_s },
            { 19, u"dix-neuf"_s },
            { 20, u"vingt"_s },
            { 21, u"vingt et un"_s },
            { 22, u"vingt-deux"_s },
            { 31, u"trente et un"_s },
            { 45, u"quarante-cinq"_s },
            { 61, u"soixante et un"_s },
            { 69, u"soixante-neuf"_s },
            { 70, u"soixante-dix"_s },
            { 71, u"soixante-onze"_s },
            { 72, u"soixante-douze"_s },
            { 73, u"soixante-treize"_s },
            { 74, u"soixante-quatorze"_s },
            { 75, u"soixante-quinze"_s },
            { 76, u"soixante-seize"_s },
            { 77, u"soixante-dix-sept"_s },
            { 78, u"soixante-dix-huit"_s },
            { 79, u"soixante-dix-neuf"_s },
            { 80, u"quatre-vingt"_s },
            { 81, u"quatre-vingt-un"_s },
            { 82, u"quatre-vingt-deux"_s },
            { 83, u"quatre-vingt-trois"_s },
            { 84, u"quatre-vingt-quatre"_s },
            { 85, u"quatre-vingt-cinq"_s },
            { 86, u"quatre-vingt-six"_s },
            { 87, u"quatre-vingt-sept"_s },
            { 88, u"quatre-vingt-huit"_s },
            { 89, u"quatre-vingt-neuf"_s },
            { 90, u"quatre-vingt-dix"_s },
            { 91, u"quatre-vingt-onze"_s },
            { 92, u"quatre-vingt-douze"_s },
            { 93, u"quatre-vingt-treize"_s },
            { 94, u"quatre-vingt-quatorze"_s },
            { 95, u"quatre-vingt-quinze"_s },
            { 96, u"quatre-vingt-seize"_s },
            { 97, u"quatre-vingt-dix-sept"_s },
            { 98, u"quatre-vingt-dix-huit"_s },
            { 99, u"quatre-vingt-dix-neuf"_s },
            { 100, u"cent"_s },
            { 101, u"cent un"_s },
            { 180, u"cent quatre-vingt"_s },
            { 200, u"deux cent"_s },
            { 201, u"deux cent un"_s },
            { 999, u"neuf cent quatre-vingt-dix-neuf"_s },
            { 1000, u"mille"_s },
            { 1001, u"mille un"_s },
            { 2000, u"deux mille"_s },
            { 21000, u"vingt et un mille"_s },
            { 80000, u"quatre-vingt mille"_s },
            { 200000, u"deux cent mille"_s },
            { 1000000, u"un million"_s },
            { 3000000, u"trois millions"_s },
            { 2500000, u"deux millions cinq cent mille"_s },
            { 1234567, u"un million deux cent trente-quatre mille cinq cent soixante-sept"_s },
            { 1000000000, u"un milliard"_s },
            { 2000000000, u"deux milliards"_s },
            { 999999999999,
                u"neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions "
                u"neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"_s },
            { -150, u"moins cent cinquante"_s },
            { -1, u"moins un"_s },
            // Beyond the "milliard" scale the count of billions is worded.
            { 1000000000000, u"mille milliards"_s },
            { 2000000000000, u"deux mille milliards"_s },
            { 1000000000001, u"mille milliards un"_s },
            { 1001000000000, u"mille un milliards"_s },
            { 21000000000000, u"vingt et un mille milliards"_s },
            { 1000000000000000, u"un million de milliards"_s },
            { 3000000000000000, u"trois millions de milliards"_s },
            { 1500000000000000, u"un million cinq cent mille milliards"_s },
            { 1000000000000000000, u"un milliard de milliards"_s },
            { 2000000000000000005, u"deux milliards de milliards cinq"_s },
            { -1000000000000, u"moins mille milliards"_s },
            { std::numeric_limits<qint64>::max(),
                u"neuf milliards deux cent vingt-trois millions trois cent soixante-douze mille trente-six "
                u"milliards huit cent cinquante-quatre millions sept cent soixante-quinze mille huit cent sept"_s },
            { std::numeric_limits<qint64>::min(),
                u"moins neuf milliards deux cent vingt-trois millions trois cent soixante-douze mille "
                u"trente-six milliards huit cent cinquante-quatre millions sept cent soixante-quinze mille "
                u"huit cent huit"_s },
        };
        // The number itself names the row, so a failure shows at once which amount was worded
        // wrongly.
        for (const auto &[n, mots] : table)
            QTest::addRow("%lld", n) << n << mots;
    }

    void montantEnLettres()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(money_format::montantEnLettres(n), expected);
    }

    // The helper words one group of three digits, from 1 to 999. Zero gives an empty text, not
    // "zéro", and so do values outside the range, such as 1000 and -5.
    void centainesEnLettres()
    {
        QCOMPARE(_centainesEnLettres(0), QString());
        QCOMPARE(_centainesEnLettres(1), u"un"_s);
        QCOMPARE(_centainesEnLettres(300), u"trois cent"_s);
        // 971 joins the hundreds and the irregular seventies: "neuf cent" for 900, then
        // "soixante-onze" for 71.
        QCOMPARE(_centainesEnLettres(971), u"neuf cent soixante-onze"_s);
        QCOMPARE(_centainesEnLettres(1000), QString());
        QCOMPARE(_centainesEnLettres(-5), QString());
    }

    void parseMontant_data()
    {
        QTest::addColumn<QString>("texte");
        // No valid result can be mistaken for this marker: the minus sign is dropped while
        // parsing, so amounts read from text are zero or more.
        QTest::addColumn<qint64>("expected"); // -1: nothing
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("letters") << u"abc"_s << qint64(-1);
        // Only the digits 0 to 9 count; separators of either kind and the currency letters are
        // skipped, which leaves 12500.
        QTest::newRow("grouped with currency") << g(u"12 500 F CFA"_s) << qint64(12500);
        QTest::newRow("ordinary and no-break spaces") << u"12 500\u00A0000"_s << qint64(12500000);
        // A comma is skipped like any other character and does not start decimals: "12,50" leaves
        // the digits 1250.
        QTest::newRow("comma") << u"12,50"_s << qint64(1250);
        QTest::newRow("minus dropped") << u"-300"_s << qint64(300);
        QTest::newRow("zero") << u"0"_s << qint64(0);
        QTest::newRow("leading zeros") << u"000042"_s << qint64(42);
        // These are Arabic-Indic digits, which a general Unicode digit test would accept. Here
        // they are skipped, no digit remains and the result is empty.
        QTest::newRow("non-ASCII digits ignored") << u"\u0661\u0662"_s << qint64(-1);
        QTest::newRow("int64 max") << u"9223372036854775807"_s << std::numeric_limits<qint64>::max();
        // One past the largest qint64 gives no amount, neither a wrapped nor a clamped one.
        QTest::newRow("int64 max + 1") << u"9223372036854775808"_s << qint64(-1);
        QTest::newRow("twenty digits") << u"12345678901234567890"_s << qint64(-1);
    }

    void parseMontant()
    {
        QFETCH(QString, texte);
        QFETCH(qint64, expected);
        const auto v = money_format::parseMontant(texte);
        if (expected < 0) {
            QVERIFY(!v.has_value());
        } else {
            // A failed QVERIFY leaves the function, so the optional is never read while empty.
            QVERIFY(v.has_value());
            QCOMPARE(*v, expected);
        }
    }

    // Carets are counted in characters, separators included. When the new text is accepted, the
    // expected caret keeps its distance from the end of the text; when it is refused, the old text
    // and the old caret come back together.
    void groupeMilliersFormatter_data()
    {
        QTest::addColumn<QString>("ancien");
        QTest::addColumn<int>("ancienCurseur");
        QTest::addColumn<QString>("nouveau");
        QTest::addColumn<int>("nouveauCurseur");
        QTest::addColumn<QString>("garde");
        QTest::addColumn<int>("gardeCurseur");

        // An emptied field is accepted as empty. This differs from the "x" row below, where text
        // without a digit brings the old value back.
        QTest::newRow("cleared") << u"5"_s << 1 << QString() << 0 << QString() << 0;
        // The caret was at the end of "1234" and stays at the end of the grouped text, so it moves
        // from 4 to 5 with the added separator.
        QTest::newRow("fourth digit groups") << u"123"_s << 3 << u"1234"_s << 4 << g(u"1 234"_s) << 5;
        QTest::newRow("digit typed in the middle")
            << g(u"1 234"_s) << 1 << g(u"15 234"_s) << 2 << g(u"15 234"_s) << 2;
        // Deleting only the separator changes no digit, so it returns. Three characters follow the
        // caret in "1234", and three must follow it in the five-character result, hence 2.
        QTest::newRow("separator deleted") << g(u"1 234"_s) << 2 << u"1234"_s << 1 << g(u"1 234"_s) << 2;
        QTest::newRow("digit deleted regroups")
            << g(u"12 345"_s) << 6 << g(u"12 34"_s) << 5 << g(u"1 234"_s) << 5;
        QTest::newRow("letter dropped") << u"12"_s << 2 << u"12a"_s << 3 << u"12"_s << 2;
        QTest::newRow("leading zeros go") << u"000"_s << 3 << u"0005"_s << 4 << u"5"_s << 1;
        // Four characters follow the caret but only one is left once the zeros go; 1 - 4 is
        // negative, so the caret stops at 0.
        QTest::newRow("caret clamped at start") << QString() << 0 << u"0001"_s << 0 << u"1"_s << 0;
        QTest::newRow("no digit refused") << u"12"_s << 2 << u"x"_s << 1 << u"12"_s << 2;
        // The added 9 makes 9223372036854775809, above the qint64 maximum that ends in 807, so the
        // keystroke is undone.
        QTest::newRow("overflow refused")
            << g(u"922 337 203 685 477 580"_s) << 23 << g(u"922 337 203 685 477 5809"_s) << 24
            << g(u"922 337 203 685 477 580"_s) << 23;
    }

    void groupeMilliersFormatter()
    {
        QFETCH(QString, ancien);
        QFETCH(int, ancienCurseur);
        QFETCH(QString, nouveau);
        QFETCH(int, nouveauCurseur);
        QFETCH(QString, garde);
        QFETCH(int, gardeCurseur);
        // The old state is the first argument and the new one the second; swapping them would
        // still compile, since both have the same type.
        const SaisieTexte res = GroupeMilliersFormatter::formatEditUpdate(
            { ancien, ancienCurseur }, { nouveau, nouveauCurseur });
        QCOMPARE(res.texte, garde);
        QCOMPARE(res.curseur, gardeCurseur);
    }

    // Evaluates the calls as QML bindings, so it also covers the module import and the conversion
    // of arguments and results between C++ and QML.
    void qmlSingleton()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velaro\nQtObject {\n"
                          " property string montant: MoneyFormat.formatMontant(1500, \"xof\")\n"
                          " property string mots: MoneyFormat.montantEnLettres(21000)\n"
                          " property var rien: MoneyFormat.parseMontant(\"abc\")\n"
                          " property var nombre: MoneyFormat.parseMontant(\"12 500 F\")\n"
                          " property var saisie: MoneyFormat.grouperSaisie(\"123\", 3, \"1234\", 4)\n"
                          " property string date: DateFormat.formatDateIso(\"2025-03-05\")\n"
                          " property string dateIllisible: DateFormat.formatDateIso(\"hier\")\n"
                          "}\n",
            QUrl());
        // create() returns null when the import or the syntax is wrong, and errorString() then
        // says why. The caller owns the object, which is destroyed before the component and the
        // engine declared above it.
        std::unique_ptr<QObject> obj(component.create());
        QVERIFY2(obj, qPrintable(component.errorString()));
        QCOMPARE(obj->property("montant").toString(), u"1"_s + nnbsp + u"500 F CFA"_s);
        QCOMPARE(obj->property("mots").toString(), u"vingt et un mille"_s);
        // An amount that cannot be read must reach QML as no value, not as 0 or -1.
        QVERIFY(obj->property("rien").isNull());
        QCOMPARE(obj->property("nombre").toLongLong(), 12500);
        // The result arrives as a map with the keys "text" and "caret", not the C++ field names
        // texte and curseur.
        const QVariantMap saisie = obj->property("saisie").toMap();
        QCOMPARE(saisie.value(u"text"_s).toString(), g(u"1 234"_s));
        QCOMPARE(saisie.value(u"caret"_s).toInt(), 5);
        QCOMPARE(obj->property("date").toString(), u"05/03/2025"_s);
        // A date that cannot be read gives an empty text, so the word "hier" is not shown back.
        QCOMPARE(obj->property("dateIllisible").toString(), QString());
    }
};

QTEST_MAIN(MoneyFormatTest)
#include "money_format_test.moc"
