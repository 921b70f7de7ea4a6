/*
 * Drives the sync badge and the conflict list against a scripted HTTP server, with a fake clock,
 * connectivity and session. A test signs in, writes conflicts straight into the local store, then
 * acts on the badge or the list and counts the pulls that reach the server. The badge and the list
 * share one snapshot controller as their source, so a sync run or a settled conflict shows up
 * through it. Requests are asynchronous, so the tests wait on a condition before they read state
 * that depends on an answer.
 */
#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "features/sync/application/badge_sync.h"
#include "features/sync/application/conflits_sync.h"
#include "support/await_task.h"
#include "support/banc_synchro.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_session_source.h"
#include "support/fixed_app_paths.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// The sync supervision on a scripted server; every pull answers an empty change set.
struct Fixture : BancSynchro {
    // Declared before the controller, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the session outlives the controller. The engine, client,
    // server and clock come from the base and live longer still.
    FakeSessionSource session;
    SyncSnapshotController controller { engine, offline, connectivity, session, clock };

    // A pending pull ends while the controller it reaches still exists.
    ~Fixture() { client.abortAll(); }

    Fixture()
    {
        // Serves requests for which a test has queued no answer, so background pulls succeed and a
        // test scripts just the answers it cares about.
        server.setFallback(Answer::json(200, QJsonObject { { u"cursor"_s, u"c"_s } }));
        // What the real client sends on every request: it must never reach the screen.
        client.setRequestHook([](ApiRequest &request) {
            request.setHeader("Authorization", "Bearer jeton-secret");
        });
    }
    // Publishes a session and waits until the controller's timer runs, which the tests that count
    // pulls rely on. By default a timeout here marks the test failed but returns from this helper
    // only, so the caller's next lines still run.
    void signIn()
    {
        session.publier(u"etab-A"_s);
        QTRY_VERIFY_WITH_TIMEOUT(controller.timerActive(), 5000);
    }
};

// Builds a conflict as the local store keeps it. The mutation id derives from the id, so k1 gives
// cm-k1 and the cards stay distinguishable.
QJsonObject conflit(const QString &id, const QString &raison = u"Modifié sur le serveur"_s)
{
    return QJsonObject { { u"id"_s, id }, { u"entity"_s, u"eleve"_s }, { u"client_mutation_id"_s, QString(u"cm-"_s + id) },
        { u"reason"_s, raison } };
}

} // namespace

// QTest stores data columns as meta types. The macro specialises a template, so it has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(SyncSnapshot)
Q_DECLARE_METATYPE(BadgeSync)

class SyncEcransTest : public QObject {
    Q_OBJECT

private slots:
    void badgeOfEachSnapshot_data()
    {
        QTest::addColumn<SyncSnapshot>("snapshot");
        QTest::addColumn<BadgeSync>("attendu");
        using T = BadgeSync::Ton;
        const auto s = [](SyncStatus status, int pending = 0, int conflicts = 0) {
            return SyncSnapshot(status, std::nullopt, pending, conflicts);
        };
        // The rows also fix which fact wins when several hold. Pending changes alter the badge
        // only when idle: 3 pending reads "En attente (3)", but the same 3 while syncing show no
        // count.
        QTest::newRow("idle") << s(SyncStatus::idle) << BadgeSync { u"À jour"_s, T::Succes, u"cloud_done"_s };
        QTest::newRow("idle, 3 pending")
            << s(SyncStatus::idle, 3) << BadgeSync { u"En attente (3)"_s, T::Info, u"cloud_upload"_s };
        QTest::newRow("syncing") << s(SyncStatus::syncing, 3) << BadgeSync { u"Sync…"_s, T::Info, u"sync"_s };
        QTest::newRow("offline") << s(SyncStatus::offline, 2)
                                 << BadgeSync { u"Hors ligne"_s, T::Alerte, u"cloud_off"_s };
        // The status decides, not the counters: one conflict is present, yet the badge stays on
        // the error text.
        QTest::newRow("error") << s(SyncStatus::error, 0, 1)
                               << BadgeSync { u"Sync erreur"_s, T::Erreur, u"error_outline"_s };
        // The number shown is that of the conflicts, 2, and not the 1 pending change.
        QTest::newRow("conflicts") << s(SyncStatus::conflicts, 1, 2)
                                   << BadgeSync { u"Conflits (2)"_s, T::Alerte, u"warning_amber"_s, true };
    }

