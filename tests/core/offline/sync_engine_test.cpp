/*
 * Drives the sync engine against a scripted HTTP server and a real local database, then checks
 * what was sent, what was stored and what the snapshot reports. A test seeds the database, queues
 * answers in the order the requests will use them, and runs the engine to its end. An online run
 * posts pending outbox rows first, if there are some, and then pulls, so a push answer has to be
 * queued before the pull answer. The outcome is read from three sides: the recorded requests, the
 * database rows and the snapshots published to listeners.
 */
#include "core/network/api_client.h"
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "support/await_task.h"
#include "support/banc_synchro.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

// Lets Answer travel through the QVariant-based test tables (addColumn, QFETCH). The macro has to
// stand at global scope, so it cannot move into the anonymous namespace below.
Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)

namespace {

struct OutboxRow {
    QString status;
    QString error; // null when none
    int attempts = 0;
};

// Body of a push answer. The engine pairs results with the pushed rows by position, so the order
// of the list matters.
QJsonObject results(const QJsonArray &list)
{
    return QJsonObject { { u"results"_s, list } };
}

// A default QJsonValue is JSON null, not a missing key: result(u"applied"_s) sends error, remap
// and result as explicit nulls, and the engine has to accept them.
QJsonObject result(
    const QString &status, const QJsonValue &error = QJsonValue(), const QJsonValue &records = QJsonValue())
{
    return QJsonObject { { u"status"_s, status }, { u"error"_s, error }, { u"remap"_s, QJsonValue() },
        { u"result"_s, records } };
}

QJsonObject pull(const QString &cursor, const QJsonObject &extra = {})
{
    QJsonObject body = extra;
    // A null cursor leaves the key out, which makes the answer incomplete; an empty but non-null
    // string would still be sent as a cursor.
    if (!cursor.isNull())
        body.insert(u"cursor"_s, cursor);
    return body;
}

// Test bench with the database of etab-1 open and the published snapshots kept in the order they
// arrive.
struct Fixture : BancSynchro {
    QList<SyncSnapshot> seen;

    Fixture()
    {
        offline.openNow(u"etab-1"_s);
        // The listener captures this, so a Fixture must stay where it was built. Adding a listener
        // publishes nothing by itself: seen grows only when the engine reports.
        engine.addListener([this](const SyncSnapshot &s) { seen.append(s); });
    }
    // Dereferences without a check; the constructor has opened the database before a test can call
    // this.
    LocalDb &db() { return *offline.db(); }

    QList<OutboxRow> outbox()
    {
        // A second connection to the same file: the rows come from committed data, not from state
        // held by LocalDb.
        Database connexion(db().filePath());
        // The rowid breaks ties between rows created at the same instant, so rows[i] is the i-th
        // mutation enqueued.
        Statement s(connexion, "SELECT status, error, attempts FROM outbox ORDER BY created_at, rowid");
        QList<OutboxRow> rows;
        while (s.step())
            rows.append({ s.columnText(0), s.columnText(1), int(s.columnInt64(2)) });
        return rows;
    }
    QList<ScriptedHttpServer::Request> requestsTo(const QString &path) const { return requetesVers(path); }
    // Returns once the whole run has ended, so the checks that follow need no waiting.
    void run(bool online = true) { TestTask::await(engine.syncNow(online)); }
};

// The console line of a failed run, expected where a test makes the run fail.
void attendreErreurDeSynchro()
{
    // Must be called before the run that fails. One call covers one message, and QTest fails the
    // test if that message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[VELARO\\] sync error: "_s));
}

} // namespace

// QTest runs the private slots in this order; a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Each test builds its own Fixture, so none
// depends on what another stored.
class SyncEngineTest : public QObject {
    Q_OBJECT

private slots:
    void pushHandlesEachResult();
    void moreResultsThanRowsFailsAfterMatchedRows();
    void malformedPushAnswersFailTheRun_data();
    void malformedPushAnswersFailTheRun();
    void emptyOutboxGoesStraightToPull();
    void sixtyPendingGoInTwoRuns();
    void pullStoresArraysConflictsAndCursor();
    void pullWithoutCursorKeepsRowsAndOldCursor();
    void offlineAndClosedRuns();
    void createdRecordsReplaceTheirProvisionalRows();
    void listenersAndSnapshotTransitions();
    void resolveConflict();
    void discardingLocalRemovesTheMutationsProvisionalRows();
    void engineDestroyedWhileWaiting_data();
    void engineDestroyedWhileWaiting();
};

