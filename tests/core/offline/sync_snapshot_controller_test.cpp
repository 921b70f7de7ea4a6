#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Answer = ScriptedHttpServer::Answer;

namespace {

User userOf(const QString &etablissementId)
{
    return User(u"u-1"_s, etablissementId, u"Awa Diallo"_s, u"awa@demo.velaro.test"_s, std::nullopt,
        UserRole::admin, true, false, false, EtablissementContexte(etablissementId, u"École"_s));
}

// Signs in to the establishment asked for; refreshes always succeed.
class FakeAuthRepository : public AuthRepository {
public:
    FakeAuthRepository()
        : AuthRepository(QUrl(u"http://127.0.0.1:9/api/v1"_s))
    { }
    QCoro::Task<LoginResult> login(QString identifiant, QString) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return LoginResult { u"A"_s, u"R1"_s, userOf(identifiant), false, {} };
    }
    QCoro::Task<LoginResult> selectEtablissement(QString, QString id) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return LoginResult { u"B"_s, u"R2"_s, userOf(id), false, {} };
    }
    QCoro::Task<RefreshResult> refresh(QString) override
    {
        co_await QCoro::sleepFor(1ms);
        co_return RefreshResult { u"C"_s, u"R3"_s };
    }
};

struct Fixture {
    QTemporaryDir dir;
    FixedAppPaths paths { dir.path() };
    FakeConnectivity connectivity;
    OfflineFacade offline { connectivity, paths };
    FakeClock clock;
    ScriptedHttpServer server;
    ApiClient client { server.baseUrl() };
    SyncEngine engine { client, offline, clock };
    MemorySecureStore store;
    TokenStorage tokens { store };
    FakeAuthRepository repository;
    AuthController session { repository, tokens,
        [this](QString id) -> QCoro::Task<void> { co_await offline.open(id); },
        [this]() -> QCoro::Task<bool> { co_return co_await offline.isOnline(); }, nullptr, false };
    std::unique_ptr<SyncSnapshotController> controller;

    Fixture()
    {
        // Every pull answers with an empty change set.
        server.setFallback(Answer::json(200, QJsonObject { { u"cursor"_s, u"c"_s } }));
    }
    void start()
    {
        controller = std::make_unique<SyncSnapshotController>(engine, offline, connectivity, session, clock);
    }
    qsizetype pulls() const
    {
        qsizetype n = 0;
        for (const auto &r : server.requests())
            n += r.path == u"/api/v1/sync/pull"_s ? 1 : 0;
        return n;
    }
};

} // namespace

class SyncSnapshotControllerTest : public QObject {
    Q_OBJECT

private slots:
    void signedOutDoesNothing();
    void bootstrapRunsAtOnceThenEvery45Seconds();
    void establishmentChangeSwitchesDatabaseAndRestartsTimer();
    void connectivityReportsRecheckOnce();
    void syncNowAfterOfflineWriteThenBackOnline();
};

void SyncSnapshotControllerTest::signedOutDoesNothing()
{
    Fixture f;
    f.start();
    QCOMPARE(f.controller->snapshot(), SyncSnapshot::initial());
    QCOMPARE(f.controller->statusText(), u"idle"_s);
    f.clock.advance(2min);
    QTest::qWait(20);
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(!f.controller->timerActive());
}

void SyncSnapshotControllerTest::bootstrapRunsAtOnceThenEvery45Seconds()
{
    Fixture f;
    // Already signed in when the controller is made.
    TestTask::await(f.session.login(u"etab-A"_s, u"x"_s));
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->timerActive(), 5000);
    QCOMPARE(f.controller->statusText(), u"idle"_s);
    QVERIFY(f.controller->hasLastSyncAt());

    f.clock.advance(44s);
    QTest::qWait(20);
    QCOMPARE(f.pulls(), 1);
    f.clock.advance(1s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 2, 5000);
    f.clock.advance(90s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 4, 5000);
    QCOMPARE(f.clock.activeTimers(), 1);

    // A refreshed token is a change of the session: another bootstrap, the timer restarts.
    QVERIFY(TestTask::await(f.session.tryRefreshToken()));
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.clock.activeTimers(), 1, 5000);
}

void SyncSnapshotControllerTest::establishmentChangeSwitchesDatabaseAndRestartsTimer()
{
    Fixture f;
    f.start();
    TestTask::await(f.session.login(u"etab-A"_s, u"x"_s));
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->timerActive(), 5000);
    const std::shared_ptr<LocalDb> a = f.offline.db();
    QCOMPARE(a->etablissementId(), u"etab-A"_s);

    TestTask::await(f.session.selectEtablissement(u"etab-B"_s));
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 2, 5000);
    QCOMPARE(f.offline.db()->etablissementId(), u"etab-B"_s);
    QVERIFY(!a->isOpen());
    QVERIFY(QFile::exists(LocalDb::filePathFor(f.paths.applicationSupportDir(), u"etab-B"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(
        f.offline.db()->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c"_s), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.clock.activeTimers(), 1, 5000);

    // Sign-out leaves the timer running on the store still open.
    TestTask::await(f.session.logout());
    f.clock.advance(45s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 3, 5000);
}

void SyncSnapshotControllerTest::connectivityReportsRecheckOnce()
{
    Fixture f;
    f.start();
    TestTask::await(f.session.login(u"etab-A"_s, u"x"_s));
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 1, 5000);
    // The bootstrap's run has ended once its timer is started.
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->timerActive(), 5000);
    f.offline.db()->enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    const qsizetype before = f.server.requests().size();

    f.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"offline"_s, 5000);
    QCOMPARE(f.controller->pending(), 1);
    QCOMPARE(f.server.requests().size(), before);

    // The same report again counts once: no new recheck.
    QSignalSpy changes(f.controller.get(), &SyncSnapshotController::snapshotChanged);
    emit f.connectivity.onlineChanged(false);
    QTest::qWait(20);
    QCOMPARE(changes.size(), 0);

    f.server.enqueue(Answer::json(
        200, QJsonObject { { u"results"_s, QJsonArray { QJsonObject { { u"status"_s, u"applied"_s } } } } }));
    f.connectivity.setOnline(true);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"idle"_s, 5000);
    QCOMPARE(f.controller->pending(), 0);
    QCOMPARE(f.pulls(), 2);
}

void SyncSnapshotControllerTest::syncNowAfterOfflineWriteThenBackOnline()
{
    Fixture f;
    f.start();
    TestTask::await(f.session.login(u"etab-A"_s, u"x"_s));
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 1, 5000);
    // The bootstrap's run has ended once its timer is started.
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->timerActive(), 5000);
    f.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"offline"_s, 5000);

    // What a repository's onMutation does after a local write.
    f.offline.db()->enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    TestTask::await(f.controller->syncNow());
    QCOMPARE(f.controller->statusText(), u"offline"_s);
    QCOMPARE(f.controller->pending(), 1);
    QCOMPARE(f.pulls(), 1);
}

QTEST_GUILESS_MAIN(SyncSnapshotControllerTest)
#include "sync_snapshot_controller_test.moc"
