#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "support/await_task.h"
#include "support/banc_synchro.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_session_source.h"
#include "support/fixed_app_paths.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Each run goes through a scripted server: a loaded machine (a parallel build) can take seconds.
constexpr int kAttente = 15000;

struct Fixture : BancSynchro {
    FakeSessionSource session;
    std::unique_ptr<SyncSnapshotController> controller;

    // A pending pull ends while the controller it reaches still exists.
    ~Fixture() { client.abortAll(); }

    Fixture()
    {
        // Every pull answers with an empty change set.
        server.setFallback(Answer::json(200, QJsonObject { { u"cursor"_s, u"c"_s } }));
    }
    void start()
    {
        controller = std::make_unique<SyncSnapshotController>(engine, offline, connectivity, session, clock);
    }
    // Signed in to etab-A, its first run ended (the timer starts after it).
    void startSignedIn()
    {
        start();
        session.publier(u"etab-A"_s);
        QTRY_VERIFY_WITH_TIMEOUT(controller->timerActive(), kAttente);
    }
};

QJsonObject applied(int n)
{
    QJsonArray results;
    for (int i = 0; i < n; ++i)
        results.append(QJsonObject { { u"status"_s, u"applied"_s } });
    return QJsonObject { { u"results"_s, results } };
}

} // namespace

class SyncSnapshotControllerTest : public QObject {
    Q_OBJECT

private slots:
    void signedOutDoesNothing();
    void bootstrapRunsAtOnceThenEvery45Seconds();
    void establishmentChangeSwitchesDatabaseAndRestartsTimer();
    void connectivityReportsRecheckOnce();
    void syncNowAfterOfflineWriteThenBackOnline();
    void triggersDuringRunGiveExactlyOneMoreRun();
};

void SyncSnapshotControllerTest::signedOutDoesNothing()
{
    Fixture f;
    f.start();
    QCOMPARE(f.controller->snapshot(), SyncSnapshot::initial());
    QCOMPARE(f.controller->statusText(), u"idle"_s);
    // A session without an establishment (signed in, none chosen yet) starts nothing either.
    f.session.publier(std::nullopt);
    f.clock.advance(2min);
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(!f.controller->timerActive());
    QCOMPARE(f.clock.activeTimers(), 0);
    QVERIFY(!f.offline.db());
}

void SyncSnapshotControllerTest::bootstrapRunsAtOnceThenEvery45Seconds()
{
    Fixture f;
    // Already signed in when the controller is made.
    f.session.publier(u"etab-A"_s);
    f.start();
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->timerActive(), kAttente);
    QCOMPARE(f.pulls(), 1);
    QCOMPARE(f.controller->statusText(), u"idle"_s);
    QVERIFY(f.controller->hasLastSyncAt());

    // 44 s start no run: the sync asked for now is the only one (a run started by the timer
    // would make this call wait for one more).
    f.clock.advance(44s);
    TestTask::await(f.controller->syncNow());
    QCOMPARE(f.pulls(), 2);
    f.clock.advance(1s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 3, kAttente);
    // That run ends before the next ticks: ticks during a run share one more run.
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"idle"_s, kAttente);
    f.clock.advance(90s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 5, kAttente);
    QCOMPARE(f.clock.activeTimers(), 1);

    // A refreshed token is a change of the session: another bootstrap, the timer restarts.
    f.session.publier(u"etab-A"_s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 6, kAttente);
    QTRY_COMPARE_WITH_TIMEOUT(f.clock.activeTimers(), 1, kAttente);
}