// One push answer covers each kind of result, and the pull still follows although some mutations
// were refused.
void SyncEngineTest::pushHandlesEachResult()
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s,
            QJsonObject { { u"id"_s, u"p%1"_s.arg(i) }, { u"motif"_s, u"erreur"_s } });
    f.db().enqueueOutbox(u"eleve"_s, u"create"_s, QJsonObject { { u"nom"_s, u"Koné"_s } }, u"tmp-1"_s);
    // Five results for six rows: the last row gets none.
    f.server.enqueue(Answer::json(200,
        results({ result(u"applied"_s), result(u"duplicate"_s), result(u"conflict"_s, u"déjà annulé"_s),
            result(u"rejected"_s, u"motif requis"_s), result(u"error"_s) })));
    f.server.enqueue(Answer::json(200, pull(u"c1"_s)));

    f.run();

    const QJsonObject body = f.requestsTo(u"/sync/push"_s).value(0).jsonBody().toObject();
    QCOMPARE(body.value("device_id"_L1).toString(), *f.db().getMeta(u"device_id"_s));
    const QJsonArray mutations = body.value("mutations"_L1).toArray();
    QCOMPARE(mutations.size(), 6);
    // QJsonObject::keys() is sorted, so this list is alphabetical, and a missing or additional key
    // fails the comparison.
    QCOMPARE(mutations[0].toObject().keys(),
        (QStringList { u"client_entity_id"_s, u"client_mutation_id"_s, u"entity"_s, u"op"_s, u"payload"_s }));
    // The key must be present with a null value: an absent key would give an undefined value, for
    // which isNull() is false.
    QVERIFY(mutations[0].toObject().value("client_entity_id"_L1).isNull());
    QCOMPARE(mutations[0].toObject().value("payload"_L1).toObject().value("id"_L1).toString(), u"p0"_s);
    QCOMPARE(mutations[5].toObject().value("client_entity_id"_L1).toString(), u"tmp-1"_s);

    const QList<OutboxRow> rows = f.outbox();
    // Applied and duplicate both end as done: in either case the server already has the mutation,
    // so it must not be sent again.
    QCOMPARE(rows[0].status, u"done"_s);
    QVERIFY(rows[0].error.isNull());
    QCOMPARE(rows[1].status, u"done"_s);
    QCOMPARE(rows[2].status, u"conflict"_s);
    QCOMPARE(rows[2].error, u"déjà annulé"_s);
    // Rejected and error leave the row pending, so it stays in line for a later push; only the
    // text given by the server tells them apart here.
    QCOMPARE(rows[3].status, u"pending"_s);
    QCOMPARE(rows[3].error, u"motif requis"_s);
    QCOMPARE(rows[4].status, u"pending"_s);
    QVERIFY(rows[4].error.isNull());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows[i].attempts, 1);
    // A row without a result is left untouched, and its attempt is not counted either.
    QCOMPARE(rows[5].status, u"pending"_s);
    QCOMPARE(rows[5].attempts, 0);

    // The outbox row in conflict does not change the overall status: the pull brought no open
    // conflict, so the run ends idle.
    QCOMPARE(f.engine.snapshot().status(), SyncStatus::idle);
    // Rows 3, 4 and 5 are pending; the two done rows and the one in conflict are not counted.
    QCOMPARE(f.engine.snapshot().pending(), 3);
    QVERIFY(!f.engine.snapshot().message());
}

