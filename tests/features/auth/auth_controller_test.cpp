/*
 * Checks the session from start-up to sign-out: restoring it from storage, signing in, choosing an
 * establishment, refreshing a refused access token, and dropping work whose session or controller
 * has gone. Session puts the controller over a fake repository with replaceable behaviours, while
 * ScriptedSession runs the real repository against a scripted HTTP server that can withhold
 * answers. Both keep the tokens in memory, where tests read back what was stored. Hooks installed
 * on an ApiClient let the controller add the bearer token and repeat a request after a 401. Tests
 * about ordering block a refresh, an answer or a storage operation, change the session or destroy
 * the controller, then let it go.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// The body carries a code and no message, so a message seen by a test was worked out on the
// client's side. The default code is that of a refused token.
HttpFailure failureWith(int status, const QString &path, const QString &code = u"NON_AUTHENTIFIE"_s)
{
    ApiRequest request;
    request.method = "POST";
    request.path = path;
    ApiResponse response;
    response.statusCode = status;
    response.body = ResponseBody::fromJson(QJsonObject { { u"code"_s, code } }, {});
    return HttpFailure(HttpFailure::Kind::BadResponse, request, response);
}

// No response is attached, which sets this apart from a server that answers with an error status.
HttpFailure connectionFailure(const QString &path)
{
    ApiRequest request;
    request.path = path;
    return HttpFailure(HttpFailure::Kind::ConnectionError, request);
}

// The establishment's context follows its id: passing nullopt gives a user with neither. The
// default "etab-1" is the id that tests then expect among the opened databases.
User makeUser(UserRole role, std::optional<QString> etablissementId = u"etab-1"_s, bool doitChoisir = false)
{
    std::optional<EtablissementContexte> contexte;
    if (etablissementId)
        contexte = EtablissementContexte(*etablissementId, u"École Les Palmiers"_s);
    return User(u"u-1"_s, etablissementId, u"Awa Diallo"_s, u"awa@demo.velaro.test"_s, std::nullopt, role,
        true, false, doitChoisir, contexte);
}

// Holds the refreshes until the test opens it.
class Porte : public QObject {
    Q_OBJECT
public:
    // Read when a refresh starts. Clearing it later does not release one already waiting; the
    // signal does.
    bool fermee = false;
    // The flag is cleared before the signal goes out, so a refresh started by a resumed waiter
    // goes through instead of waiting for an opening that has already happened.
    void ouvrir()
    {
        fermee = false;
        emit ouverte();
    }
signals:
    void ouverte();
};

// The server, answering from the event loop like the network. Each behaviour either returns or
// throws what the test put in it.
class FakeAuthRepository : public AuthRepository {
public:
    // The base class wants an address, but the overrides below answer without using it.
    FakeAuthRepository()
        : AuthRepository(QUrl(u"http://127.0.0.1:9/api/v1"_s))
    { }

    // Has no default, like onMe and onSelect: calling an empty std::function throws
    // std::bad_function_call, so a test must set the ones it reaches.
    std::function<LoginResult(QString, QString)> onLogin;
    // Refuses by default, so a test that leaves it alone gets a failed refresh.
    std::function<RefreshResult(QString)> onRefresh
        = [](QString) -> RefreshResult { throw failureWith(401, u"/auth/refresh"_s); };
    std::function<User(QString)> onMe;
    std::function<QList<EtablissementHub>(QString)> onMesEtablissements
        = [](QString) { return QList<EtablissementHub> {}; };
    std::function<LoginResult(QString, QString)> onSelect;
    // Closed: refreshes wait until it opens.
    Porte porteRefresh;

    // Counted on entry, before the wait, so a test can see that a refresh has started while it is
    // still blocked.
    int refreshCalls = 0;
    int logoutCalls = 0;
    QStringList refreshTokensSeen;

    // The short sleep makes the coroutine suspend, so the result arrives from the event loop and
    // other work can run in between. The behaviour is called after the sleep, and what it throws
    // reaches whoever awaits the task.
    QCoro::Task<LoginResult> login(QString identifiant, QString motDePasse) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return onLogin(identifiant, motDePasse);
    }
    // The token is recorded before the wait and onRefresh is called after it, so the answer is
    // made when the gate opens, not when the refresh was asked for.
    QCoro::Task<RefreshResult> refresh(QString refreshToken) override
    {
        ++refreshCalls;
        refreshTokensSeen.append(refreshToken);
        if (porteRefresh.fermee)
            co_await qCoro(&porteRefresh, &Porte::ouverte);
        else
            co_await QCoro::sleepFor(1ms);
        co_return onRefresh(refreshToken);
    }
    QCoro::Task<User> me(QString accessToken) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return onMe(accessToken);
    }
    QCoro::Task<void> logout(QString) override
    {
        ++logoutCalls;
        co_await QCoro::sleepFor(1ms);
    }
    QCoro::Task<QList<EtablissementHub>> mesEtablissements(QString accessToken) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return onMesEtablissements(accessToken);
    }
    QCoro::Task<LoginResult> selectEtablissement(QString accessToken, QString etablissementId) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return onSelect(accessToken, etablissementId);
    }
    // Fails on each call with a 400. An operation expected to stop before the server must
    // therefore give a different error, and a successful change of password needs ScriptedSession.
    QCoro::Task<User> changerMotDePasse(QString, QString, QString) override
    {
        co_await QCoro::sleepFor(1ms);
        throw failureWith(400, u"/auth/changer-mot-de-passe"_s, u"VALIDATION_ERROR"_s);
    }
};

// The storage in memory, one operation of which ("read:<key>", "write:<key>", "remove:<key>")
// waits, once, until the test opens the gate.
class StoreRetenu : public SecureStore {
public:
    // Holds the actual values. Tests read it directly, past the gate.
    MemorySecureStore memoire;
    QString retenue;
    Porte porte;
    // Tests wait for this before opening the gate. A signal sent earlier would find no one
    // listening, and the operation would then wait without end.
    bool enAttente = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The wait comes before the access to memory, here and in the two methods below, so the
        // stored value is unchanged while the operation is held.
        co_await _retenir(u"read:"_s + key);
        co_return co_await memoire.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await _retenir(u"write:"_s + key);
        co_await memoire.write(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        co_await _retenir(u"remove:"_s + key);
        co_await memoire.remove(key);
    }

private:
    // Operations other than the chosen one return without suspending. The name is taken by value,
    // so the coroutine keeps its own copy while it waits.
    QCoro::Task<void> _retenir(QString operation)
    {
        if (operation != retenue)
            co_return;
        // Cleared before waiting, which makes the hold work once: the same operation goes straight
        // through the next time.
        retenue.clear();
        enAttente = true;
        co_await qCoro(&porte, &Porte::ouverte);
        enAttente = false;
    }
};

// One controller with its fakes: storage in memory, the local databases opened recorded, the
// device's connectivity settable.
struct Session {
    MemorySecureStore store;
    TokenStorage tokens { store };
    FakeAuthRepository repository;
    // The ids given to the opening callback, in order, so that a missing, extra or repeated
    // opening shows up in a comparison.
    QStringList basesOuvertes;
    // Read when the connectivity callback resumes, not when the controller is built.
    bool enLigne = true;
    // Declared last and so destroyed first, before the repository and storage it was built on.
    std::unique_ptr<AuthController> controller;

    // With true, the controller restores the stored session once the event loop runs; with false,
    // a test can sign in without a restore in the way. Calling it again replaces the controller,
    // and hooks installed for the previous one must be installed again.
    void start(bool restaurer = true)
    {
        // The callbacks capture this, so the Session has to stay in place for as long as the
        // controller may call them.
        controller = std::make_unique<AuthController>(
            repository, tokens,
            [this](QString id) -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1ms);
                basesOuvertes.append(id);
            },
            [this]() -> QCoro::Task<bool> {
                co_await QCoro::sleepFor(1ms);
                co_return enLigne;
            },
            nullptr, restaurer);
    }

    // Signed in with access token "A" and stored refresh token "R1", as after a sign-in.
    void signIn()
    {
        store.setFailure(std::nullopt);
        repository.onLogin = [](QString, QString) {
            return LoginResult { u"A"_s, u"R1"_s, makeUser(UserRole::secretaire), false, {} };
        };
        start(false);
        TestTask::await(controller->login(u"secretaire"_s, u"x"_s));
    }
};

// Goes through the cached form of the user, so the scripted answers and the cache share one
// format.
QJsonObject userJson(const User &user)
{
    return QJsonDocument::fromJson(user.toCachedJson().toUtf8()).object();
}

// Answers both a sign-in and a choice of establishment, which return the same fields. The user is
// an admin in the establishment given.
Answer loginAnswer(const QString &access, const QString &refresh, const QString &etablissementId)
{
    return Answer::json(200,
        QJsonObject { { u"access"_s, access }, { u"refresh"_s, refresh },
            { u"user"_s, userJson(makeUser(UserRole::admin, etablissementId)) },
            { u"doit_choisir_etablissement"_s, false }, { u"etablissements"_s, QJsonArray {} } });
}

// A controller over the real authentication client, talking to a scripted server that can hold an
// answer until the test lets it go.
struct ScriptedSession {
    // Declared first because the repository and the client take its address when they are
    // initialised, in declaration order.
    ScriptedHttpServer server;
    MemorySecureStore store;
    TokenStorage tokens { store };
    AuthRepository repository { server.baseUrl() };
    ApiClient client { server.baseUrl() };
    // No restore at start, a device that counts as online and no database to open, so what the
    // tests observe comes from the operations they start themselves.
    std::unique_ptr<AuthController> controller = std::make_unique<AuthController>(
        repository, tokens, [](QString) -> QCoro::Task<void> { co_return; },
        []() -> QCoro::Task<bool> { co_return true; }, nullptr, false);

    // Signed in to etab-1 with access token "A" and refresh token "R1".
    void signIn()
    {
        // Installed before the sign-in, which does not pass through this client: the repository
        // was given just the server's address.
        controller->installerHooks(client);
        server.enqueue(loginAnswer(u"A"_s, u"R1"_s, u"etab-1"_s));
        TestTask::await(controller->login(u"admin"_s, u"x"_s));
    }

    // The paths are recorded in full, so comparisons need the /api/v1 prefix.
    QStringList paths() const
    {
        QStringList list;
        for (const auto &request : server.requests())
            list.append(request.path);
        return list;
    }
};

} // namespace

class AuthControllerTest : public QObject {
    Q_OBJECT

private slots:
    void restore_data();
    void restore();
    void restoreAdminLoadsListAndToleratesItsFailure();
    void login_data();
    void login();
    void loginFailureLeavesStateUnchanged();
    void operationsWithoutTokenAreSessionExpired();
    void selectEtablissementKeepsPreviousListWhenReloadFails();

    void requestHookSetsBearerExceptOnLogin();
    void unauthorizedIsRefreshedAndRepeatedOnce();
    void failedRepetitionSignsOutAndCallerGetsFirst401();
    void noRefreshTokenSignsOutThenFails();
    void authPathsAreNeverRefreshed();
    void parallelUnauthorizedShareOneRefresh();
    void parallelUnauthorizedWithFailedRefreshSignOutOnce();
    void lateRefreshAfterSignOutKeepsCredentialsDeleted();
    void refreshAnsweredAfterSessionChangeIsDropped_data();
    void refreshAnsweredAfterSessionChangeIsDropped();
    void controllerDestroyedDuringOperation_data();
    void controllerDestroyedDuringOperation();
    void controllerDestroyedWhileStorageWaits_data();
    void controllerDestroyedWhileStorageWaits();
    void silentServerGivesConnexionImpossible_data();
    void silentServerGivesConnexionImpossible();
    void rafraichirUtilisateur_data();
    void rafraichirUtilisateur();
};

void AuthControllerTest::rafraichirUtilisateur_data()
{
    QTest::addColumn<bool>("jetonExpire");
    QTest::newRow("jeton valide") << false;
    QTest::newRow("jeton expiré, rafraîchi une fois") << true;
}

// After the establishment's details change, the session takes them (and its cached copy too)
// without a new sign-in.
void AuthControllerTest::rafraichirUtilisateur()
{
    QFETCH(bool, jetonExpire);
    Session s;
    s.signIn();
    const User renomme(u"u-1"_s, u"etab-1"_s, u"Awa Diallo"_s, u"awa@demo.velaro.test"_s, std::nullopt,
        UserRole::secretaire, true, false, false,
        EtablissementContexte(u"etab-1"_s, u"Lycée Nouveau"_s, u"XOF"_s, u"logos/b.png"_s, u"+225 01"_s));
    QStringList jetonsVus;
    // Records each token presented. With an expired token the list must read "A" then "B": one
    // refusal, one refresh, one repetition. With a valid one it stays at "A", even though a
    // refresh would succeed.
    s.repository.onMe = [&](QString jeton) -> User {
        jetonsVus.append(jeton);
        if (jetonExpire && jeton == u"A"_s)
            throw failureWith(401, u"/auth/me"_s);
        return renomme;
    };
    s.repository.onRefresh = [](QString) { return RefreshResult { u"B"_s, u"R2"_s }; };
    TestTask::await(s.controller->rafraichirUtilisateur());
    QCOMPARE(jetonsVus, jetonExpire ? (QStringList { u"A"_s, u"B"_s }) : QStringList { u"A"_s });
    QCOMPARE(s.controller->state().user(), std::optional<User>(renomme));
    QCOMPARE(s.controller->statusText(), u"authenticated"_s);
    // The stored copy is what an offline start reads, so it has to follow the change as well as
    // the state in memory.
    const std::optional<QString> cache = TestTask::await(s.tokens.readCachedUserJson());
    QVERIFY(cache);
    QCOMPARE(*cache, renomme.toCachedJson());
}

void AuthControllerTest::restore_data()
{
    QTest::addColumn<bool>("hasToken");
    QTest::addColumn<bool>("refreshReachesServer"); // false: no network
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("cachedJson");
    QTest::addColumn<QString>("status");
    // Whether the store ends up empty, cached user included.
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QStringList>("bases");

    const QString avecEtab = makeUser(UserRole::secretaire).toCachedJson();
    const QString sansEtab = makeUser(UserRole::gerant, std::nullopt).toCachedJson();

    // The cached user alone does not restore a session, but it is not deleted either: nothing is
    // cleared when there was no token to begin with.
    QTest::newRow("no stored token") << false << true << true << avecEtab << u"unauthenticated"_s << false
                                     << QStringList {};
    // The default refresh answers 401. That is a refusal, so the stored session is wiped even
    // though the cached user could be read.
    QTest::newRow("token refused online")
        << true << true << true << avecEtab << u"unauthenticated"_s << true << QStringList {};
    QTest::newRow("offline, cached user with establishment")
        << true << false << false << avecEtab << u"authenticated"_s << false << QStringList { u"etab-1"_s };
    // Signed in all the same, but with no establishment there is no database to open.
    QTest::newRow("offline, cached user without establishment")
        << true << false << false << sansEtab << u"authenticated"_s << false << QStringList {};
    // The JSON is cut short. A cache that cannot be read ends the session and clears the store,
    // token included.
    QTest::newRow("offline, corrupted cache")
        << true << false << false << u"{\"id\": 3"_s << u"unauthenticated"_s << true << QStringList {};
    // The role is put in lower case in otherwise valid JSON. Roles are matched by exact case, and
    // an unknown one counts as an unreadable cache.
    QTest::newRow("offline, cached user with unknown role")
        << true << false << false << QString(avecEtab).replace(u"SECRETAIRE"_s, u"secretaire"_s)
        << u"unauthenticated"_s << true << QStringList {};
    // A network but no answer from the server (down, unreachable): the cashier goes on offline.
    QTest::newRow("connection failure while online: offline start")
        << true << false << true << avecEtab << u"authenticated"_s << false << QStringList { u"etab-1"_s };
    // A 503 says nothing about the token, so unlike a 401 it keeps the session and falls back on
    // the cached user.
    QTest::newRow("server failing while online: offline start")
        << true << true << true << avecEtab << u"authenticated"_s << false << QStringList { u"etab-1"_s };
    QTest::newRow("refresh succeeds")
        << true << true << true << avecEtab << u"authenticated"_s << false << QStringList { u"etab-1"_s };
}

void AuthControllerTest::restore()
{
    QFETCH(bool, hasToken);
    QFETCH(bool, refreshReachesServer);
    QFETCH(bool, online);
    QFETCH(QString, cachedJson);
    QFETCH(QString, status);
    QFETCH(bool, cleared);
    QFETCH(QStringList, bases);

    Session s;
    if (hasToken)
        TestTask::await(s.tokens.saveRefreshToken(u"R0"_s));
    // Storage is filled before the controller is started, because the restore reads it.
    TestTask::await(s.tokens.saveCachedUserJson(cachedJson));
    s.enLigne = online;
    // The fake's behaviour is picked by row name here and just below, so renaming the "refresh
    // succeeds" or "server failing" row changes what is tested.
    const bool succeeds = QString::fromLatin1(QTest::currentDataTag()) == "refresh succeeds"_L1;
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith("server failing"_L1)) {
        s.repository.onRefresh = [](QString) -> RefreshResult { throw failureWith(503, u"/auth/refresh"_s); };
    } else if (!refreshReachesServer) {
        s.repository.onRefresh
            = [](QString) -> RefreshResult { throw connectionFailure(u"/auth/refresh"_s); };
    } else if (succeeds) {
        s.repository.onRefresh = [](QString) { return RefreshResult { u"A1"_s, u"R1"_s }; };
        // Accepts just the refreshed token, which shows that the user is asked for with the new
        // one.
        s.repository.onMe = [](QString token) {
            if (token != "A1"_L1)
                throw failureWith(401, u"/auth/me"_s);
            return makeUser(UserRole::secretaire);
        };
    }

    s.start();
    // The constructor returns before the restore has settled anything; the outcome comes once the
    // event loop runs, so the spy below still sees the change.
    QCOMPARE(s.controller->statusText(), u"unknown"_s);
    QSignalSpy changes(s.controller.get(), &AuthController::stateChanged);
    QTRY_COMPARE_WITH_TIMEOUT(s.controller->statusText(), status, 5000);
    // One change from unknown to the final status: no intermediate state is announced on the way.
    QCOMPARE(changes.size(), 1);

    QCOMPARE(s.basesOuvertes, bases);
    QCOMPARE(s.store.values().isEmpty(), cleared);
    const AuthState &state = s.controller->state();
    if (status == "authenticated"_L1) {
        QVERIFY(state.user());
        // An offline start is signed in without an access token; the row whose refresh succeeds is
        // the one that has it.
        QCOMPARE(state.accessToken().has_value(), succeeds);
        if (succeeds) {
            QCOMPARE(*state.accessToken(), u"A1"_s);
            QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R1"_s);
        }
        QVERIFY(state.etablissementsHub().isEmpty());
    } else {
        QCOMPARE(state, AuthState::signedOut());
    }
    if (!hasToken)
        QCOMPARE(s.repository.refreshCalls, 0);
}

// The list of establishments is secondary to the restore: a 500 on it leaves the admin signed in
// with an empty list, where the successful pass has two.
void AuthControllerTest::restoreAdminLoadsListAndToleratesItsFailure()
{
    for (const bool listFails : { false, true }) {
        Session s;
        TestTask::await(s.tokens.saveRefreshToken(u"R0"_s));
        s.repository.onRefresh = [](QString) { return RefreshResult { u"A1"_s, u"R1"_s }; };
        s.repository.onMe = [](QString) { return makeUser(UserRole::admin); };
        s.repository.onMesEtablissements = [listFails](QString) -> QList<EtablissementHub> {
            if (listFails)
                throw failureWith(500, u"/auth/mes-etablissements"_s, u"ERREUR"_s);
            return { EtablissementHub(u"etab-1"_s, u"Palmiers"_s),
                EtablissementHub(u"etab-2"_s, u"Baobabs"_s) };
        };
        s.start();
        QTRY_COMPARE_WITH_TIMEOUT(s.controller->statusText(), u"authenticated"_s, 5000);
        QCOMPARE(s.controller->state().etablissementsHub().size(), listFails ? 0 : 2);
        // The cached copy is rewritten from the server's user.
        QCOMPARE(
            s.store.values().value(TokenStorage::cachedUserKey), makeUser(UserRole::admin).toCachedJson());
    }
}

// The last column is what the state should report. It is true when the server asks for a choice
// and the user is an admin; for a secretary the server's flag has no such effect.
void AuthControllerTest::login_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("doitChoisir");
    QTest::addColumn<bool>("derived");

    QTest::newRow("admin told to choose") << int(UserRole::admin) << true << true;
    QTest::newRow("admin not told") << int(UserRole::admin) << false << false;
    QTest::newRow("secretary told to choose") << int(UserRole::secretaire) << true << false;
}

void AuthControllerTest::login()
{
    QFETCH(int, role);
    QFETCH(bool, doitChoisir);
    QFETCH(bool, derived);

    Session s;
    s.start();
    // Waits for the restore of the empty store to end, so that it cannot overlap with the sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(s.controller->statusText(), u"unauthenticated"_s, 5000);
    const QList<EtablissementHub> hub { EtablissementHub(u"etab-1"_s, u"Palmiers"_s) };
    s.repository.onLogin = [&](QString identifiant, QString motDePasse) {
        // QCOMPARE contains a bare return, which would not compile in a lambda that returns a
        // LoginResult. The inner void lambda gives it a place to return from.
        [&] {
            QCOMPARE(identifiant, u"awa@demo.velaro.test"_s);
            // The spaces around the password must arrive as typed: it is not trimmed.
            QCOMPARE(motDePasse, u"  secret "_s);
        }();
        return LoginResult { u"A"_s, u"R1"_s, makeUser(UserRole(role)), doitChoisir, hub };
    };

    TestTask::await(s.controller->login(u"awa@demo.velaro.test"_s, u"  secret "_s));

    const AuthState &state = s.controller->state();
    QCOMPARE(state.status(), AuthStatus::authenticated);
    QCOMPARE(state.accessToken(), std::optional<QString>(u"A"_s));
    // The user keeps the flag as the server sent it, while the state applies the role to it. For a
    // secretary told to choose, this one is true and the next two are false.
    QCOMPARE(state.user()->doitChoisirEtablissement(), doitChoisir);
    QCOMPARE(state.doitChoisirEtablissement(), derived);
    QCOMPARE(s.controller->doitChoisirEtablissement(), derived);
    QCOMPARE(state.etablissementsHub(), hub);
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R1"_s);
    QCOMPARE(s.store.values().value(TokenStorage::cachedUserKey), state.user()->toCachedJson());
    QCOMPARE(s.basesOuvertes, QStringList { u"etab-1"_s });
}

void AuthControllerTest::loginFailureLeavesStateUnchanged()
{
    Session s;
    s.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.controller->statusText(), u"unauthenticated"_s, 5000);
    s.repository.onLogin = [](QString, QString) -> LoginResult {
        throw failureWith(401, u"/auth/login"_s, u"IDENTIFIANTS_INVALIDES"_s);
    };
    QSignalSpy changes(s.controller.get(), &AuthController::stateChanged);
    const auto error = TestTask::failure<ApiError>(s.controller->login(u"x"_s, u"y"_s));
    QVERIFY(error);
    QCOMPARE(error->code(), u"IDENTIFIANTS_INVALIDES"_s);
    // The failure thrown above holds just a code, so this text comes from the client's own
    // handling of that code.
    QCOMPARE(error->message(), u"Identifiant ou mot de passe incorrect."_s);
    // No signal at all: a refused sign-in must not pass through a temporary state that a screen
    // could react to.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(s.controller->state(), AuthState::signedOut());
    QVERIFY(s.store.values().isEmpty());
}

void AuthControllerTest::operationsWithoutTokenAreSessionExpired()
{
    // A session restored offline: signed in, no access token.
    Session s;
    TestTask::await(s.tokens.saveRefreshToken(u"R0"_s));
    TestTask::await(s.tokens.saveCachedUserJson(makeUser(UserRole::admin).toCachedJson()));
    // Offline with a failing refresh is how a session gets signed in without an access token: the
    // cached user is accepted and nothing supplies the token.
    s.enLigne = false;
    s.repository.onRefresh = [](QString) -> RefreshResult { throw connectionFailure(u"/auth/refresh"_s); };
    s.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.controller->statusText(), u"authenticated"_s, 5000);
    QVERIFY(!s.controller->hasAccessToken());

    const auto checkExpired = [](std::optional<ApiError> error) {
        QVERIFY(error);
        QCOMPARE(error->code(), u"NON_AUTHENTIFIE"_s);
        QCOMPARE(error->message(), u"Session expirée."_s);
    };
    // onSelect is not set, so reaching the repository would give std::bad_function_call instead of
    // this error. The missing token is noticed before the server is called.
    checkExpired(TestTask::failure<ApiError>(s.controller->selectEtablissement(u"etab-2"_s)));
    checkExpired(TestTask::failure<ApiError>(s.controller->changerMotDePasse(u"old"_s, u"nouveau-mdp"_s)));
    const AuthState before = s.controller->state();
    // Unlike the two operations above, this one returns quietly when there is no token, and leaves
    // the state alone.
    TestTask::await(s.controller->allerChoisirEtablissement());
    QCOMPARE(s.controller->state(), before);
}

void AuthControllerTest::selectEtablissementKeepsPreviousListWhenReloadFails()
{
    Session s;
    const QList<EtablissementHub> hub { EtablissementHub(u"etab-1"_s, u"Palmiers"_s),
        EtablissementHub(u"etab-2"_s, u"Baobabs"_s) };
    s.repository.onLogin = [&](QString, QString) {
        // The admin signs in with no establishment, so no database is opened at this point; the
        // first opening comes from the choice below.
        return LoginResult { u"A"_s, u"R1"_s, makeUser(UserRole::admin, std::nullopt), true, hub };
    };
    s.start(false);
    TestTask::await(s.controller->login(u"admin"_s, u"x"_s));
    QVERIFY(s.controller->doitChoisirEtablissement());

    s.repository.onSelect = [](QString token, QString id) {
        [&] {
            QCOMPARE(token, u"A"_s);
            QCOMPARE(id, u"etab-2"_s);
        }();
        // The answer has a list of its own, different from the one received at sign-in, so the
        // final comparison can tell which of the two was kept.
        return LoginResult { u"B"_s, u"R2"_s, makeUser(UserRole::admin, u"etab-2"_s), false,
            { EtablissementHub(u"etab-9"_s, u"Autre"_s) } };
    };
    s.repository.onMesEtablissements
        = [](QString) -> QList<EtablissementHub> { throw connectionFailure(u"/auth/mes-etablissements"_s); };
    TestTask::await(s.controller->selectEtablissement(u"etab-2"_s));

    const AuthState &state = s.controller->state();
    QCOMPARE(*state.accessToken(), u"B"_s);
    QCOMPARE(*state.user()->etablissementId(), u"etab-2"_s);
    QVERIFY(!state.doitChoisirEtablissement());
    // With the reload failing, the list from the sign-in remains: neither emptied nor replaced by
    // the "etab-9" of the selection's answer. The tokens and the user do change.
    QCOMPARE(state.etablissementsHub(), hub);
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R2"_s);
    QCOMPARE(s.basesOuvertes, QStringList { u"etab-2"_s });
}

void AuthControllerTest::requestHookSetsBearerExceptOnLogin()
{
    ScriptedHttpServer server;
    server.setFallback(Answer::json(200, QJsonObject {}));
    ApiClient client(server.baseUrl());
    Session s;
    s.start(false);
    s.controller->installerHooks(client);

    // No token: nothing is added.
    TestTask::await(client.get(u"/eleves"_s));
    // Signing in builds a new controller, so the hooks are installed again: the earlier ones were
    // tied to the controller it replaced.
    s.signIn();
    s.controller->installerHooks(client);
    TestTask::await(client.get(u"/eleves"_s));
    TestTask::await(client.post(u"/auth/login"_s, QJsonObject {}));
    RequestOptions options;
    // A header set by the caller is replaced, not doubled: the fourth request arrives with "Bearer
    // A".
    options.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer ancien"));
    TestTask::await(client.get(u"/classes"_s, {}, options));

    const auto &requests = server.requests();
    QCOMPARE(requests.size(), 4);
    // Requests are in sending order: before the sign-in, after it, to the login path, and with a
    // header already set. The login path gets no token even while one is held.
    QVERIFY(!requests[0].header("Authorization"));
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer A"));
    QVERIFY(!requests[2].header("Authorization"));
    QCOMPARE(requests[3].header("Authorization"), QByteArray("Bearer A"));
}

void AuthControllerTest::unauthorizedIsRefreshedAndRepeatedOnce()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    Session s;
    s.signIn();
    s.controller->installerHooks(client);
    s.repository.onRefresh = [](QString) { return RefreshResult { u"B"_s, u"R2"_s }; };
    // Two answers for one call: the 401 goes to the first attempt and the 200 to its repetition.
    server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    server.enqueue(Answer::json(200, QJsonObject { { u"ok"_s, true } }));
    // Created after the sign-in, so the one signal expected below is that of the refresh.
    QSignalSpy changes(s.controller.get(), &AuthController::stateChanged);

    const ApiResponse response = TestTask::await(client.get(u"/eleves"_s));

    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body.object().value("ok"_L1), QJsonValue(true));
    QCOMPARE(s.repository.refreshCalls, 1);
    // The stored "R1" is presented once, and "R2" takes its place in the store before the caller
    // has its answer.
    QCOMPARE(s.repository.refreshTokensSeen, QStringList { u"R1"_s });
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests()[0].header("Authorization"), QByteArray("Bearer A"));
    QCOMPARE(server.requests()[1].header("Authorization"), QByteArray("Bearer B"));
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R2"_s);
    QCOMPARE(*s.controller->state().accessToken(), u"B"_s);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(s.repository.logoutCalls, 0);
}

void AuthControllerTest::failedRepetitionSignsOutAndCallerGetsFirst401()
{
    // The repetition answers 404, or 401 again: never a second refresh.
    for (const int repeatStatus : { 404, 401 }) {
        ScriptedHttpServer server;
        ApiClient client(server.baseUrl());
        Session s;
        s.signIn();
        s.controller->installerHooks(client);
        s.repository.onRefresh = [](QString) { return RefreshResult { u"B"_s, u"R2"_s }; };
        server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
        // The repetition has a code of its own, so the checks below can tell whose failure reaches
        // the caller. It has to be the first: 401 with NON_AUTHENTIFIE, even when the repetition
        // gave 404.
        server.enqueue(Answer::json(repeatStatus, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s } }));

        const auto failure = TestTask::failure<HttpFailure>(client.get(u"/eleves/e1"_s));
        QVERIFY(failure);
        const ApiError error = ApiError::fromHttpFailure(*failure);
        QCOMPARE(error.statusCode(), std::optional<int>(401));
        QCOMPARE(error.code(), u"NON_AUTHENTIFIE"_s);
        QCOMPARE(s.repository.refreshCalls, 1);
        // The sign-out reaches the server once, and the stored credentials are then gone, although
        // the refresh itself had succeeded.
        QCOMPARE(s.repository.logoutCalls, 1);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(s.controller->state(), AuthState::signedOut());
        QVERIFY(s.store.values().isEmpty());
    }
}

void AuthControllerTest::noRefreshTokenSignsOutThenFails()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    Session s;
    s.signIn();
    s.controller->installerHooks(client);
    // Removed from the store directly, so the controller still holds access token "A" and learns
    // that there is nothing to refresh with when the 401 comes.
    TestTask::await(s.store.remove(TokenStorage::refreshTokenKey));
    server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));

    bool signedOutBeforeCaller = false;
    // The coroutine uses its captures through the closure, which is a temporary. It lives until
    // the end of this full expression, and failure() runs the task to its end within it.
    auto failure = TestTask::failure<HttpFailure>([&]() -> QCoro::Task<ApiResponse> {
        try {
            co_return co_await client.get(u"/eleves"_s);
        } catch (...) {
            // Noted at the moment the exception reaches the caller, so a sign-out that finished
            // later would leave this false. The rethrow keeps the original type for failure().
            signedOutBeforeCaller = s.controller->statusText() == "unauthenticated"_L1;
            throw;
        }
    }());
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(401));
    QVERIFY(signedOutBeforeCaller);
    QCOMPARE(s.repository.refreshCalls, 0);
    QCOMPARE(s.repository.logoutCalls, 0); // no refresh token to hand back to the server
    QCOMPARE(server.requests().size(), 1);
}

void AuthControllerTest::authPathsAreNeverRefreshed()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    Session s;
    s.signIn();
    s.controller->installerHooks(client);
    // Set to succeed, so that a refresh started by mistake would show as a changed token and a
    // call counted.
    s.repository.onRefresh = [](QString) { return RefreshResult { u"B"_s, u"R2"_s }; };
    for (const QString &path : { u"/auth/refresh"_s, u"/auth/me"_s, u"/auth/select-etablissement"_s }) {
        // One answer per request, as no repetition is expected. The hook goes by the path: these
        // are sent as POST whatever the method in real use.
        server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
        const auto failure = TestTask::failure<HttpFailure>(client.post(path, QJsonObject {}));
        QVERIFY(failure);
        QCOMPARE(ApiError::fromHttpFailure(*failure).statusCode(), std::optional<int>(401));
    }
    QCOMPARE(s.repository.refreshCalls, 0);
    // A 401 on these paths does not end the session either; what to do with it is left to the
    // caller.
    QCOMPARE(s.controller->statusText(), u"authenticated"_s);
    QCOMPARE(*s.controller->state().accessToken(), u"A"_s);
}

void AuthControllerTest::parallelUnauthorizedShareOneRefresh()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    Session s;
    s.signIn();
    s.controller->installerHooks(client);
    // Keeps the first refresh in progress until the other refusals have come in. Otherwise it
    // could finish early and the requests would not share it.
    s.repository.porteRefresh.fermee = true;
    // A second refresh would present the rotated-out token and be refused.
    s.repository.onRefresh = [](QString token) -> RefreshResult {
        if (token != "R1"_L1)
            throw failureWith(401, u"/auth/refresh"_s);
        return RefreshResult { u"B"_s, u"R2"_s };
    };
    // Answers are given in the order requests arrive: three refusals for the first attempts, then
    // three successes for the repetitions.
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer::json(200, QJsonObject { { u"ok"_s, true } }));

    // The client's own network manager is found among its children, so that finished replies can
    // be counted without a hook in the client.
    auto *manager = client.findChild<QNetworkAccessManager *>();
    QVERIFY(manager);
    QSignalSpy answered(manager, &QNetworkAccessManager::finished);

    // Started without being awaited, so that the three requests are in flight together.
    auto a = TestTask::run(client.get(u"/eleves"_s), 0);
    auto b = TestTask::run(client.get(u"/classes"_s), 0);
    auto c = TestTask::run(client.get(u"/paiements"_s), 0);
    // Each 401 goes to the failure hook as soon as the client has it: with all three in, all three
    // wait on the refresh, which is then let through.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, 5000);
    // Checked before the gate opens: three refusals are in and one refresh has started.
    QCOMPARE(s.repository.refreshCalls, 1);
    s.repository.porteRefresh.ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(a->finished && b->finished && c->finished, 5000);

    for (const auto &outcome : { a, b, c }) {
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value->statusCode, 200);
    }
    QCOMPARE(s.repository.refreshCalls, 1);
    QCOMPARE(s.repository.logoutCalls, 0);
    QCOMPARE(server.requests().size(), 6);
    // Requests 3 to 5 are the repetitions. Their order among themselves is not fixed, so the token
    // is compared and not the path.
    for (int i = 3; i < 6; ++i)
        QCOMPARE(server.requests()[i].header("Authorization"), QByteArray("Bearer B"));
    QCOMPARE(s.controller->statusText(), u"authenticated"_s);
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R2"_s);
}

void AuthControllerTest::parallelUnauthorizedWithFailedRefreshSignOutOnce()
{
    ScriptedHttpServer server;
    ApiClient client(server.baseUrl());
    Session s;
    s.signIn();
    s.controller->installerHooks(client);
    // Closed for the same reason as in the previous test: the three refusals must be waiting on
    // one refresh when it fails.
    s.repository.porteRefresh.fermee = true; // refused by default
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    QSignalSpy changes(s.controller.get(), &AuthController::stateChanged);

    auto *manager = client.findChild<QNetworkAccessManager *>();
    QVERIFY(manager);
    QSignalSpy answered(manager, &QNetworkAccessManager::finished);

    auto a = TestTask::run(client.get(u"/eleves"_s), 0);
    auto b = TestTask::run(client.get(u"/classes"_s), 0);
    auto c = TestTask::run(client.get(u"/paiements"_s), 0);
    // Each 401 goes to the failure hook as soon as the client has it: with all three in, all three
    // wait on the refresh, which is then let through.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, 5000);
    QCOMPARE(s.repository.refreshCalls, 1);
    s.repository.porteRefresh.ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(a->finished && b->finished && c->finished, 5000);

    // Each caller gets its own failure, even though the refresh and the sign-out are shared.
    for (const auto &outcome : { a, b, c })
        QVERIFY(outcome->error);
    QCOMPARE(s.repository.refreshCalls, 1);
    QCOMPARE(s.repository.logoutCalls, 1);
    // One change for three failed requests: a sign-out run by each of them would add signals and
    // calls to the server.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(s.controller->state(), AuthState::signedOut());
    // The three first attempts and no more: after a failed refresh nothing is repeated.
    QCOMPARE(server.requests().size(), 3);
}

void AuthControllerTest::lateRefreshAfterSignOutKeepsCredentialsDeleted()
{
    Session s;
    s.signIn();
    s.repository.porteRefresh.fermee = true;
    s.repository.onRefresh = [](QString) { return RefreshResult { u"B"_s, u"R2"_s }; };

    auto refresh = TestTask::run(s.controller->tryRefreshToken(), 0);
    // The refresh must have taken its token and be at the gate before the sign-out, or there would
    // be nothing late to test.
    QTRY_COMPARE_WITH_TIMEOUT(s.repository.refreshCalls, 1, 5000);
    // Completes while the refresh is still blocked, so the new tokens arrive for a session that
    // has ended.
    TestTask::await(s.controller->logout());
    s.repository.porteRefresh.ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, 5000);

    // Reported as failed although the server did give tokens. Storing "R2" here would bring back
    // credentials that the sign-out had deleted.
    QCOMPARE(*refresh->value, false);
    QCOMPARE(s.controller->state(), AuthState::signedOut());
    QVERIFY(s.store.values().isEmpty());
}

void AuthControllerTest::refreshAnsweredAfterSessionChangeIsDropped_data()
{
    QTest::addColumn<bool>("parSelection"); // false: a new sign-in
    // Both rows end with the same tokens and establishment, "B", "R2" and "etab-2", so the checks
    // that follow apply to either way of changing the session.
    QTest::newRow("change of establishment") << true;
    QTest::newRow("sign-in again") << false;
}

void AuthControllerTest::refreshAnsweredAfterSessionChangeIsDropped()
{
    QFETCH(bool, parSelection);
    ScriptedSession s;
    s.signIn();

    // A request refused with the first token starts a refresh, whose answer the server holds.
    s.server.enqueue(Answer::json(401, QJsonObject { { u"code"_s, u"NON_AUTHENTIFIE"_s } }));
    s.server.enqueue(Answer::hold());
    auto requete = TestTask::run(s.client.get(u"/eleves"_s), 0);
    // A held answer means that the request has had its 401 and that the refresh carrying "R1" has
    // reached the server.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.heldCount(), qsizetype(1), 5000);

    if (parSelection) {
        s.server.enqueue(loginAnswer(u"B"_s, u"R2"_s, u"etab-2"_s));
        // A choice of establishment makes two calls, the selection and then the reload of the
        // list, so it needs one answer more than the sign-in.
        s.server.enqueue(Answer::json(200, QJsonArray {}));
        TestTask::await(s.controller->selectEtablissement(u"etab-2"_s));
    } else {
        s.server.enqueue(loginAnswer(u"B"_s, u"R2"_s, u"etab-2"_s));
        TestTask::await(s.controller->login(u"admin"_s, u"x"_s));
    }
    QCOMPARE(*s.controller->state().accessToken(), u"B"_s);

    // The previous session's tokens arrive last.
    QVERIFY(s.server.answerHeld(
        Answer::json(200, QJsonObject { { u"access"_s, u"A2"_s }, { u"refresh"_s, u"R1b"_s } })));
    QTRY_VERIFY_WITH_TIMEOUT(requete->finished, 5000);

    // The old request fails with its 401; the new session is neither replaced nor ended.
    QVERIFY(requete->error);
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R2"_s);
    QCOMPARE(s.controller->statusText(), u"authenticated"_s);
    QCOMPARE(*s.controller->state().accessToken(), u"B"_s);
    QCOMPARE(*s.controller->state().user()->etablissementId(), u"etab-2"_s);
    // A dropped refresh is not a failed one: it must not sign out the new session. Nor is the old
    // request sent again with the new session's token.
    QVERIFY(!s.paths().contains(u"/api/v1/auth/logout"_s));
    QCOMPARE(s.paths().count(u"/api/v1/eleves"_s), 1);

    // The next refresh presents the new session's token.
    s.server.enqueue(Answer::json(200, QJsonObject { { u"access"_s, u"B2"_s }, { u"refresh"_s, u"R3"_s } }));
    QVERIFY(TestTask::await(s.controller->tryRefreshToken()));
    // Read from the body sent, which shows that "R1b" did not stay behind in memory as the token
    // to present.
    QCOMPARE(s.server.requests().last().jsonBody().toObject().value("refresh"_L1), QJsonValue(u"R2"_s));
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R3"_s);
}

void AuthControllerTest::controllerDestroyedDuringOperation_data()
{
    QTest::addColumn<QString>("operation");
    // A QJsonValue because the answers differ in shape: an object for most operations, an array
    // for the list.
    QTest::addColumn<QJsonValue>("reponse");

    // The body of the ready-made sign-in answer is parsed back, so that the same fields can be
    // sent as a held answer.
    const QJsonObject login = QJsonDocument::fromJson(loginAnswer(u"B"_s, u"R2"_s, u"etab-2"_s).body).object();
    QTest::newRow("sign-in") << u"login"_s << QJsonValue(login);
    QTest::newRow("establishment") << u"select"_s << QJsonValue(login);
    QTest::newRow("password") << u"motDePasse"_s << QJsonValue(userJson(makeUser(UserRole::admin)));
    QTest::newRow("establishment list") << u"choisir"_s << QJsonValue(QJsonArray {});
    QTest::newRow("sign-out") << u"logout"_s << QJsonValue(QJsonObject {});
}

void AuthControllerTest::controllerDestroyedDuringOperation()
{
    QFETCH(QString, operation);
    QFETCH(QJsonValue, reponse);
    ScriptedSession s;
    s.signIn();

    // Queued after the sign-in, so it applies to the operation under test.
    s.server.enqueue(Answer::hold());
    AuthController &c = *s.controller;
    QCoro::Task<void> tache = operation == "login"_L1 ? c.login(u"admin"_s, u"x"_s)
        : operation == "select"_L1                    ? c.selectEtablissement(u"etab-2"_s)
        : operation == "motDePasse"_L1                ? c.changerMotDePasse(u"ancien"_s, u"nouveau-mdp"_s)
        : operation == "logout"_L1                    ? c.logout()
                                                      : c.allerChoisirEtablissement();
    // The task is run apart from the controller, so it can still be observed once the controller
    // has been destroyed.
    auto issue = TestTask::run(std::move(tache), 0);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.heldCount(), qsizetype(1), 5000);

    // The operation is suspended on the server's answer here. The variable c refers to the
    // destroyed object from now on and must not be used.
    s.controller.reset();
    QVERIFY(s.server.answerHeld(Answer::json(200, reponse)));
    QTRY_VERIFY_WITH_TIMEOUT(issue->finished, 5000);
    // The operation ends without an error: on resuming, it has to notice that the controller is
    // gone before touching it. The token from the first sign-in stays, in the sign-out row too.
    QVERIFY(!issue->error);
    // Nothing was stored for a controller that is gone.
    QCOMPARE(s.store.values().value(TokenStorage::refreshTokenKey), u"R1"_s);
}

// Each row names a storage operation to block: the reading of the token that starts a sign-out,
// then two successive writes of a restore.
void AuthControllerTest::controllerDestroyedWhileStorageWaits_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("retenue");
    QTest::newRow("sign-out, token read") << u"logout"_s << u"read:"_s + TokenStorage::refreshTokenKey;
    QTest::newRow("restore, new token saved") << u"restore"_s << u"write:"_s + TokenStorage::refreshTokenKey;
    QTest::newRow("restore, user cached") << u"restore"_s << u"write:"_s + TokenStorage::cachedUserKey;
}

// The program closes while the storage has not answered yet: the controller, once gone, calls
// the server no more and leaves the storage as it is.
void AuthControllerTest::controllerDestroyedWhileStorageWaits()
{
    QFETCH(QString, operation);
    QFETCH(QString, retenue);
    StoreRetenu store;
    TokenStorage tokens { store };
    FakeAuthRepository repository;
    int appelsServeur = 0;
    repository.onRefresh = [](QString) { return RefreshResult { u"A2"_s, u"R2"_s }; };
    repository.onMe = [&appelsServeur](QString) {
        ++appelsServeur;
        return makeUser(UserRole::admin);
    };
    repository.onMesEtablissements = [&appelsServeur](QString) {
        ++appelsServeur;
        return QList<EtablissementHub> {};
    };
    // Saved before the hold is set below. In the row that holds the writing of this key, the order
    // matters: the preparation itself would be blocked, with nobody to open the gate.
    TestTask::await(tokens.saveRefreshToken(u"R1"_s));
    auto controller = std::make_unique<AuthController>(
        repository, tokens, [](QString) -> QCoro::Task<void> { co_return; },
        []() -> QCoro::Task<bool> { co_return true; }, nullptr, false);
    // Up to the held operation, the restore runs as usual (the new token saved, the user asked for).
    const int attendus = retenue.endsWith(TokenStorage::cachedUserKey) ? 1 : 0;

    store.retenue = retenue;
    // The restore is called directly, since the constructor was told not to start one; the test
    // thus has a task to follow.
    auto issue
        = TestTask::run(operation == "logout"_L1 ? controller->logout() : controller->_restoreSession(), 0);
    // The controller must be destroyed while the operation is at the gate, not before it gets
    // there.
    QTRY_VERIFY_WITH_TIMEOUT(store.enAttente, 5000);
    controller.reset();
    store.porte.ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(issue->finished, 5000);
    QVERIFY(!issue->error);
    QCOMPARE(repository.logoutCalls, 0);
    // For the row that holds the cached user, 1: the user had been fetched before the write. For
    // the others, 0. A restore that carried on would ask for the admin's list and exceed this.
    QCOMPARE(appelsServeur, attendus);
    // Just the presence is checked, as the value depends on the row: the held write still
    // completes once released and leaves "R2", while the sign-out row keeps "R1" because its
    // deletion does not take place.
    QVERIFY(store.memoire.values().contains(TokenStorage::refreshTokenKey));
}

void AuthControllerTest::silentServerGivesConnexionImpossible_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("sign-in") << u"login"_s;
    QTest::newRow("establishment") << u"select"_s;
    QTest::newRow("password") << u"motDePasse"_s;
}

// The server accepts the request and never answers: the person gets the connection message and
// the state is untouched, so that the form can be sent again.
void AuthControllerTest::silentServerGivesConnexionImpossible()
{
    QFETCH(QString, operation);
    ScriptedHttpServer server;
    MemorySecureStore store;
    TokenStorage tokens { store };
    // The reply delay is cut to 300 ms, so that the silent server gives a failure quickly enough
    // for a test.
    AuthRepository repository(server.baseUrl(), DelaisConnexion { .connexion = 2s, .reponse = 300ms });
    AuthController c(
        repository, tokens, [](QString) -> QCoro::Task<void> { co_return; },
        []() -> QCoro::Task<bool> { co_return true; }, nullptr, false);
    // Choosing an establishment and changing a password need an access token, otherwise they would
    // fail as an expired session without reaching the server. The sign-in row starts signed out.
    if (operation != "login"_L1) {
        server.enqueue(loginAnswer(u"A"_s, u"R1"_s, u"etab-1"_s));
        TestTask::await(c.login(u"admin"_s, u"x"_s));
    }
    // A copy and not a reference, since it is compared with the state after the failure.
    const AuthState avant = c.state();

    server.enqueue(Answer::hang());
    QCoro::Task<void> tache = operation == "login"_L1 ? c.login(u"admin"_s, u"x"_s)
        : operation == "select"_L1                    ? c.selectEtablissement(u"etab-2"_s)
                                                      : c.changerMotDePasse(u"ancien"_s, u"nouveau-mdp"_s);
    const auto erreur = TestTask::failure<ApiError>(std::move(tache));
    QVERIFY(erreur);
    // A timeout gives the same code as a server that cannot be reached, so the person sees one
    // message for both.
    QCOMPARE(erreur->code(), ApiError::connexionImpossibleCode);
    QCOMPARE(erreur->message(), u"Impossible de contacter le serveur. Vérifiez votre connexion."_s);
    QCOMPARE(c.state(), avant);

    // The same controller is used again, which shows that the operation that timed out left
    // nothing blocking the next one.
    server.enqueue(loginAnswer(u"B"_s, u"R2"_s, u"etab-1"_s));
    TestTask::await(c.login(u"admin"_s, u"x"_s));
    QCOMPARE(*c.state().accessToken(), u"B"_s);
}

// Gives the test an application object and event loop without a GUI. The include after it brings
// in the moc output for the Q_OBJECT classes defined in this .cpp.
QTEST_GUILESS_MAIN(AuthControllerTest)
#include "auth_controller_test.moc"
