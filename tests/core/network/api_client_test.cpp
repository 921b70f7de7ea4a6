/*
 * Drives ApiClient against a local scripted HTTP server and checks both what goes over the wire
 * and what the caller gets back. Each test queues its answers first, since the server hands them
 * out in order, then awaits the client's coroutine tasks and reads the recorded requests. Failures
 * arrive as HttpFailure exceptions, and ApiError turns them into a code and a message for the
 * user. Other tests cover the two hooks: one edits each request before it leaves, the other may
 * replace a failure with a response, usually by sending the request again.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets a scripted answer be a column of the error table below.
Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)

class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    void verbsQueryAndJsonBody();
    void writesAreAnnounced();
    void answerBodiesAreDecoded();
    void errorAnswersBecomeApiErrors_data();
    void errorAnswersBecomeApiErrors();
    void refusedConnectionIsConnexionImpossible();
    void connectTimeOutIsConnexionImpossible();
    void neverAnsweringServerKeepsRequestPendingUntilCancelled();
    void closedWithoutAnswerIsConnectionError();
    void requestHookSetsHeadersOnEveryRequest();
    void failureHookAnswersWithRepeatedRequest();
    void repeatedRequestFailureIsNotFedBackToHook();
    void failureHookCanLetFailureThrough();
    void bytesAnswerKeepsRawBytes();
    void multipartUploadReachesServer();
};

void ApiClientTest::verbsQueryAndJsonBody()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    for (int i = 0; i < 5; ++i)
        server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"ok"_s, true } }));

    // The value holds the characters that break a badly encoded query: a bare "&" would cut it
    // after "Koné", and "+" can be read as a space. It must come back whole on the server's side.
    TestTask::await(client.get(u"/eleves"_s, { { u"q"_s, u"Aïcha + Koné&co"_s }, { u"page"_s, u"2"_s } }));
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: passing through
    // one would turn it into 9007199254740992.
    TestTask::await(client.post(u"/paiements"_s, QJsonObject { { u"montant"_s, qint64(9007199254740993) } }));
    TestTask::await(client.put(u"/classes/c1"_s, QJsonArray { 1, 2 }));
    TestTask::await(client.patch(u"/eleves/e1"_s, QJsonObject { { u"nom"_s, u"Ba"_s } }));
    TestTask::await(client.del(u"/souscriptions/s1"_s));

    const auto &requests = server.requests();
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests[0].method, "GET");
    // Callers give paths relative to the base address, which supplies the /api/v1 prefix.
    QCOMPARE(requests[0].path, u"/api/v1/eleves"_s);
    QCOMPARE(requests[0].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"Aïcha + Koné&co"_s);
    QCOMPARE(requests[0].query.queryItemValue(u"page"_s), u"2"_s);
    QVERIFY(requests[0].body.isEmpty());
    QCOMPARE(requests[1].method, "POST");
    QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/json"));
    // 64-bit amounts travel exactly.
    QCOMPARE(requests[1].body, QByteArray(R"({"montant":9007199254740993})"));
    QCOMPARE(requests[2].method, "PUT");
    QCOMPARE(requests[2].body, QByteArray("[1,2]"));
    QCOMPARE(requests[3].method, "PATCH");
    QCOMPARE(requests[4].method, "DELETE");
    QCOMPARE(requests[4].path, u"/api/v1/souscriptions/s1"_s);
    // No Authorization unless a hook or the caller adds one.
    QVERIFY(!requests[0].header("Authorization"));
}

// Every successful request but a GET or one marked as a read announces a write, once: screens
// are invalidated from it. A refused write announces nothing.
void ApiClientTest::writesAreAnnounced()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    QSignalSpy ecritures(&client, &ApiClient::ecritureAboutie);
    // Six successes cover the GET, the preview marked as a read and the four writes. The seventh
    // answer, the 422, goes to the last POST, so the number and order of the calls below must
    // match this queue.
    for (int i = 0; i < 6; ++i)
        server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"ok"_s, true } }));
    server.enqueue(ScriptedHttpServer::Answer::json(422, QJsonObject { { u"code"_s, u"VALIDATION"_s } }));

    TestTask::await(client.get(u"/eleves"_s));
    QCOMPARE(ecritures.size(), 0);
    RequestOptions lecture;
    // Marks a POST that changes nothing on the server, here a preview. The verb alone would
    // announce it as a write.
    lecture.lecture = true;
    TestTask::await(client.post(u"/paiements/preview"_s, QJsonObject(), {}, lecture));
    QCOMPARE(ecritures.size(), 0);
    TestTask::await(client.post(u"/paiements"_s, QJsonObject()));
    TestTask::await(client.put(u"/classes/c1/bareme"_s, QJsonArray()));
    TestTask::await(client.patch(u"/eleves/e1"_s, QJsonObject()));
    TestTask::await(client.del(u"/souscriptions/s1"_s));
    QCOMPARE(ecritures.size(), 4);
    // The flag proves that the exception was thrown. Without it, a POST that wrongly succeeded
    // would skip the handler, and only the count below could notice.
    bool refuse = false;
    try {
        TestTask::await(client.post(u"/eleves"_s, QJsonObject()));
    } catch (const HttpFailure &) {
        refuse = true;
    }
    QVERIFY(refuse);
    // Still 4: the refused POST added nothing to the four successful writes.
    QCOMPARE(ecritures.size(), 4);
}

void ApiClientTest::answerBodiesAreDecoded()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    // One answer for each way of reading a body: a JSON array, plain text, no content and a JSON
    // object. The 204 and 201 also check that success is not limited to 200.
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonArray { u"a"_s, u"b"_s }));
    server.enqueue(ScriptedHttpServer::Answer::text(200, "bonjour", "text/plain; charset=utf-8"));
    server.enqueue(ScriptedHttpServer::Answer::text(204, ""));
    server.enqueue(ScriptedHttpServer::Answer::json(201, QJsonObject { { u"id"_s, u"x"_s } }));

    const ApiResponse array = TestTask::await(client.get(u"/a"_s));
    QVERIFY(array.body.isArray());
    QCOMPARE(array.body.array().size(), 2);
    const ApiResponse text = TestTask::await(client.get(u"/b"_s));
    // The kind says which accessor fits the body; here the declared text type gives Text rather
    // than JSON.
    QCOMPARE(text.body.kind(), ResponseBody::Kind::Text);
    QCOMPARE(text.body.text(), u"bonjour"_s);
    const ApiResponse empty = TestTask::await(client.post(u"/c"_s));
    QCOMPARE(empty.statusCode, 204);
    QVERIFY(empty.body.isEmpty());
    const ApiResponse created = TestTask::await(client.post(u"/d"_s, QJsonObject {}));
    QCOMPARE(created.statusCode, 201);
    QCOMPARE(created.body.object().value(u"id"_s).toString(), u"x"_s);
}

void ApiClientTest::errorAnswersBecomeApiErrors_data()
{
    QTest::addColumn<ScriptedHttpServer::Answer>("answer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QJsonObject>("details");
    QTest::addColumn<QString>("requestId");

    // Without a message from the server, the text comes from the client's own table, found by the
    // code.
    QTest::newRow("code only: table message")
        << ScriptedHttpServer::Answer::json(400, QJsonObject { { u"code"_s, u"VALIDATION_ERROR"_s } })
        << u"VALIDATION_ERROR"_s << u"Certaines informations saisies sont invalides."_s << QJsonObject {}
        << QString();
    const QJsonObject details { { u"effectif"_s, 40 }, { u"capacite"_s, 40 } };
    // A message sent with a code wins over the table, because it can carry facts such as 40/40.
    // The details and the request identifier are kept as well.
    QTest::newRow("server message and details kept") << ScriptedHttpServer::Answer::json(409,
        QJsonObject { { u"code"_s, u"CLASSE_PLEINE"_s }, { u"message"_s, u"La 6e A est pleine (40/40)."_s },
            { u"details"_s, details }, { u"request_id"_s, u"req-42"_s } })
                                                     << u"CLASSE_PLEINE"_s << u"La 6e A est pleine (40/40)."_s
                                                     << details << u"req-42"_s;
    QTest::newRow("HTML 500") << ScriptedHttpServer::Answer::text(500, "<html><body>Oups</body></html>",
        "text/html") << u"ERREUR_INCONNUE"_s
                              << u"Une erreur inattendue est survenue."_s << QJsonObject {} << QString();
    // Without a code the body is not taken as an API error, so its "boom" must not reach the user
    // and the generic message is shown instead.
    QTest::newRow("object without code")
        << ScriptedHttpServer::Answer::json(500, QJsonObject { { u"message"_s, u"boom"_s } })
        << u"ERREUR_INCONNUE"_s << u"Une erreur inattendue est survenue."_s << QJsonObject {} << QString();
    // A null code counts as no code. The fallback text depends on the status: a 403 gives a milder
    // sentence than the 500 rows above.
    QTest::newRow("null code") << ScriptedHttpServer::Answer::json(
        403, QJsonObject { { u"code"_s, QJsonValue::Null } })
                               << u"ERREUR_INCONNUE"_s << u"Une erreur est survenue."_s << QJsonObject {}
                               << QString();
}

void ApiClientTest::errorAnswersBecomeApiErrors()
{
    QFETCH(ScriptedHttpServer::Answer, answer);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QJsonObject, details);
    QFETCH(QString, requestId);

    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    server.enqueue(answer);
    // Waits for the task and returns the HttpFailure it threw; an empty result means it did not
    // fail that way, so the check below must come before any use.
    const auto failure = TestTask::failure<HttpFailure>(client.post(u"/eleves"_s, QJsonObject {}));
    QVERIFY(failure);
    // BadResponse means that the server did answer, which is why a status code is available,
    // unlike the connection failures tested further down.
    QCOMPARE(failure->kind(), HttpFailure::Kind::BadResponse);
    QCOMPARE(failure->statusCode(), answer.status);
    QCOMPARE(failure->request().path, u"/eleves"_s);

    const ApiError error = ApiError::fromHttpFailure(*failure);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), message);
    QCOMPARE(error.details(), details);
    QCOMPARE(error.requestId().value_or(QString()), requestId);
    QCOMPARE(error.statusCode(), std::optional<int>(answer.status));
}

void ApiClientTest::refusedConnectionIsConnexionImpossible()
{
    ScriptedHttpServer server;
    // Taken while the server still listens, so the client then calls an address whose port has
    // just been closed and the connection is refused.
    const QUrl base = server.baseUrl();
    server.stopListening();
    ApiClient client(base);
    const auto failure = TestTask::failure<HttpFailure>(client.get(u"/auth/me"_s));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), HttpFailure::Kind::ConnectionError);
    // No answer was received, so there is no response to read, and the error has to be recognised
    // from the failure's kind alone.
    QVERIFY(!failure->response());
    QVERIFY(failure->isConnectionFailure());
    QCOMPARE(ApiError::fromHttpFailure(*failure), ApiError::connexionImpossible());
    QCOMPARE(ApiError::fromHttpFailure(*failure).message(),
        u"Impossible de contacter le serveur. Vérifiez votre connexion."_s);
}

void ApiClientTest::connectTimeOutIsConnexionImpossible()
{
    // Declared before the client, so it is destroyed after it and whatever it owns lasts as long
    // as the client does.
    QObject owner;
    ApiClient client(ScriptedHttpServer::unansweredConnectUrl(&owner), 300ms);
    // The 10 s limit is only a guard against a test that never ends; the client should give up
    // after its own 300 ms. run() keeps the exception in the outcome instead of throwing it.
    const auto outcome = TestTask::run(client.get(u"/dashboard/synthese"_s), 10000);
    QVERIFY(outcome->finished);
    QVERIFY(outcome->error);
    try {
        // Rethrowing is how the stored exception gets back its type. One that is not an
        // HttpFailure would escape this handler instead of passing unnoticed.
        std::rethrow_exception(outcome->error);
    } catch (const HttpFailure &failure) {
        QCOMPARE(failure.kind(), HttpFailure::Kind::ConnectionTimeout);
        QVERIFY(!failure.response());
        QCOMPARE(ApiError::fromHttpFailure(failure), ApiError::connexionImpossible());
    }
}

void ApiClientTest::neverAnsweringServerKeepsRequestPendingUntilCancelled()
{
    ScriptedHttpServer server;
    server.enqueue(ScriptedHttpServer::Answer::hang());
    // A short connect time-out must not cut a request that has been sent.
    ApiClient client(server.baseUrl(), 100ms);
    QSignalSpy received(&server, &ScriptedHttpServer::requestReceived);
    // Shared between the test and the running capture, so the result can be looked at while the
    // request is still pending. The task is kept in runner rather than awaited, because awaiting
    // it would block here.
    auto outcome = std::make_shared<TestTask::Outcome<ApiResponse>>();
    auto runner = TestTask::capture(client.get(u"/retards"_s), outcome);
    // Once the server has the request, the connection phase is over and the connect time-out
    // should no longer apply. The spy is created before the request starts, so the signal cannot
    // be missed.
    QVERIFY(received.wait(5000));
    // A second client that starts connecting only now times out later than the first one's 100 ms
    // would have: once it has failed, the first request would have been cut already.
    QObject owner;
    ApiClient later(ScriptedHttpServer::unansweredConnectUrl(&owner), 300ms);
    const auto sentinel = TestTask::run(later.get(u"/dashboard/synthese"_s), 10000);
    // The second client's failure marks the passing of 300 ms since the request arrived, three
    // times the first client's limit. The wait is thus tied to an event and not to a fixed sleep.
    QVERIFY(sentinel->finished && sentinel->error);
    QVERIFY(!outcome->finished);

    client.abortAll();
    // Runs the event loop while waiting, so the test accepts a cancellation that completes at once
    // or only a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 5000);
    try {
        std::rethrow_exception(outcome->error);
    } catch (const HttpFailure &failure) {
        QCOMPARE(failure.kind(), HttpFailure::Kind::Cancelled);
        // A cancelled request must not be reported as a network problem: it gets the generic code,
        // not connexionImpossible, and has no status because nothing was answered.
        QVERIFY(!failure.isConnectionFailure());
        const ApiError error = ApiError::fromHttpFailure(failure);
        QCOMPARE(error.code(), u"ERREUR_INCONNUE"_s);
        QCOMPARE(error.statusCode(), std::nullopt);
    }
}

void ApiClientTest::closedWithoutAnswerIsConnectionError()
{
    ScriptedHttpServer server;
    // Qt repeats once on a connection closed before any answer; both attempts are closed.
    server.enqueue(ScriptedHttpServer::Answer::close());
    server.enqueue(ScriptedHttpServer::Answer::close());
    ApiClient client(server.baseUrl());
    const auto failure = TestTask::failure<HttpFailure>(client.get(u"/classes"_s));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), HttpFailure::Kind::ConnectionError);
}

void ApiClientTest::requestHookSetsHeadersOnEveryRequest()
{
    ScriptedHttpServer server;
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
    ApiClient client(server.baseUrl());
    QByteArray token = "t1";
    // The token is captured by reference, so each request reads its value at the moment it is
    // sent; the change to t2 below needs no new hook.
    client.setRequestHook([&token](ApiRequest &request) {
        if (!request.path.contains(u"/auth/login"_s))
            request.setHeader("Authorization", "Bearer " + token);
    });
    RequestOptions options;
    // The caller's header differs from the hook's only by its case. Names are compared without
    // case, so the hook's "Bearer t1" must replace the stale value, while the unrelated X-Trace
    // goes through untouched.
    options.headers = { { "authorization", "Bearer stale" }, { "X-Trace", "1" } };
    TestTask::await(client.get(u"/eleves"_s, {}, options));
    token = "t2";
    TestTask::await(client.post(u"/auth/login"_s, QJsonObject {}));

    QCOMPARE(server.requests()[0].header("Authorization"), QByteArray("Bearer t1"));
    QCOMPARE(server.requests()[0].header("X-Trace"), QByteArray("1"));
    // The hook skips the login path, so the new token t2 must not appear there.
    QVERIFY(!server.requests()[1].header("Authorization"));
}

void ApiClientTest::failureHookAnswersWithRepeatedRequest()
{
    ScriptedHttpServer server;
    server.enqueue(
        ScriptedHttpServer::Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"total"_s, 3 } }));
    ApiClient client(server.baseUrl());
    QByteArray token = "old";
    int requestHookRuns = 0;
    int failureHookRuns = 0;
    client.setRequestHook([&](ApiRequest &request) {
        ++requestHookRuns;
        request.setHeader("Authorization", "Bearer " + token);
    });
    // The return type has to be written out, as a coroutine's cannot be deduced. A returned
    // response becomes the caller's result, while nullopt leaves the failure as it is. The
    // captured variables are used when a request fails, so they must outlive the calls made
    // through the client.
    client.setFailureHook([&](const HttpFailure &failure) -> QCoro::Task<std::optional<ApiResponse>> {
        ++failureHookRuns;
        if (failure.statusCode() != 401)
            co_return std::nullopt;
        token = "new"; // as a token refresh would
        // A copy, as the failure is const. The repeated mark must be set before sending: it keeps
        // a second failure from entering this hook again, which could otherwise go on without end.
        ApiRequest again = failure.request();
        again.repeated = true;
        co_return co_await client.send(again);
    });

    const ApiResponse response = TestTask::await(
        client.post(u"/paiements"_s, QJsonObject { { u"montant"_s, 5000 } }, { { u"a"_s, u"1"_s } }));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body.object().value(u"total"_s).toInt(), 3);
    // The request hook also runs for the repeated request, and that is how the new token gets into
    // it. The failure hook runs once, for the 401 only.
    QCOMPARE(requestHookRuns, 2);
    QCOMPARE(failureHookRuns, 1);
    const auto &requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer old"));
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer new"));
    // Sent again unchanged.
    QCOMPARE(requests[1].method, requests[0].method);
    QCOMPARE(requests[1].body, requests[0].body);
    QCOMPARE(requests[1].query.toString(), requests[0].query.toString());
}

void ApiClientTest::repeatedRequestFailureIsNotFedBackToHook()
{
    ScriptedHttpServer server;
    server.enqueue(
        ScriptedHttpServer::Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    server.enqueue(
        ScriptedHttpServer::Answer::json(404, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s } }));
    ApiClient client(server.baseUrl());
    int failureHookRuns = 0;
    std::optional<int> repeatedStatus;
    client.setFailureHook([&](const HttpFailure &failure) -> QCoro::Task<std::optional<ApiResponse>> {
        ++failureHookRuns;
        ApiRequest again = failure.request();
        again.repeated = true;
        // The repeated request gets the 404, which has to be caught here: left alone, it would
        // leave the hook as an exception instead of letting it return nullopt.
        try {
            co_return co_await client.send(again);
        } catch (const HttpFailure &repeatedFailure) {
            repeatedStatus = repeatedFailure.statusCode();
        }
        co_return std::nullopt;
    });

    const auto failure = TestTask::failure<HttpFailure>(client.get(u"/eleves/e1"_s));
    QVERIFY(failure);
    // One run for two failures: the 401 entered the hook, the 404 of the marked request did not.
    QCOMPARE(failureHookRuns, 1);
    QCOMPARE(repeatedStatus, std::optional<int>(404));
    // The caller receives the first failure.
    QCOMPARE(failure->statusCode(), std::optional<int>(401));
    // The 401 carried no message, so the text comes from the client's table. A 404 in its place
    // would have told the user something else.
    QCOMPARE(ApiError::fromHttpFailure(*failure).message(),
        u"Votre session a expiré. Veuillez vous reconnecter."_s);
    QCOMPARE(server.requests().size(), 2);
}

void ApiClientTest::failureHookCanLetFailureThrough()
{
    ScriptedHttpServer server;
    server.stopListening();
    ApiClient client(server.baseUrl());
    int failureHookRuns = 0;
    // The hook is called for failures without any response too, so it cannot assume there is a
    // status code. By returning nullopt it hands the connection error on to the caller.
    client.setFailureHook([&](const HttpFailure &) -> QCoro::Task<std::optional<ApiResponse>> {
        ++failureHookRuns;
        co_return std::nullopt;
    });
    const auto failure = TestTask::failure<HttpFailure>(client.get(u"/eleves"_s));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), HttpFailure::Kind::ConnectionError);
    QCOMPARE(failureHookRuns, 1);
}

void ApiClientTest::bytesAnswerKeepsRawBytes()
{
    ScriptedHttpServer server;
    // The length is needed because of the zero byte: without it the array would stop there and
    // hold 11 bytes instead of 17, and a client that cuts at a zero would not be noticed.
    const QByteArray pdf("%PDF-1.4\n\xff\xfe\x00\x01 fin", 17);
    server.enqueue(ScriptedHttpServer::Answer::bytes(200, pdf, "application/pdf"));
    // Declared as JSON and valid as such, yet asBytes must win over the content type, or a file
    // would reach the caller parsed instead of as sent.
    server.enqueue(ScriptedHttpServer::Answer::bytes(200, "[1,2]", "application/json"));
    server.enqueue(
        ScriptedHttpServer::Answer::json(404, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s } }));
    ApiClient client(server.baseUrl());
    RequestOptions asBytes;
    asBytes.asBytes = true;

    const ApiResponse document = TestTask::await(client.get(u"/paiements/p1/recu"_s, {}, asBytes));
    QCOMPARE(document.body.kind(), ResponseBody::Kind::Bytes);
    QCOMPARE(document.body.bytes(), pdf);
    const ApiResponse json = TestTask::await(client.get(u"/rapports/retards.csv"_s, {}, asBytes));
    QCOMPARE(json.body.kind(), ResponseBody::Kind::Bytes);
    QCOMPARE(json.body.bytes(), QByteArray("[1,2]"));
    // The server's error body still reaches the user when a document cannot be produced.
    const auto failure = TestTask::failure<HttpFailure>(client.get(u"/paiements/p2/recu"_s, {}, asBytes));
    QVERIFY(failure);
    // asBytes applies to successful answers only: the error body is still decoded, so its code can
    // be read.
    QCOMPARE(ApiError::fromHttpFailure(*failure).code(), u"RESSOURCE_INTROUVABLE"_s);
}

void ApiClientTest::multipartUploadReachesServer()
{
    ScriptedHttpServer server;
    server.enqueue(
        ScriptedHttpServer::Answer::json(200, QJsonObject { { u"logo_url"_s, u"/logos/1.png"_s } }));
    ApiClient client(server.baseUrl());
    QByteArray seenAuthorization;
    client.setRequestHook([&](ApiRequest &request) { request.setHeader("Authorization", "Bearer tok"); });
    MultipartBody body;
    // Accented on purpose of encoding: the field has to arrive as UTF-8, which the last check
    // compares byte for byte.
    body.fields = { { u"description"_s, u"Blason été"_s } };
    const QByteArray png("\x89PNG\r\n\x1a\n-data-", 14);
    body.file = MultipartFile { u"file"_s, u"logo.png"_s, "image/png", png };

    const ApiResponse response = TestTask::await(client.upload(u"/etablissement/logo"_s, body));
    QCOMPARE(response.body.object().value(u"logo_url"_s).toString(), u"/logos/1.png"_s);

    const auto &request = server.requests().at(0);
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, u"/api/v1/etablissement/logo"_s);
    // The boundary differs between requests, so only the start is compared. It must be announced
    // in this header, or the server could not split the parts.
    QVERIFY(
        request.header("Content-Type").value_or(QByteArray()).startsWith("multipart/form-data; boundary="));
    // Uploads pass through the request hook like the JSON requests do.
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    QVERIFY(request.body.contains(R"(name="file"; filename="logo.png")"));
    QVERIFY(request.body.contains("Content-Type: image/png"));
    // The file has to be sent raw: its CR LF and bytes above 127 would show any text conversion or
    // re-encoding.
    QVERIFY(request.body.contains(png));
    QVERIFY(request.body.contains(R"(name="description")"));
    QVERIFY(request.body.contains(QStringLiteral("Blason été").toUtf8()));
}

// A QCoreApplication is enough: the client and the server need an event loop, but no display.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