// Two results for one row: the first is stored, the second has no row to go to and fails the run
// before the pull.
void SyncEngineTest::moreResultsThanRowsFailsAfterMatchedRows()
{
    attendreErreurDeSynchro();
    Fixture f;
    f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    f.server.enqueue(Answer::json(200, results({ result(u"applied"_s), result(u"applied"_s) })));

    f.run();

    QCOMPARE(f.outbox().value(0).status, u"done"_s);
    QCOMPARE(f.engine.snapshot().status(), SyncStatus::error);
    QVERIFY(f.engine.snapshot().message()->contains(u"plus de résultats"_s));
    // The count is taken after the matched row was settled, so a failed run can still report zero
    // pending.
    QCOMPARE(f.engine.snapshot().pending(), 0);
    QVERIFY(f.requestsTo(u"/sync/pull"_s).isEmpty());
}

// Each answer makes the push fail in its own way: a missing list, a missing status, a remap of the
// wrong type, an HTTP error. A null remap is fine, as result() sends one in the other tests.
void SyncEngineTest::malformedPushAnswersFailTheRun_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("no results") << Answer::json(200, QJsonObject {});
    QTest::newRow("result without status")
        << Answer::json(200, results({ QJsonObject { { u"error"_s, u"x"_s } } }));
    QTest::newRow("remap not an object")
        << Answer::json(200, results({ QJsonObject { { u"status"_s, u"applied"_s }, { u"remap"_s, 3 } } }));
    QTest::newRow("server error") << Answer::json(500, QJsonObject { { u"code"_s, u"ERREUR"_s } });
}

void SyncEngineTest::malformedPushAnswersFailTheRun()
{
    attendreErreurDeSynchro();
    QFETCH(Answer, answer);
    Fixture f;
    f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    f.server.enqueue(answer);

    f.run();

    QCOMPARE(f.engine.snapshot().status(), SyncStatus::error);
    QVERIFY(f.engine.snapshot().message() && !f.engine.snapshot().message()->isEmpty());
    QCOMPARE(f.engine.snapshot().pending(), 1);
    // This also holds for the bad remap, whose status is applied: the result is checked before the
    // row is marked, so the mutation is not lost.
    QCOMPARE(f.outbox().value(0).status, u"pending"_s);
    QVERIFY(f.requestsTo(u"/sync/pull"_s).isEmpty());
}

// With nothing to push, a run makes a single request. The cursor stored by the first run becomes
// the since value of the second.
void SyncEngineTest::emptyOutboxGoesStraightToPull()
{
    Fixture f;
    f.server.enqueue(Answer::json(200, pull(u"curseur-1"_s)));
    f.server.enqueue(Answer::json(200, pull(u"curseur-2"_s)));

    f.run();
    f.run();

    QCOMPARE(f.server.requests().size(), 2);
    const auto pulls = f.requestsTo(u"/sync/pull"_s);
    QCOMPARE(pulls.size(), 2);
    QCOMPARE(pulls[0].method, "GET");
    // Without a stored cursor the pull asks from 0.
    QCOMPARE(pulls[0].query.queryItemValue(u"since"_s), u"0"_s);
    QCOMPARE(pulls[0].query.queryItemValue(u"device_id"_s).size(), 36);
    QCOMPARE(pulls[1].query.queryItemValue(u"since"_s), u"curseur-1"_s);
    QCOMPARE(pulls[1].query.queryItemValue(u"device_id"_s), pulls[0].query.queryItemValue(u"device_id"_s));
    QCOMPARE(f.db().getMeta(u"sync_cursor"_s), std::optional<QString>(u"curseur-2"_s));
}

