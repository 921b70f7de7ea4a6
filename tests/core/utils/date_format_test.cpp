/*
 * Checks the two date conversions: ISO text to day/month/year, and QDate to ISO text for the API.
 * Unreadable text must throw DateIllisible, whereas an invalid QDate simply gives an empty string.
 */
#include "core/utils/date_format.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace date_format;

class DateFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formatDateIso_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("expected"); // null: unreadable
        QTest::newRow("date") << u"2025-03-05"_s << u"05/03/2025"_s;
        // The year keeps four digits in both directions, so 987 is written 0987.
        QTest::newRow("year 987") << u"0987-03-05"_s << u"05/03/0987"_s;
        QTest::newRow("date-time without zone") << u"2025-12-31T23:30:00"_s << u"31/12/2025"_s;
        QTest::newRow("UTC date-time") << u"2025-03-05T23:59:59.123Z"_s << u"05/03/2025"_s;
        // 00:30 at +01:00 is 23:30 UTC on the day before, so the 6th becomes the 5th.
        QTest::newRow("offset read in UTC") << u"2025-03-06T00:30:00+01:00"_s << u"05/03/2025"_s;
        QTest::newRow("space separator") << u"2025-03-05 08:00:00"_s << u"05/03/2025"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("words") << u"hier"_s << QString();
        QTest::newRow("french form") << u"05/03/2025"_s << QString();
        QTest::newRow("no such day") << u"2025-02-30"_s << QString();
        QTest::newRow("short year") << u"25-03-05"_s << QString();
        // The date part is valid here, but an impossible hour makes the whole text unreadable.
        QTest::newRow("bad time") << u"2025-03-05T25:00:00"_s << QString();
    }

    void formatDateIso()
    {
        QFETCH(QString, texte);
        QFETCH(QString, expected);
        // The null string marks the rows that must throw, so it has to be tested before any
        // comparison.
        if (expected.isNull())
            QVERIFY_THROWS_EXCEPTION(DateIllisible, date_format::formatDateIso(texte));
        else
            QCOMPARE(date_format::formatDateIso(texte), expected);
    }

    void formatDateForApi()
    {
        // The namespace is spelt out because, inside the class, the slot of the same name hides
        // the function.
        QCOMPARE(date_format::formatDateForApi(QDate(2025, 3, 5)), u"2025-03-05"_s);
        QCOMPARE(date_format::formatDateForApi(QDate(987, 12, 1)), u"0987-12-01"_s);
        QCOMPARE(date_format::formatDateForApi(QDate(2024, 2, 29)), u"2024-02-29"_s);
        QCOMPARE(date_format::formatDateForApi(QDate()), QString());
    }
};

QTEST_MAIN(DateFormatTest)
#include "date_format_test.moc"
