/*
 * Checks how the dashboard repository fetches late-payment rows, both the JSON it decodes and the
 * requests it sends. Two helpers build rows and page bodies whose values follow from the row
 * number. The first test feeds such bodies straight to the reader, while the others queue them on
 * a scripted HTTP server, await the repository call, then look at the recorded requests by index.
 * Answers are queued before the call that consumes them, in the order the pages are asked for.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/dashboard/domain/retard_list.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// The row number goes into both ids, the name and the amount, so ligne(1) carries e1, i1 and a
// reste of 1001. The phone is present but empty and the matricule is null, two cases the reader
// has to accept.
QJsonObject ligne(int n)
{
    return { { u"eleve_id"_s, u"e%1"_s.arg(n) }, { u"inscription_id"_s, u"i%1"_s.arg(n) },
        { u"nom"_s, u"Élève %1"_s.arg(n) }, { u"classe"_s, u"CM1"_s }, { u"reste"_s, 1000 + n },
        { u"parent_nom"_s, u"Parent"_s }, { u"parent_tel"_s, u""_s }, { u"matricule"_s, QJsonValue::Null } };
}

// Rows are numbered from (numero - 1) * 100, so page 2 starts at row 100 and ids stay distinct
// across pages of up to 100 rows. The total is passed in, not counted, which lets a test announce
// more rows than it serves.
QJsonObject page(int numero, int lignes, qint64 total)
{
    QJsonArray items;
    for (int i = 0; i < lignes; ++i)
        items.append(ligne((numero - 1) * 100 + i));
    return { { u"items"_s, items }, { u"total"_s, total }, { u"page"_s, numero }, { u"page_size"_s, 100 } };
}

} // namespace

class RetardsRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    void readsAPageAndRefusesAMalformedOne()
    {
        const RetardListResult r = RetardListResult::fromJson(page(1, 2, 45));
        QCOMPARE(r.items.size(), 2);
        // The total comes from the body: 45 is kept although the page holds 2 rows.
        QCOMPARE(r.total, 45);
        QCOMPARE(r.items.at(1).reste, 1001);
        QCOMPARE(r.items.at(0).matricule, std::nullopt);
        QJsonObject avecMatricule = ligne(0);
        avecMatricule.insert(u"matricule"_s, u"M-1"_s);
        QCOMPARE(RetardListItem::fromJson(avecMatricule).matricule, std::optional<QString>(u"M-1"_s));
        // Each of these keys is removed in turn from the second row only, so one bad row after a
        // good one must reject the whole page. The matricule is not in the list because it may be
        // null.
        for (const QString &cle : { u"eleve_id"_s, u"inscription_id"_s, u"nom"_s, u"classe"_s, u"reste"_s,
                 u"parent_nom"_s, u"parent_tel"_s }) {
            // Qt's JSON accessors return copies, so the edited row has to be put back into the
            // array and the array back into the page.
            QJsonObject p = page(1, 2, 2);
            QJsonArray items = p.value(u"items"_s).toArray();
            QJsonObject l = items.at(1).toObject();
            l.remove(cle);
            items.replace(1, l);
            p.insert(u"items"_s, items);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, RetardListResult::fromJson(p));
        }
    }

    void queryKeysInOrder()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        DashboardRepository repo(api);
        server.enqueue(Answer::json(200, page(3, 0, 0)));
        server.enqueue(Answer::json(200, page(1, 0, 0)));
        TestTask::await(repo.retards(u"c-1"_s, 3));
        TestTask::await(repo.retards(std::nullopt, 1, 50));
        QCOMPARE(server.requests().at(0).path, u"/api/v1/retards"_s);
        QCOMPARE(server.requests().at(0).query.queryItems(),
            (QList<std::pair<QString, QString>> { { u"classe_id"_s, u"c-1"_s }, { u"page"_s, u"3"_s },
                { u"page_size"_s, u"20"_s } }));
        // Without a class the classe_id key is left out altogether, not sent empty.
        QCOMPARE(server.requests().at(1).query.queryItems(),
            (QList<std::pair<QString, QString>> { { u"page"_s, u"1"_s }, { u"page_size"_s, u"50"_s } }));
    }

    // pages: rows on each page the server gives; total: what it counts over all pages.
    void retardsTousStops_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("requetes");
        QTest::addColumn<int>("lignes");
        QTest::addColumn<bool>("incomplet");
        QTest::newRow("total reached") << QList<int> { 100, 50 } << qint64(150) << 2 << 150 << false;
        QTest::newRow("one short page") << QList<int> { 7 } << qint64(7) << 1 << 7 << false;
        QTest::newRow("nothing late") << QList<int> { 0 } << qint64(0) << 1 << 0 << false;
        // An empty page ends the reading even though 100 rows are far from 500, and the list is
        // not flagged incomplete.
        QTest::newRow("empty page under the total") << QList<int> { 100, 0 } << qint64(500) << 2 << 100 << false;
        // These two rows sit on either side of the 200-page limit. 200 pages of 100 give 20000
        // rows and reach the total; with 20100 announced, reading still stops after request 200,
        // 100 rows short, and incomplet is true.
        QTest::newRow("exactly 200 full pages") << QList<int>(200, 100) << qint64(20000) << 200 << 20000 << false;
        QTest::newRow("more than 200 pages") << QList<int>(201, 100) << qint64(20100) << 200 << 20000 << true;
    }

    void retardsTousStops()
    {
        QFETCH(QList<int>, pages);
        QFETCH(qint64, total);
        QFETCH(int, requetes);
        QFETCH(int, lignes);
        QFETCH(bool, incomplet);
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        DashboardRepository repo(api);
        for (int i = 0; i < pages.size(); ++i)
            server.enqueue(Answer::json(200, page(i + 1, pages.at(i), total)));
        const RetardsTous tous = TestTask::await(repo.retardsTous(u"c-2"_s), 60000);
        QCOMPARE(server.requests().size(), requetes);
        QCOMPARE(tous.items.size(), lignes);
        QCOMPARE(tous.incomplet, incomplet);
        QCOMPARE(tous.total, total);
        for (int i = 0; i < requetes; ++i) {
            QCOMPARE(server.requests().at(i).query.queryItemValue(u"page"_s), QString::number(i + 1));
            QCOMPARE(server.requests().at(i).query.queryItemValue(u"page_size"_s), u"100"_s);
            QCOMPARE(server.requests().at(i).query.queryItemValue(u"classe_id"_s), u"c-2"_s);
        }
    }

    // The first page holds 100 of 300 rows, so a second one is requested. Its 403 must come out as
    // the error itself, and the 100 rows already read are not returned as a partial list.
    void aFailedPageFailsTheWholeList()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        DashboardRepository repo(api);
        server.enqueue(Answer::json(200, page(1, 100, 300)));
        server.enqueue(Answer::json(403,
            QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s }, { u"message"_s, u"Accès refusé."_s } }));
        const std::optional<ApiError> e = TestTask::failure<ApiError>(repo.retardsTous(std::nullopt));
        QVERIFY(e);
        QCOMPARE(e->message(), u"Accès refusé."_s);
    }
};

QTEST_GUILESS_MAIN(RetardsRepositoryTest)
#include "retards_repository_test.moc"