// A run pushes one batch of at most 50 and pulls, without looping until the outbox is empty: 60
// rows leave 60 - 50 = 10 for the second run.
void SyncEngineTest::sixtyPendingGoInTwoRuns()
{
    Fixture f;
    for (int i = 0; i < 60; ++i)
        f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p%1"_s.arg(i) } });
    QJsonArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(result(u"applied"_s));
    f.server.enqueue(Answer::json(200, results(fifty)));
    f.server.enqueue(Answer::json(200, pull(u"c1"_s)));
    QJsonArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(result(u"applied"_s));
    f.server.enqueue(Answer::json(200, results(ten)));
    f.server.enqueue(Answer::json(200, pull(u"c2"_s)));

    f.run();
    QCOMPARE(f.engine.snapshot().pending(), 10);
    f.run();
    QCOMPARE(f.engine.snapshot().pending(), 0);

    const auto pushes = f.requestsTo(u"/sync/push"_s);
    QCOMPARE(pushes.size(), 2);
    const QJsonArray first = pushes[0].jsonBody().toObject().value("mutations"_L1).toArray();
    const QJsonArray second = pushes[1].jsonBody().toObject().value("mutations"_L1).toArray();
    QCOMPARE(first.size(), 50);
    QCOMPARE(second.size(), 10);
    // Batches follow the enqueue order: p0 to p49 go first, and the second batch starts at p50.
    QCOMPARE(first[0].toObject().value("payload"_L1).toObject().value("id"_L1).toString(), u"p0"_s);
    QCOMPARE(first[49].toObject().value("payload"_L1).toObject().value("id"_L1).toString(), u"p49"_s);
    QCOMPARE(second[0].toObject().value("payload"_L1).toObject().value("id"_L1).toString(), u"p50"_s);
}

void SyncEngineTest::pullStoresArraysConflictsAndCursor()
{
    Fixture f;
    const QJsonObject conflict { { u"id"_s, u"k1"_s }, { u"client_mutation_id"_s, u"m1"_s },
        { u"entity"_s, u"eleve"_s }, { u"reason"_s, u"STALE_UPDATE"_s } };
    // The null inscriptions entry stands for no rows: it must neither fail the run nor keep the
    // other arrays from being stored.
    f.server.enqueue(Answer::json(200,
        pull(u"c1"_s,
            { { u"eleves"_s, QJsonArray { QJsonObject { { u"id"_s, u"e1"_s }, { u"nom"_s, u"Koné"_s } } } },
                { u"inscriptions"_s, QJsonValue() },
                { u"paiements"_s,
                    QJsonArray { QJsonObject { { u"id"_s, u"p1"_s }, { u"inscription_id"_s, u"i1"_s },
                        { u"numero_recu"_s, u"REC-2026-0001"_s } } } },
                { u"conflicts"_s, QJsonArray { conflict } } })));

    f.run();

    QCOMPARE(f.db().listPayloads(u"eleves"_s).size(), 1);
    QCOMPARE(f.db().listPayloads(u"inscriptions"_s).size(), 0);
    // The filter works on a table column, so storing the row must also have copied inscription_id
    // out of the payload.
    QCOMPARE(f.db().listPayloads(u"paiements"_s, u"inscription_id = ?"_s, { u"i1"_s }).size(), 1);
    // The conflict comes back as the whole object the server sent, not just its id.
    QCOMPARE(f.db().openConflicts(), QList<QJsonObject> { conflict });
    const SyncSnapshot &snapshot = f.engine.snapshot();
    QCOMPARE(snapshot.status(), SyncStatus::conflicts);
    QCOMPARE(snapshot.conflicts(), 1);
    // The clock moves only when a test advances it, so the time of the run can be compared
    // exactly.
    QCOMPARE(snapshot.lastSyncAt(), std::optional<QDateTime>(f.clock.now()));
}