void SyncSnapshotControllerTest::establishmentChangeSwitchesDatabaseAndRestartsTimer()
{
    Fixture f;
    f.startSignedIn();
    QCOMPARE(f.pulls(), 1);
    const std::shared_ptr<LocalDb> a = f.offline.db();
    QCOMPARE(a->etablissementId(), u"etab-A"_s);

    f.session.publier(u"etab-B"_s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 2, kAttente);
    QCOMPARE(f.offline.db()->etablissementId(), u"etab-B"_s);
    QVERIFY(!a->isOpen());
    QVERIFY(QFile::exists(LocalDb::filePathFor(f.paths.applicationSupportDir(), u"etab-B"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(
        f.offline.db()->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c"_s), kAttente);
    QTRY_COMPARE_WITH_TIMEOUT(f.clock.activeTimers(), 1, kAttente);

    // Sign-out leaves the timer running on the store still open.
    f.session.publier(std::nullopt);
    f.clock.advance(45s);
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), 3, kAttente);
}

void SyncSnapshotControllerTest::connectivityReportsRecheckOnce()
{
    Fixture f;
    f.startSignedIn();
    f.offline.db()->enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    const qsizetype before = f.server.requests().size();

    f.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"offline"_s, kAttente);
    QCOMPARE(f.controller->pending(), 1);
    QCOMPARE(f.server.requests().size(), before);

    // The same report again counts once: no new recheck. A sync asked afterwards publishes one
    // snapshot, which a recheck started before it would have preceded with its own.
    QSignalSpy changes(f.controller.get(), &SyncSnapshotController::snapshotChanged);
    emit f.connectivity.onlineChanged(false);
    TestTask::await(f.controller->syncNow());
    QCOMPARE(changes.size(), 1);

    f.server.enqueue(Answer::json(200, applied(1)));
    f.connectivity.setOnline(true);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"idle"_s, kAttente);
    QCOMPARE(f.controller->pending(), 0);
    QCOMPARE(f.pulls(), 2);
}

void SyncSnapshotControllerTest::syncNowAfterOfflineWriteThenBackOnline()
{
    Fixture f;
    f.startSignedIn();
    f.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->statusText(), u"offline"_s, kAttente);

    // What a repository's onMutation does after a local write.
    f.offline.db()->enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    TestTask::await(f.controller->syncNow());
    QCOMPARE(f.controller->statusText(), u"offline"_s);
    QCOMPARE(f.controller->pending(), 1);
    QCOMPARE(f.pulls(), 1);
}

void SyncSnapshotControllerTest::triggersDuringRunGiveExactlyOneMoreRun()
{
    Fixture f;
    f.startSignedIn();
    QCOMPARE(f.pulls(), 1);

    // A run whose pull the server holds.
    f.server.enqueue(Answer::hold());
    auto premier = TestTask::run(f.controller->syncNow(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), qsizetype(1), kAttente);

    // A local write during the run, then three triggers (a timer tick among them).
    f.offline.db()->enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    QList<qsizetype> poussesALaReprise;
    const auto attendre = [&]() -> QCoro::Task<void> {
        co_await f.controller->syncNow();
        poussesALaReprise.append(f.pushes());
    };
    auto a = TestTask::run(attendre(), 0);
    auto b = TestTask::run(attendre(), 0);
    f.clock.advance(SyncSnapshotController::periode);
    auto c = TestTask::run(attendre(), 0);
    QCOMPARE(f.pulls(), 2);
    QCOMPARE(f.pushes(), 0);

    f.server.enqueue(Answer::json(200, applied(1)));
    QVERIFY(f.server.answerHeld(Answer::json(200, QJsonObject { { u"cursor"_s, u"c"_s } })));
    QTRY_VERIFY_WITH_TIMEOUT(premier->finished && a->finished && b->finished && c->finished, kAttente);

    // Exactly one more run, which pushed the write before its callers resumed.
    QCOMPARE(f.pulls(), 3);
    QCOMPARE(f.pushes(), 1);
    QCOMPARE(poussesALaReprise, (QList<qsizetype> { 1, 1, 1 }));
    QCOMPARE(f.offline.db()->countPendingOutbox(), 0);
    QCOMPARE(f.controller->statusText(), u"idle"_s);

    // Nothing else is scheduled: the next request runs once.
    TestTask::await(f.controller->syncNow());
    QCOMPARE(f.pulls(), 4);
}

QTEST_GUILESS_MAIN(SyncSnapshotControllerTest)
#include "sync_snapshot_controller_test.moc"