    void badgeOfEachSnapshot()
    {
        QFETCH(SyncSnapshot, snapshot);
        QFETCH(BadgeSync, attendu);
        QCOMPARE(BadgeSync::pour(snapshot), attendu);
    }

    void pressOpensConflictsOrSyncs()
    {
        Fixture f;
        f.signIn();
        EtatBadgeSync badge;
        badge.setSource(&f.controller);
        QCOMPARE(badge.libelle(), u"À jour"_s);

        // Otherwise a press starts a sync.
        const qsizetype avant = f.pulls();
        QCOMPARE(badge.activer(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), avant + 1, 5000);

        // With conflicts it names the conflicts screen and starts no sync: the run asked for next
        // is the only one (a run started by the press would make it wait for one more).
        f.offline.db()->replaceConflicts({ conflit(u"k1"_s) });
        TestTask::await(f.controller.syncNow());
        QCOMPARE(badge.libelle(), u"Conflits (1)"_s);
        QCOMPARE(badge.ton(), EtatBadgeSync::Ton::Alerte);
        // Counted after the awaited run has ended, so the next run accounts for exactly one more
        // pull.
        const qsizetype ensuite = f.pulls();
        QCOMPARE(badge.activer(), u"/sync-conflits"_s);
        TestTask::await(f.controller.syncNow());
        QCOMPARE(f.pulls(), ensuite + 1);
    }

    void cardTexts()
    {
        // Absent fields fall back separately: no entity gives the generic word, and no mutation id
        // leaves nothing after the separator. A null reason counts as absent too.
        QCOMPARE(ConflitsSync::titre(QJsonObject { { u"id"_s, u"k"_s } }), u"entité · "_s);
        QCOMPARE(ConflitsSync::texte(QJsonObject { { u"id"_s, u"k"_s }, { u"reason"_s, QJsonValue() } }),
            u"Conflit"_s);
        QCOMPARE(ConflitsSync::titre(conflit(u"k"_s)), u"eleve · cm-k"_s);
        QCOMPARE(ConflitsSync::texte(conflit(u"k"_s)), u"Modifié sur le serveur"_s);
        // Any value is shown as text.
        QCOMPARE(ConflitsSync::texte(QJsonObject { { u"reason"_s, 409 } }), u"409"_s);
        // An object is written as compact JSON, without spaces or line breaks.
        QCOMPARE(ConflitsSync::texte(QJsonObject { { u"reason"_s, QJsonObject { { u"champ"_s, u"nom"_s } } } }),
            uR"({"champ":"nom"})"_s);
    }

    void noStoreOpenShowsNoConflict()
    {
        // There is no sign-in here, so the list has to cope with a source whose store has not been
        // opened.
        Fixture f;
        ConflitsSync ecran;
        ecran.setSource(&f.controller);
        QVERIFY(ecran.conflits().isEmpty());
    }