// Rows that came with an incomplete pull are kept, but the run counts as failed and the old cursor
// stays, so the next pull covers the same changes again.
void SyncEngineTest::pullWithoutCursorKeepsRowsAndOldCursor()
{
    attendreErreurDeSynchro();
    Fixture f;
    f.server.enqueue(Answer::json(200, pull(u"ancien"_s)));
    f.run();
    const std::optional<QDateTime> firstSync = f.engine.snapshot().lastSyncAt();
    QVERIFY(firstSync);
    // Without this step a failed run that wrongly updated lastSyncAt would give the same time, and
    // the check below could not notice it.
    f.clock.advance(std::chrono::minutes(5));

    f.server.enqueue(Answer::json(200,
        pull(QString(),
            { { u"eleves"_s,
                QJsonArray { QJsonObject { { u"id"_s, u"e1"_s }, { u"nom"_s, u"Ba"_s } } } } })));
    f.run();

    QCOMPARE(f.db().listPayloads(u"eleves"_s).size(), 1);
    QCOMPARE(f.db().getMeta(u"sync_cursor"_s), std::optional<QString>(u"ancien"_s));
    QCOMPARE(f.engine.snapshot().status(), SyncStatus::error);
    QVERIFY(f.engine.snapshot().message());
    QCOMPARE(f.engine.snapshot().lastSyncAt(), firstSync);

    // The next successful run clears the message.
    f.server.enqueue(Answer::json(200, pull(u"nouveau"_s)));
    f.run();
    QCOMPARE(f.engine.snapshot().status(), SyncStatus::idle);
    QVERIFY(!f.engine.snapshot().message());
    QCOMPARE(f.engine.snapshot().lastSyncAt(), std::optional<QDateTime>(f.clock.now()));
    // The third pull still asks from the last good cursor, not from the failed run.
    QCOMPARE(f.requestsTo(u"/sync/pull"_s).last().query.queryItemValue(u"since"_s), u"ancien"_s);
}

void SyncEngineTest::offlineAndClosedRuns()
{
    Fixture f;
    f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    f.db().replaceConflicts({ QJsonObject { { u"id"_s, u"k1"_s } } });

    // An offline run sends nothing and publishes a single snapshot, with no syncing state before
    // it, but still counts the pending mutation and the open conflict.
    f.run(false);
    QCOMPARE(f.seen.size(), 1);
    QCOMPARE(f.seen[0], SyncSnapshot(SyncStatus::offline, std::nullopt, 1, 1));
    QVERIFY(f.server.requests().isEmpty());

    // With the database closed, even an online run does nothing: no snapshot and no request.
    f.db().close();
    f.run(true);
    QCOMPARE(f.seen.size(), 1);
    QVERIFY(f.server.requests().isEmpty());
}

