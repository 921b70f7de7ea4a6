/*
 * Checks AuthRepository through real HTTP exchanges with a ScriptedHttpServer. Most tests queue
 * answers or set a fallback, await repository calls through TestTask, then look at the parsed
 * result, the error or the recorded requests. Queued answers have to be in the order of the calls
 * that use them. The later tests pass short delays to the repository to provoke time-outs, and the
 * last one reads the limits set on its two clients without sending a request.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/http_failure.h"
#include "core/network/json_reader.h"
#include "features/auth/data/auth_repository.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The role is a parameter so that the me answer can differ from the one in the login answer: a
// SECRETAIRE read back there cannot come from the default ADMIN.
QJsonObject userJson(const QString &role = u"ADMIN"_s)
{
    return QJsonObject { { u"id"_s, u"u1"_s }, { u"nom_complet"_s, u"Awa Diop"_s },
        { u"email"_s, u"awa@e.sn"_s }, { u"role"_s, role }, { u"actif"_s, true } };
}

// Has no "etablissements" key on purpose. Tests that need the key insert it into their own copy,
// and loginAnswerWithoutEstablishments relies on its absence for the first of its two answers.
QJsonObject tokenPair()
{
    return QJsonObject { { u"access"_s, u"acc"_s }, { u"refresh"_s, u"ref"_s }, { u"user"_s, userJson() } };
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Every test builds its own
// repository, so neither queued answers nor recorded requests pass from one test to the next.
class AuthRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    void everyOperationSendsItsRequest();
    void loginAnswerWithoutEstablishments();
    void missingUserIsReadingError();
    void serverErrorsReachCallerAsHttpFailure();
    void logoutNeverFails();
    // Qt Test pairs this slot with the one below by the _data suffix: it fills the table first,
    // then silentServerTimesOut runs once for each row.
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void unreachableServerTimesOutConnecting();
    void refreshAndMeHaveNoTimeOut();
};

void AuthRepositoryTest::everyOperationSendsItsRequest()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl());
    QJsonObject selected = tokenPair();
    selected.insert(
        u"etablissements"_s, QJsonArray { QJsonObject { { u"id"_s, u"e1"_s }, { u"nom"_s, u"Un"_s } } });
    // The seven answers follow the order of the calls below: login, refresh, me,
    // mesEtablissements, selectEtablissement, changerMotDePasse, logout. Moving a call without its
    // answer would hand it JSON of another shape; the refresh answer, for instance, has no user.
    server.enqueue(ScriptedHttpServer::Answer::json(200, tokenPair()));
    server.enqueue(ScriptedHttpServer::Answer::json(
        200, QJsonObject { { u"access"_s, u"a2"_s }, { u"refresh"_s, u"r2"_s } }));
    server.enqueue(ScriptedHttpServer::Answer::json(200, userJson(u"SECRETAIRE"_s)));
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonArray {}));
    server.enqueue(ScriptedHttpServer::Answer::json(200, selected));
    server.enqueue(ScriptedHttpServer::Answer::json(200, userJson()));
    server.enqueue(ScriptedHttpServer::Answer::json(204, QJsonObject {}));

    // The password has a space at each end, and the expected body further down keeps both.
    // Trimming it on the way out would make the body comparison fail.
    const LoginResult login = TestTask::await(repository.login(u"awa@e.sn"_s, u" mot de passe "_s));
    QCOMPARE(login.access, u"acc"_s);
    const RefreshResult refreshed = TestTask::await(repository.refresh(u"ref"_s));
    QCOMPARE(refreshed.access, u"a2"_s);
    QCOMPARE(refreshed.refresh, u"r2"_s);
    QCOMPARE(TestTask::await(repository.me(u"a2"_s)).role(), UserRole::secretaire);
    QVERIFY(TestTask::await(repository.mesEtablissements(u"a2"_s)).isEmpty());
    const LoginResult selection = TestTask::await(repository.selectEtablissement(u"a2"_s, u"e1"_s));
    QCOMPARE(selection.etablissements.size(), 1);
    QCOMPARE(TestTask::await(repository.changerMotDePasse(u"a3"_s, u"ancien"_s, u"nouveau"_s)).id(), u"u1"_s);
    TestTask::await(repository.logout(u"r2"_s));

    // One request as the server should have received it. Rows for GET leave the body as an empty
    // object, which is what the comparison expects of a request without JSON.
    struct Expected {
        QByteArray method;
        QString path;
        QJsonObject body;
        QByteArray authorization; // empty: none
    };
    // Same order as the calls above. The tokens a2 and a3 differ so that a row proves the token
    // given to that very call was sent, while login, refresh and logout must carry no
    // Authorization header at all, even though logout runs after tokens were issued.
    const QList<Expected> expected {
        { "POST", u"/api/v1/auth/login"_s,
            QJsonObject { { u"identifiant"_s, u"awa@e.sn"_s }, { u"mot_de_passe"_s, u" mot de passe "_s } },
            {} },
        { "POST", u"/api/v1/auth/refresh"_s, QJsonObject { { u"refresh"_s, u"ref"_s } }, {} },
        { "GET", u"/api/v1/auth/me"_s, {}, "Bearer a2" },
        { "GET", u"/api/v1/auth/mes-etablissements"_s, {}, "Bearer a2" },
        { "POST", u"/api/v1/auth/select-etablissement"_s, QJsonObject { { u"etablissement_id"_s, u"e1"_s } },
            "Bearer a2" },
        { "POST", u"/api/v1/auth/changer-mot-de-passe"_s,
            QJsonObject {
                { u"ancien_mot_de_passe"_s, u"ancien"_s }, { u"nouveau_mot_de_passe"_s, u"nouveau"_s } },
            "Bearer a3" },
        { "POST", u"/api/v1/auth/logout"_s, QJsonObject { { u"refresh"_s, u"r2"_s } }, {} },
    };
    const auto &requests = server.requests();
    // Has to come before the loop: QCOMPARE returns from the test when the sizes differ, so
    // requests[i] below cannot run past the end.
    QCOMPARE(requests.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Names the request actually received, for instance "GET /api/v1/auth/me", so a failed
        // check tells which step went wrong. It is a named variable because constData() points
        // into it and must stay valid while QVERIFY2 uses it.
        const QByteArray context = requests[i].method + ' ' + requests[i].path.toUtf8();
        QVERIFY2(requests[i].method == expected[i].method, context.constData());
        QVERIFY2(requests[i].path == expected[i].path, context.constData());
        QVERIFY2(requests[i].jsonBody().toObject() == expected[i].body, context.constData());
        // An absent header becomes an empty QByteArray, which equals the empty authorization of
        // the rows that expect none.
        QVERIFY2(requests[i].header("Authorization").value_or(QByteArray()) == expected[i].authorization,
            context.constData());
    }
}

void AuthRepositoryTest::loginAnswerWithoutEstablishments()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl());
    QJsonObject answer = tokenPair();
    // A key present with null and a missing key are different JSON, and both must read as an empty
    // list.
    answer.insert(u"etablissements"_s, QJsonValue::Null);
    server.enqueue(ScriptedHttpServer::Answer::json(200, tokenPair()));
    server.enqueue(ScriptedHttpServer::Answer::json(200, answer));
    // The first pass gets the answer without the key, the second the one with null. The
    // expectations are the same: no establishments, no choice to make, and the user still read in
    // full.
    for (int i = 0; i < 2; ++i) {
        const LoginResult result = TestTask::await(repository.login(u"id"_s, u"pw"_s));
        QVERIFY(result.etablissements.isEmpty());
        QVERIFY(!result.doitChoisirEtablissement);
        QCOMPARE(result.user.nomComplet(), u"Awa Diop"_s);
    }
}

void AuthRepositoryTest::missingUserIsReadingError()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl());
    // Both tokens are there but the user is not, so the status is a success and only the reading
    // of the body can fail. The second answer is an object where mesEtablissements expects an
    // array.
    server.enqueue(ScriptedHttpServer::Answer::json(
        200, QJsonObject { { u"access"_s, u"a"_s }, { u"refresh"_s, u"r"_s } }));
    server.enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"pas"_s, u"un tableau"_s } }));
    const auto outcome = TestTask::run(repository.login(u"id"_s, u"pw"_s));
    // The error must be known to be set before the next line, because std::rethrow_exception has
    // undefined behaviour on a null exception_ptr.
    QVERIFY(outcome->finished && outcome->error);
    QVERIFY_THROWS_EXCEPTION(JsonReadError, std::rethrow_exception(outcome->error));
    QVERIFY(TestTask::failure<JsonReadError>(repository.mesEtablissements(u"a"_s)));
}

void AuthRepositoryTest::serverErrorsReachCallerAsHttpFailure()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl());
    server.enqueue(
        ScriptedHttpServer::Answer::json(401, QJsonObject { { u"code"_s, u"IDENTIFIANTS_INVALIDES"_s } }));
    server.enqueue(
        ScriptedHttpServer::Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    // The failure keeps enough of the answer for ApiError to turn the code IDENTIFIANTS_INVALIDES
    // into the message shown for a wrong login.
    const auto failure = TestTask::failure<HttpFailure>(repository.login(u"id"_s, u"faux"_s));
    QVERIFY(failure);
    QCOMPARE(ApiError::fromHttpFailure(*failure).message(), u"Identifiant ou mot de passe incorrect."_s);
    // No refresh-and-repeat of its own: the 401 comes back after one request.
    QVERIFY(TestTask::failure<HttpFailure>(repository.me(u"expire"_s)));
    // One request for login and one for me. A silent refresh or a repeat after the 401 would raise
    // the count above 2.
    QCOMPARE(server.requests().size(), 2);
}

void AuthRepositoryTest::logoutNeverFails()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl());
    // The first failure is an answer: status 500 with a body that is HTML, not JSON. The second,
    // further down, happens once the server has stopped listening. In both cases logout must
    // finish without an error.
    server.enqueue(ScriptedHttpServer::Answer::text(500, "<html>panne</html>", "text/html"));
    auto outcome = TestTask::run(repository.logout(u"r"_s));
    QVERIFY(outcome->finished);
    QVERIFY(!outcome->error);

    server.stopListening();
    outcome = TestTask::run(repository.logout(u"r"_s));
    QVERIFY(outcome->finished);
    QVERIFY(!outcome->error);
}

namespace {

// Replaces the default delays of 10 and 20 seconds, so that each time-out test waits about 300 ms.
constexpr DelaisConnexion courts { .connexion = std::chrono::milliseconds(300), .reponse = std::chrono::milliseconds(300) };

} // namespace

// A server that accepts the connection and never answers: the operations a person waits for end
// with a receive time-out (logout, which never fails, simply completes).
void AuthRepositoryTest::silentServerTimesOut_data()
{
    // The column holds the key that silentServerTimesOut compares in its if chain. A new row needs
    // a branch there too; without one no call is made, failure stays empty and the test fails.
    QTest::addColumn<QString>("operation");
    QTest::newRow("login") << u"login"_s;
    QTest::newRow("select-etablissement") << u"select"_s;
    QTest::newRow("changer-mot-de-passe") << u"changer"_s;
    QTest::newRow("mes-etablissements") << u"liste"_s;
    QTest::newRow("logout") << u"logout"_s;
}

void AuthRepositoryTest::silentServerTimesOut()
{
    QFETCH(QString, operation);
    ScriptedHttpServer server;
    // Nothing is queued, so whatever request arrives gets the fallback, which leaves it hanging.
    server.setFallback(ScriptedHttpServer::Answer::hang());
    AuthRepository repository(server.baseUrl(), courts);

    std::optional<HttpFailure> failure;
    if (operation == "login"_L1)
        failure = TestTask::failure<HttpFailure>(repository.login(u"a"_s, u"b"_s));
    else if (operation == "select"_L1)
        failure = TestTask::failure<HttpFailure>(repository.selectEtablissement(u"a"_s, u"e1"_s));
    else if (operation == "changer"_L1)
        failure = TestTask::failure<HttpFailure>(repository.changerMotDePasse(u"a"_s, u"b"_s, u"c"_s));
    else if (operation == "liste"_L1)
        failure = TestTask::failure<HttpFailure>(repository.mesEtablissements(u"a"_s));
    // Logout is run apart because it reports no failure: the time-out shows only as a task that
    // finished with no error.
    if (operation == "logout"_L1) {
        auto outcome = TestTask::run(repository.logout(u"r"_s));
        QVERIFY(outcome->finished);
        QVERIFY(!outcome->error);
    } else {
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailure::Kind::ReceiveTimeout);
    }
    // The request did reach the server, so the time spent was in waiting for the answer, and the
    // time-out did not cause a second attempt.
    QCOMPARE(server.requests().size(), 1);
}

void AuthRepositoryTest::unreachableServerTimesOutConnecting()
{
    // Declared before the repository, so it is destroyed after it and outlives every use of the
    // URL obtained with it.
    QObject owner;
    AuthRepository repository(ScriptedHttpServer::unansweredConnectUrl(&owner), courts);
    const auto failure = TestTask::failure<HttpFailure>(repository.login(u"a"_s, u"b"_s));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), HttpFailure::Kind::ConnectionTimeout);
}

// Start-up and the 401 refresh end the session when they fail: a slow server must not do that.
void AuthRepositoryTest::refreshAndMeHaveNoTimeOut()
{
    ScriptedHttpServer server;
    AuthRepository repository(server.baseUrl(), courts);
    // The short delays were passed to the constructor, yet client() must ignore them and keep no
    // limit; only clientConnexion() takes them. Giving both clients the same settings would break
    // this.
    QCOMPARE(repository.client().connectTimeout(), std::nullopt);
    QCOMPARE(repository.client().receiveTimeout(), std::nullopt);
    QCOMPARE(repository.clientConnexion().connectTimeout(), courts.connexion);
    QCOMPARE(repository.clientConnexion().receiveTimeout(), courts.reponse);
    // Pins the defaults used when no delays are given: 10 s to connect, 20 s for the answer.
    QCOMPARE(DelaisConnexion {}.connexion, std::chrono::milliseconds(10000));
    QCOMPARE(DelaisConnexion {}.reponse, std::chrono::milliseconds(20000));
}

// Runs the tests with a QCoreApplication, which gives the network code its event loop without
// needing a display. The .moc include below is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(AuthRepositoryTest)
#include "auth_repository_test.moc"