    void decisionIsSentOnceAndFailuresShowTheApiMessage()
    {
        Fixture f;
        f.signIn();
        f.offline.db()->replaceConflicts({ conflit(u"k1"_s), conflit(u"k2"_s) });
        ConflitsSync ecran;
        ecran.setSource(&f.controller);
        QCOMPARE(ecran.conflits().size(), 2);
        QSignalSpy echecs(&ecran, &ConflitsSync::echec);
        // Reads the list again at each call, because a card copied earlier would keep its old busy
        // flag.
        const auto carte = [&ecran](int i) { return ecran.conflits().at(i).toMap(); };

        // While its decision is on its way the card is busy, and a second press sends nothing.
        f.server.enqueue(Answer::hold());
        // The held answer keeps the first decision in flight for as long as the test needs, so the
        // busy state can be observed without racing the reply.
        const qsizetype avant = f.server.requests().size();
        ecran.resoudre(u"k1"_s, ConflitsSync::garderServeur);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 5000);
        QVERIFY(carte(0).value(u"enCours"_s).toBool());
        QVERIFY(!carte(1).value(u"enCours"_s).toBool());
        // The second press carries a different decision on purpose: the lock is per conflict,
        // whatever the choice.
        ecran.resoudre(u"k1"_s, ConflitsSync::ecarterLocal);
        QCOMPARE(f.server.requests().size(), avant + 1);

        // Refused: the server's message, the card usable again, the conflict still open.
        QVERIFY(f.server.answerHeld(Answer::json(409,
            QJsonObject { { u"code"_s, u"CONFLIT"_s }, { u"message"_s, u"Ce conflit est déjà traité."_s } })));
        QTRY_COMPARE_WITH_TIMEOUT(echecs.size(), 1, 5000);
        QCOMPARE(echecs.first().first().toString(), u"Ce conflit est déjà traité."_s);
        QVERIFY(!carte(0).value(u"enCours"_s).toBool());
        QCOMPARE(ecran.conflits().size(), 2);

        // A failure without the server's words: the French generic message, nothing of the request.
        f.server.enqueue(Answer::text(502, "Bad gateway"));
        ecran.resoudre(u"k1"_s, ConflitsSync::garderServeur);
        QTRY_COMPARE_WITH_TIMEOUT(echecs.size(), 2, 5000);
        const QString message = echecs.last().first().toString();
        QCOMPARE(message, u"Une erreur inattendue est survenue."_s);
        QVERIFY(!message.contains(u"jeton-secret"_s) && !message.contains(u"HttpFailure"_s));

        // Accepted: the card leaves the list, then a sync runs.
        const qsizetype pulls = f.pulls();
        f.server.enqueue(Answer::json(200, QJsonObject { { u"id"_s, u"k1"_s } }));
        QSignalSpy changes(&ecran, &ConflitsSync::conflitsChanged);
        ecran.resoudre(u"k1"_s, ConflitsSync::garderServeur);
        QTRY_COMPARE_WITH_TIMEOUT(f.pulls(), pulls + 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ecran.conflits().size(), 1, 5000);
        // With k1 gone, k2 moves from index 1 to index 0. The failure count stays at 2, so the
        // success raised no failure signal.
        QCOMPARE(carte(0).value(u"id"_s).toString(), u"k2"_s);
        QCOMPARE(echecs.size(), 2);
    }

    // Destroys the list while its request is still held, then lets a failure come back. The
    // continuation must not touch the deleted object; the test passes by reaching the end of the
    // reply without a crash.
    void screenClosedMeanwhileIsLeftAlone()
    {
        Fixture f;
        f.signIn();
        f.offline.db()->replaceConflicts({ conflit(u"k1"_s) });
        auto ecran = std::make_unique<ConflitsSync>();
        ecran->setSource(&f.controller);
        f.server.enqueue(Answer::hold());
        ecran->resoudre(u"k1"_s, ConflitsSync::garderServeur);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 5000);
        ecran.reset();
        QVERIFY(f.server.answerHeld(Answer::json(500, QJsonObject { { u"message"_s, u"Erreur"_s } })));
        // The network manager is looked up inside the client because the list, the usual witness
        // of a reply, no longer exists. Waiting for its finished signal runs the event loop, so
        // the late answer is really delivered before the test ends.
        auto *reseau = f.client.findChild<QNetworkAccessManager *>();
        QSignalSpy repondues(reseau, &QNetworkAccessManager::finished);
        QTRY_COMPARE_WITH_TIMEOUT(repondues.size(), 1, 5000);
    }
};

// Creates a QCoreApplication, so these tests run without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SyncEcransTest)
#include "sync_ecrans_test.moc"