// The records returned by a push take the place of the rows made offline under temporary ids, so
// no student, payment or class appears twice.
void SyncEngineTest::createdRecordsReplaceTheirProvisionalRows()
{
    Fixture f;
    // A student with enrolment, a payment and a class made offline.
    f.db().upsertRows(
        u"eleves"_s, { QJsonObject { { u"id"_s, u"tmp-e"_s }, { u"matricule"_s, u"TMP-0000AAAA"_s } } });
    f.db().upsertRows(
        u"inscriptions"_s, { QJsonObject { { u"id"_s, u"tmp-i"_s }, { u"eleve_id"_s, u"tmp-e"_s } } });
    f.db().upsertRows(u"paiements"_s,
        { QJsonObject { { u"id"_s, u"tmp-p"_s }, { u"inscription_id"_s, u"i0"_s },
            { u"numero_recu"_s, u"REC-LOCAL-ABCDEF12"_s } } });
    f.db().upsertRows(u"classes"_s, { QJsonObject { { u"id"_s, u"tmp-c"_s }, { u"nom"_s, u"CP"_s } } });
    // One mutation covers two provisional rows: tmp-e through its client entity id, and tmp-i
    // through client_inscription_id in the payload. Both must go when srv-e and srv-i arrive.
    f.db().enqueueOutbox(
        u"eleve"_s, u"create"_s, QJsonObject { { u"client_inscription_id"_s, u"tmp-i"_s } }, u"tmp-e"_s);
    f.db().enqueueOutbox(
        u"paiement"_s, u"create"_s, QJsonObject { { u"inscription_id"_s, u"i0"_s } }, u"tmp-p"_s);
    f.db().enqueueOutbox(u"classe"_s, u"create"_s, QJsonObject { { u"nom"_s, u"CP"_s } }, u"tmp-c"_s);
    // This mutation has no client entity id and no provisional row; its answer carries an array
    // instead of a single record.
    f.db().enqueueOutbox(u"echeances"_s, u"replace"_s, QJsonObject { { u"classe_id"_s, u"c9"_s } });

    f.server.enqueue(Answer::json(200,
        results({
            result(u"applied"_s, QJsonValue(),
                QJsonObject {
                    { u"eleve"_s,
                        QJsonObject { { u"id"_s, u"srv-e"_s }, { u"matricule"_s, u"MAT-0042"_s } } },
                    { u"inscription"_s,
                        QJsonObject { { u"id"_s, u"srv-i"_s }, { u"eleve_id"_s, u"srv-e"_s } } } }),
            // Same id: replaced in place, no longer provisional.
            result(u"duplicate"_s, QJsonValue(),
                QJsonObject { { u"paiement"_s,
                    QJsonObject { { u"id"_s, u"tmp-p"_s }, { u"inscription_id"_s, u"i0"_s },
                        { u"numero_recu"_s, u"REC-2026-0007"_s } } } }),
            result(u"applied"_s, QJsonValue(),
                QJsonObject {
                    { u"classe"_s, QJsonObject { { u"id"_s, u"srv-c"_s }, { u"nom"_s, u"CP"_s } } } }),
            result(u"applied"_s, QJsonValue(),
                QJsonObject { { u"echeances"_s,
                    QJsonArray { QJsonObject { { u"id"_s, u"h1"_s }, { u"classe_id"_s, u"c9"_s } } } } }),
        })));
    f.server.enqueue(Answer::json(200, pull(u"c1"_s)));

    f.run();
    QCOMPARE(f.engine.snapshot().status(), SyncStatus::idle);

    // Sorted, so that the comparisons do not depend on the order in which the table is listed.
    const auto ids = [&](const QString &table) {
        QStringList list;
        for (const QJsonObject &row : f.db().listPayloads(table))
            list.append(row.value("id"_L1).toString());
        list.sort();
        return list;
    };
    QCOMPARE(ids(u"eleves"_s), QStringList { u"srv-e"_s });
    QCOMPARE(ids(u"inscriptions"_s), QStringList { u"srv-i"_s });
    QCOMPARE(ids(u"paiements"_s), QStringList { u"tmp-p"_s });
    QCOMPARE(f.db().getPayload(u"paiements"_s, u"tmp-p"_s)->value("numero_recu"_L1).toString(),
        u"REC-2026-0007"_s);
    QCOMPARE(ids(u"classes"_s), QStringList { u"srv-c"_s });
    QCOMPARE(ids(u"echeances"_s), QStringList { u"h1"_s });
    // The provisional mark is a column of the table, so it is read with SQL; after the replacement
    // it must be 0 although the id did not change.
    Database connexion(f.db().filePath());
    Statement provisoire(connexion, "SELECT provisoire FROM paiements WHERE id = 'tmp-p'");
    QVERIFY(provisoire.step());
    QCOMPARE(provisoire.columnInt64(0), 0);
}

void SyncEngineTest::listenersAndSnapshotTransitions()
{
    attendreErreurDeSynchro();
    Fixture f;
    QStringList order;
    const int a = f.engine.addListener(
        [&](const SyncSnapshot &s) { order.append(u"a:"_s + syncStatusText(s.status())); });
    const int b = f.engine.addListener(
        [&](const SyncSnapshot &s) { order.append(u"b:"_s + syncStatusText(s.status())); });
    // The outbox is empty, so the request that gets this 500 is the pull.
    f.server.setFallback(Answer::text(500, "panne"));

    f.run();
    // Each snapshot reaches all listeners, in the order they were added, before the next one is
    // published.
    QCOMPARE(order, (QStringList { u"a:syncing"_s, u"b:syncing"_s, u"a:error"_s, u"b:error"_s }));
    QCOMPARE(f.seen.size(), 2);
    QVERIFY(!f.seen[0].message());
    QVERIFY(f.seen[1].message()->contains(u"500"_s));

    f.engine.removeListener(a);
    f.engine.removeListener(b);
    f.server.setFallback(Answer::json(200, pull(u"c"_s)));
    f.run();
    QCOMPARE(order.size(), 4);
    QCOMPARE(f.seen.size(), 4);
    // The start of a run changes only the status: the message of the failed run stays visible
    // until the new run succeeds.
    QCOMPARE(f.seen[2], f.seen[1].copyWith(SyncStatus::syncing));
    QCOMPARE(f.seen[3].status(), SyncStatus::idle);
}

