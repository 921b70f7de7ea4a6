/*
 * Sends requests straight to the router, with an in-memory database and no network, to see how it
 * handles a handler that throws. An unexpected failure must give a 500 with a neutral body and a
 * single log line that the operator can match by request id, while an expected refusal leaves the
 * log empty. Both tests swap Qt's message handler around the dispatch and collect the messages in
 * a shared list.
 */
#include "common/database.h"
#include "http/context.h"
#include "http/router.h"

#include <QJsonDocument>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace velaro::server;

namespace {

// A Qt message handler is a plain function pointer and cannot capture anything, so the messages go
// to a global list that each test clears first.
QStringList g_journal;

void capturer(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories are dropped, so Qt's own warnings cannot upset the line counts.
    if (QByteArrayView(context.category) == "velaro.server")
        g_journal << message;
}

} // namespace

// An unexpected failure in a handler, dispatched in-process: the answer and the operator's log line.
class RouterTest : public QObject {
    Q_OBJECT

private slots:
    void panneInattendue_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("cause");
        // The cause is text that must appear in the log and must not appear in the answer.
        QTest::newRow("std::exception") << u"/essais/{id}/exception"_s << u"panne de calcul"_s;
        QTest::newRow("sqlite") << u"/essais/{id}/sqlite"_s << u"no such table"_s;
    }

    void panneInattendue()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, cause);

        Database db;
        db.open(u":memory:"_s);
        Services services { db, {} };
        Router router;
        router.post(
            u"/essais/{id}/exception"_s,
            [](RequestContext &) -> Response { throw std::runtime_error("panne de calcul"); }, Acces::Public);
        router.post(
            u"/essais/{id}/sqlite"_s,
            [](RequestContext &ctx) -> Response {
                // The table does not exist, so the statement throws and the 204 below is not
                // reached.
                ctx.db.exec(u"UPDATE table_absente SET x = 1"_s);
                return Response::noContent();
            },
            Acces::Public);

        Request req;
        req.method = HttpMethod::Post;
        // replace() works in place, so it is given a copy: the pattern is needed intact for the
        // log check.
        req.path = QString(pattern).replace(u"{id}"_s, u"eleve-secret-42"_s);
        req.requestId = u"req-7f3a"_s;
        // The body and the header carry secrets on purpose, so the test can check that none of
        // them reaches the log.
        req.rawBody = R"({"mot_de_passe":"Sesame-2026!"})";
        req.headers = { { "Authorization", "Bearer jeton-tres-secret" } };

        g_journal.clear();
        const QtMessageHandler precedent = qInstallMessageHandler(capturer);
        const Response r = router.dispatch(services, req);
        // The previous handler is put back before the first check, because a failing QCOMPARE
        // returns from the function at once.
        qInstallMessageHandler(precedent);

        QCOMPARE(r.status, 500);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body.value(u"code"_s).toString(), u"ERREUR_INTERNE"_s);
        QCOMPARE(body.value(u"request_id"_s).toString(), u"req-7f3a"_s);
        QVERIFY(body.contains(u"details"_s));
        // The user reads French, never the technical cause.
        QVERIFY(!QString::fromUtf8(r.body).contains(cause));

        QCOMPARE(g_journal.size(), 1);
        const QString ligne = g_journal.constFirst();
        QVERIFY2(ligne.contains(u"req-7f3a"_s), qPrintable(ligne));
        // The line names the route by its pattern, with {id} left unfilled.
        QVERIFY2(ligne.contains(u"POST "_s + pattern), qPrintable(ligne));
        QVERIFY2(ligne.contains(cause), qPrintable(ligne));
        for (const QString &secret : { u"Sesame-2026!"_s, u"mot_de_passe"_s, u"jeton-tres-secret"_s })
            QVERIFY2(!ligne.contains(secret), qPrintable(ligne));
        // The write was rolled back with the request: the connection is usable again.
        QVERIFY(!db.inTransaction());
    }

    void refusAttenduNonJournalise()
    {
        Database db;
        db.open(u":memory:"_s);
        Services services { db, {} };
        Router router;
        // An ApiException is an answer the handler chose: it becomes a 404 that still carries the
        // request id, and it is no news for the operator.
        router.get(
            u"/essais"_s, [](RequestContext &) -> Response { throw ApiException::introuvable(); },
            Acces::Public);
        Request req;
        req.method = HttpMethod::Get;
        req.path = u"/essais"_s;
        req.requestId = u"req-1"_s;

        g_journal.clear();
        const QtMessageHandler precedent = qInstallMessageHandler(capturer);
        const Response r = router.dispatch(services, req);
        qInstallMessageHandler(precedent);

        QCOMPARE(r.status, 404);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value(u"request_id"_s).toString(), u"req-1"_s);
        QVERIFY(g_journal.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RouterTest)
#include "router_test.moc"