// A conflict is removed locally only once the server has accepted the resolution. A refusal
// reaches the caller as an HttpFailure, and the conflict stays open.
void SyncEngineTest::resolveConflict()
{
    Fixture f;
    f.db().replaceConflicts({ QJsonObject { { u"id"_s, u"k1"_s } }, QJsonObject { { u"id"_s, u"k2"_s } } });
    f.server.enqueue(Answer::json(200, QJsonObject { { u"ok"_s, true } }));
    f.server.enqueue(Answer::json(404, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s } }));

    TestTask::await(f.engine.resolveConflict(u"k1"_s, u"keep_server"_s));
    const auto failure
        = TestTask::failure<HttpFailure>(f.engine.resolveConflict(u"k2"_s, u"discard_local"_s));

    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(404));
    const auto &requests = f.server.requests();
    QCOMPARE(requests[0].method, "POST");
    QCOMPARE(requests[0].path, u"/api/v1/sync/conflicts/k1/resolve"_s);
    QCOMPARE(requests[0].jsonBody().toObject(), (QJsonObject { { u"resolution"_s, u"keep_server"_s } }));
    QCOMPARE(requests[1].jsonBody().toObject().value("resolution"_L1).toString(), u"discard_local"_s);
    QCOMPARE(f.db().openConflicts(), (QList<QJsonObject> { QJsonObject { { u"id"_s, u"k2"_s } } }));
}

// Discarding the local version also deletes the rows its mutation created, and the rows that hang
// on them.
void SyncEngineTest::discardingLocalRemovesTheMutationsProvisionalRows()
{
    Fixture f;
    LocalDb &db = f.db();
    // A student enrolled offline, a payment on that enrolment, and a payment on a server enrolment.
    const QJsonObject eleve { { u"id"_s, u"e-tmp"_s }, { u"matricule"_s, u"TMP-1A2B3C4D"_s } };
    const QJsonObject inscription { { u"id"_s, u"i-tmp"_s }, { u"eleve_id"_s, u"e-tmp"_s } };
    const auto paiement = [](const QString &id, const QString &inscription) {
        return QJsonObject { { u"id"_s, id }, { u"inscription_id"_s, inscription },
            { u"numero_recu"_s, QString(u"REC-LOCAL-"_s + id.toUpper()) } };
    };
    // Stores the local rows and the mutation that will send them in one call. The three calls give
    // outbox rows 0, 1 and 2, which the conflicts below refer to by index.
    db.enregistrerLocalEtOutbox({ { u"eleves"_s, { eleve } }, { u"inscriptions"_s, { inscription } } },
        u"eleve"_s, u"create"_s, QJsonObject { { u"client_inscription_id"_s, u"i-tmp"_s } }, u"e-tmp"_s);
    db.enregistrerLocalEtOutbox({ { u"paiements"_s, { paiement(u"p-sur-tmp"_s, u"i-tmp"_s) } } },
        u"paiement"_s, u"create"_s, QJsonObject {}, u"p-sur-tmp"_s);
    db.enregistrerLocalEtOutbox({ { u"paiements"_s, { paiement(u"p-seul"_s, u"i-serveur"_s) } } },
        u"paiement"_s, u"create"_s, QJsonObject {}, u"p-seul"_s);
    const QList<QJsonObject> outbox = db.pendingOutbox();
    QCOMPARE(outbox.size(), 3);
    // The client_mutation_id ties a conflict to its outbox row, and through it to the provisional
    // rows to delete.
    const auto conflit = [&outbox](const QString &id, int ligne, const QString &entity) {
        return QJsonObject { { u"id"_s, id }, { u"entity"_s, entity },
            { u"client_mutation_id"_s, outbox[ligne].value("client_mutation_id"_L1) } };
    };
    db.replaceConflicts({ conflit(u"k-eleve"_s, 0, u"eleve"_s), conflit(u"k-paiement"_s, 2, u"paiement"_s),
        conflit(u"k-garder"_s, 1, u"paiement"_s) });
    f.server.setFallback(Answer::json(200, QJsonObject { { u"ok"_s, true } }));
    const auto ids = [&db](const QString &table) {
        QStringList list;
        for (const QJsonObject &row : db.listPayloads(table))
            list.append(row.value("id"_L1).toString());
        list.sort();
        return list;
    };

    // Keeping the server's version removes nothing: the next pull restores the server's records.
    TestTask::await(f.engine.resolveConflict(u"k-garder"_s, u"keep_server"_s));
    QCOMPARE(ids(u"paiements"_s), (QStringList { u"p-seul"_s, u"p-sur-tmp"_s }));

    // The discarded mutation made e-tmp and i-tmp. The payment p-sur-tmp goes with them since its
    // enrolment is i-tmp, while p-seul stays because it belongs to i-serveur.
    TestTask::await(f.engine.resolveConflict(u"k-eleve"_s, u"discard_local"_s));
    QVERIFY(ids(u"eleves"_s).isEmpty());
    QVERIFY(ids(u"inscriptions"_s).isEmpty());
    QCOMPARE(ids(u"paiements"_s), (QStringList { u"p-seul"_s }));

    TestTask::await(f.engine.resolveConflict(u"k-paiement"_s, u"discard_local"_s));
    QVERIFY(ids(u"paiements"_s).isEmpty());
    QVERIFY(db.openConflicts().isEmpty());
}

// The late answers are all valid successes: an engine that still handled them would mark the row
// done, store c9 or remove k1, and the checks would see it.
void SyncEngineTest::engineDestroyedWhileWaiting_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Answer>("reponse");
    QTest::newRow("push") << u"push"_s << Answer::json(200, results({ result(u"applied"_s) }));
    QTest::newRow("pull") << u"pull"_s << Answer::json(200, pull(u"c9"_s));
    QTest::newRow("resolution") << u"resolve"_s << Answer::json(200, QJsonObject { { u"ok"_s, true } });
}

// The program closes while the server has not answered: the engine, once gone, stores nothing of
// the late answer and asks for nothing more.
void SyncEngineTest::engineDestroyedWhileWaiting()
{
    QFETCH(QString, operation);
    QFETCH(Answer, reponse);
    Fixture f;
    f.db().replaceConflicts({ QJsonObject { { u"id"_s, u"k1"_s } } });
    if (operation == "push"_L1)
        f.db().enqueueOutbox(u"paiement"_s, u"annuler"_s, QJsonObject { { u"id"_s, u"p1"_s } });
    f.server.enqueue(Answer::hold());

    auto issue = TestTask::run(operation == "resolve"_L1 ? f.engine.resolveConflict(u"k1"_s, u"keep_server"_s)
                                                         : f.engine.syncNow(true),
        0);
    // The engine may be destroyed only once its request has reached the server; earlier, the test
    // would not cover the wait for an answer.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), qsizetype(1), 5000);
    // A sync has already published its syncing snapshot by now, so the count is compared with this
    // value and not with zero.
    const qsizetype vus = f.seen.size();
    // From here on the test reads the server, the database and the recorded snapshots, and no
    // longer touches f.engine.
    f.moteur.reset();
    QVERIFY(f.server.answerHeld(reponse));
    // The suspended task must still come to an end, and without an error, although its engine no
    // longer exists.
    QTRY_VERIFY_WITH_TIMEOUT(issue->finished, 5000);

    QVERIFY(!issue->error);
    // For the push case this also shows that no pull follows the late answer.
    QCOMPARE(f.server.requests().size(), qsizetype(1));
    QCOMPARE(f.seen.size(), vus);
    QCOMPARE(f.db().getMeta(u"sync_cursor"_s), std::nullopt);
    QCOMPARE(f.db().openConflicts().size(), qsizetype(1));
    // Only the push case has a row here; for the other two operations the outbox is empty and the
    // loop checks nothing.
    for (const OutboxRow &row : f.outbox())
        QCOMPARE(row.status, u"pending"_s);
}

// Gives the tests an event loop without a GUI. The moc file is included after it because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SyncEngineTest)
#include "sync_engine_test.moc"
