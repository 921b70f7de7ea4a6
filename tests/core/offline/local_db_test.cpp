/*
 * Runs the offline store against real SQLite files and checks what survives normal use, bad input
 * and failures. Before each test a facade opens a new store for one establishment. The test then
 * writes through the store's own calls and reads back either through them or through a second
 * connection that looks at the tables directly. Several tests are sequences in which the expected
 * counts depend on the steps before, so their statements cannot be reordered freely. Failures of
 * SQLite are provoked with triggers added from that second connection.
 */
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/utils/clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a minimal record. The id argument wins over an id in extra, while an updated_at given by
// the caller is kept; the fixed date is only filled in when the key is absent. Tests that need an
// invalid record build the object by hand instead.
QJsonObject row(const QString &id, QJsonObject extra = {})
{
    extra.insert("id"_L1, id);
    if (!extra.contains("updated_at"_L1))
        extra.insert("updated_at"_L1, u"2026-01-01T00:00:00Z"_s);
    return extra;
}

// A clock stopped at one instant.
class HorlogeFixe : public Clock {
public:
    // The 250 ms are there so that a test can see whether the fraction of a second reaches the
    // stored text.
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15, 250), Qt::UTC); }
    std::unique_ptr<PeriodicTimer> startPeriodic(std::chrono::milliseconds, std::function<void()>) override
    {
        // The callback is dropped and no timer exists, so nothing periodic ever runs under this
        // clock.
        return nullptr;
    }
};

// A pull answer as the server sends it.
QByteArray bytes(const QJsonObject &answer)
{
    // QJsonObject sorts its keys and cannot hold a key twice, so an answer made here has its keys
    // in alphabetical order. A test that cares about spacing, escapes or repeated keys writes its
    // bytes by hand.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// One entry of the "suppressions" array. The entity is a table name such as "eleves", unlike the
// outbox, whose entities are singular, such as "eleve".
QJsonObject deletion(const QString &entity, const QString &id)
{
    return { { "entity"_L1, entity }, { "id"_L1, id } };
}

// Direct look at the file, beside the store's own connection.
qint64 scalar(const QString &path, const char *sql)
{
    // Being a separate connection, it sees only what the store has committed. The statement is
    // declared after the database and so is destroyed before it, which SQLite needs to close the
    // connection properly.
    Database raw(path);
    Statement s(raw, sql);
    // The result is not looked at. COUNT(*) gives a row even on an empty table, but a query for
    // the flag of one record needs that record to exist.
    s.step();
    return s.columnInt64(0);
}

} // namespace

class LocalDbTest : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run; QTemporaryDir deletes the folder with its contents when the test
    // object goes away.
    QTemporaryDir m_dir;
    std::unique_ptr<FixedAppPaths> m_paths;
    std::unique_ptr<FakeConnectivity> m_connectivity;
    // Built from the two objects above. Members are destroyed in reverse order, so the facade goes
    // before what it was given.
    std::unique_ptr<OfflineFacade> m_facade;
    std::shared_ptr<LocalDb> m_db;

private slots:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one, so no test sees the records of another.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The counter gives each run its own folder. With a fixed path the second test would open
        // the file that the first one filled.
        m_paths = std::make_unique<FixedAppPaths>(m_dir.path() + u"/"_s + QString::number(++m_run));
        m_connectivity = std::make_unique<FakeConnectivity>();
        m_facade = std::make_unique<OfflineFacade>(*m_connectivity, *m_paths);
        // open() is a coroutine; waitFor() blocks until it has finished, so the tests start with
        // an open store.
        m_db = QCoro::waitFor(m_facade->open(u"etab-1"_s));
    }

    void cleanup()
    {
        // The test's share of the store is given up before the facade goes. The paths and the
        // connectivity stay until the next init() replaces them, when no facade built on them is
        // left.
        m_db.reset();
        m_facade.reset();
    }

    void fileLivesInTheSupportFolder()
    {
        QCOMPARE(
            m_db->filePath(), m_paths->applicationSupportDir() + u"/velaro_offline/etab_etab-1.sqlite"_s);
        QVERIFY(QFileInfo::exists(m_db->filePath()));
        // In a new store a missing key reads as no value at all, which callers can tell from an
        // empty text.
        QVERIFY(!m_db->getMeta(u"sync_cursor"_s).has_value());
    }

    void openSameIdKeepsInstanceOtherIdSwitches()
    {
        // The spy is attached after init() has opened "etab-1", so that first opening is not
        // counted and the signals start from zero.
        QSignalSpy changed(m_facade.get(), &OfflineFacade::dbChanged);
        QCOMPARE(QCoro::waitFor(m_facade->open(u"etab-1"_s)).get(), m_db.get());
        QCOMPARE(changed.count(), 0);

        auto other = QCoro::waitFor(m_facade->open(u"etab-2"_s));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_facade->db().get(), other.get());
        // m_db still shares ownership of the old store, yet the switch has closed it. Holding the
        // pointer keeps the object alive, not the database open.
        QVERIFY(!m_db->isOpen());
        // A holder of the old instance gets an error, not a write into another file.
        QVERIFY_THROWS_EXCEPTION(SqliteError, m_db->countPendingOutbox());

        // The store is closed directly, not through the facade, and the facade must still stop
        // handing it out.
        other->close();
        QVERIFY(m_facade->db() == nullptr);
    }

    void reopeningFindsRowsAndCreationScriptKeepsThem()
    {
        m_db->upsertRows(u"eleves"_s, { row(u"e1"_s, { { "nom"_L1, u"Diallo"_s } }) });
        m_db->setMeta(u"sync_cursor"_s, u"42"_s);
        QCoro::waitFor(m_facade->open(u"etab-2"_s));
        auto again = QCoro::waitFor(m_facade->open(u"etab-1"_s));
        // The addresses can be compared only because m_db keeps the closed instance alive; a freed
        // one could have left its address to the new store.
        QVERIFY(again.get() != m_db.get());
        QCOMPARE(again->getPayload(u"eleves"_s, u"e1"_s)->value("nom"_L1).toString(), u"Diallo"_s);
        QCOMPARE(again->getMeta(u"sync_cursor"_s), std::optional<QString>(u"42"_s));
    }

    void upsertReplacesAndKeepsOneRow()
    {
        // An empty batch is accepted and writes nothing.
        m_db->upsertRows(u"eleves"_s, {});
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM eleves"), 0);

        m_db->upsertRows(u"eleves"_s, { row(u"e1"_s, { { "nom"_L1, u"A"_s } }) });
        m_db->upsertRows(u"eleves"_s,
            { row(u"e1"_s, { { "nom"_L1, u"B"_s }, { "updated_at"_L1, u"2026-02-02T00:00:00Z"_s } }) });
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM eleves"), 1);
        const auto payload = m_db->getPayload(u"eleves"_s, u"e1"_s);
        QCOMPARE(payload->value("nom"_L1).toString(), u"B"_s);
        // The date is read from its own column, because the payload alone would not show that the
        // second upsert also refreshed the columns beside it.
        Database raw(m_db->filePath());
        Statement s(raw, "SELECT updated_at FROM eleves WHERE id = 'e1'");
        QVERIFY(s.step());
        QCOMPARE(s.columnText(0), u"2026-02-02T00:00:00Z"_s);
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"absent"_s).has_value());
    }

    void foreignKeyColumnsAreFiltered()
    {
        // The filter columns are filled from keys of the same name in the record. Both rows have
        // class c1 and only i2 has pupil e2, so the class alone finds 2 rows and the two
        // conditions together find 1.
        m_db->upsertRows(u"inscriptions"_s,
            { row(u"i1"_s, { { "eleve_id"_L1, u"e1"_s }, { "classe_id"_L1, u"c1"_s } }),
                row(u"i2"_s, { { "eleve_id"_L1, u"e2"_s }, { "classe_id"_L1, u"c1"_s } }) });
        m_db->upsertRows(u"paiements"_s, { row(u"p1"_s, { { "inscription_id"_L1, u"i1"_s } }) });
        QCOMPARE(m_db->listPayloads(u"inscriptions"_s, u"classe_id = ?"_s, { u"c1"_s }).size(), 2);
        QCOMPARE(
            m_db->listPayloads(u"inscriptions"_s, u"eleve_id = ? AND classe_id = ?"_s, { u"e2"_s, u"c1"_s })
                .size(),
            1);
        QCOMPARE(m_db->listPayloads(u"paiements"_s, u"inscription_id = ?"_s, { u"i1"_s }).size(), 1);
    }

    // Each row pairs a table with a filter that listPayloads() must refuse. An empty filter marks
    // the rows where the table name itself is the fault.
    void onlyFixedTablesAndPlainFilters_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("where");
        QTest::newRow("unknown table") << u"meta"_s << QString();
        QTest::newRow("injected table") << u"eleves; DROP TABLE outbox"_s << QString();
        QTest::newRow("literal value") << u"eleves"_s << u"id = 'x' OR 1 = 1"_s;
        QTest::newRow("statement") << u"eleves"_s << u"id = ?; DELETE FROM eleves"_s;
        // The same filter is accepted on "inscriptions" in the test above, so the columns allowed
        // depend on the table.
        QTest::newRow("other table's column") << u"eleves"_s << u"classe_id = ?"_s;
    }

    void onlyFixedTablesAndPlainFilters()
    {
        QFETCH(QString, table);
        QFETCH(QString, where);
        // A bound value is passed in each case, so the filters with one placeholder are not
        // refused for want of a value.
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->listPayloads(table, where, { u"x"_s }));
        // Only a bad table name concerns the calls that take no filter, so they are tried just for
        // those rows.
        if (where.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->upsertRows(table, { row(u"a"_s) }));
            QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->getPayload(table, u"a"_s));
            QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->deleteRow(table, u"a"_s));
        }
        // Shows that the DROP hidden in the table name was not run: the outbox is still listed in
        // the schema.
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'outbox'"), 1);
    }

    // The provisoire column is worked out from the receipt number: a text beginning with
    // REC-LOCAL- gives 1, while a server number, a null, a missing key or a number gives 0 without
    // an error.
    void provisionalPaymentFlag_data()
    {
        QTest::addColumn<QJsonValue>("numero");
        QTest::addColumn<int>("provisoire");
        QTest::newRow("local") << QJsonValue(u"REC-LOCAL-1A2B3C4D"_s) << 1;
        QTest::newRow("server") << QJsonValue(u"REC-2026-000123"_s) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("not a text") << QJsonValue(12) << 0;
    }

    void provisionalPaymentFlag()
    {
        QFETCH(QJsonValue, numero);
        QFETCH(int, provisoire);
        QJsonObject paiement = row(u"p1"_s, { { "inscription_id"_L1, u"i1"_s } });
        // Undefined stands for "no such key" in the data table, so the key is left out of the
        // record altogether.
        if (!numero.isUndefined())
            paiement.insert("numero_recu"_L1, numero);
        m_db->upsertRows(u"paiements"_s, { paiement });
        QCOMPARE(scalar(m_db->filePath(), "SELECT provisoire FROM paiements WHERE id = 'p1'"), provisoire);
    }

    void provisionalPaymentReplacedByServerRecord()
    {
        m_db->upsertRows(
            u"paiements"_s, { row(u"p1"_s, { { "numero_recu"_L1, OfflineFacade::provisionalRecu() } }) });
        QCOMPARE(scalar(m_db->filePath(), "SELECT provisoire FROM paiements WHERE id = 'p1'"), 1);
        // Same id, new number: the row is replaced and its flag worked out again, from 1 to 0, so
        // no second payment appears beside the provisional one.
        m_db->upsertRows(u"paiements"_s, { row(u"p1"_s, { { "numero_recu"_L1, u"R-0001"_s } }) });
        QCOMPARE(scalar(m_db->filePath(), "SELECT provisoire FROM paiements WHERE id = 'p1'"), 0);
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM paiements"), 1);
    }

    // A provisional row answered under another id goes; the server's row and the others stay.
    void deleteRowRemovesOnlyThatRow()
    {
        m_db->upsertRows(u"paiements"_s,
            { row(u"tmp-p"_s, { { "numero_recu"_L1, OfflineFacade::provisionalRecu() } }),
                row(u"srv-p"_s, { { "numero_recu"_L1, u"REC-2026-000123"_s } }), row(u"p2"_s) });
        // Of three payments only tmp-p holds a provisional number, and p2 has none at all.
        // Removing tmp-p must leave 2 rows, none of them flagged.
        m_db->deleteRow(u"paiements"_s, u"tmp-p"_s);
        QVERIFY(!m_db->getPayload(u"paiements"_s, u"tmp-p"_s).has_value());
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM paiements"), 2);
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM paiements WHERE provisoire = 1"), 0);

        // Absent ids, whatever text they hold, change nothing.
        m_db->deleteRow(u"paiements"_s, u"tmp-p"_s);
        // Put straight into the SQL text, this id would make the condition true for all rows. The
        // count of 2 below shows that it is only compared as a value.
        m_db->deleteRow(u"paiements"_s, u"x' OR '1' = '1"_s);
        // The id exists, but in another table; a deletion is limited to the table it names.
        m_db->deleteRow(u"eleves"_s, u"srv-p"_s);
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM paiements"), 2);
    }

    void failingRowMidBatchKeepsEarlierRows()
    {
        QJsonObject bad { { "nom"_L1, u"sans id"_s } };
        // The id is present but is a number, which is refused like a missing one.
        bad.insert("id"_L1, 7);
        QVERIFY_THROWS_EXCEPTION(
            LocalDbError, m_db->upsertRows(u"eleves"_s, { row(u"e1"_s), row(u"e2"_s), bad, row(u"e3"_s) }));
        // upsertRows() is not all or nothing: e1 and e2, placed before the bad record, stay, and
        // e3 after it is never written. A caller that needs both or neither uses
        // enregistrerLocalEtOutbox().
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM eleves"), 2);
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"e3"_s).has_value());

        // A failure raised by SQLite itself in the middle of the batch.
        {
            // The inner scope closes this connection before the store writes again. The trigger
            // itself is part of the file and so acts on the store's connection too.
            Database raw(m_db->filePath());
            raw.execScript("CREATE TRIGGER no_c3 BEFORE INSERT ON classes WHEN NEW.id = 'c3' "
                           "BEGIN SELECT RAISE(ABORT, 'refus'); END;");
        }
        QVERIFY_THROWS_EXCEPTION(SqliteError,
            m_db->upsertRows(u"classes"_s, { row(u"c1"_s), row(u"c2"_s), row(u"c3"_s), row(u"c4"_s) }));
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM classes"), 2);
        // The connection is usable afterwards: no transaction left open.
        m_db->upsertRows(u"classes"_s, { row(u"c5"_s) });
        // c1 and c2 from the failed batch, plus c5.
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM classes"), 3);
    }

    void recordAndOutboxTogetherOrNotAtAll()
    {
        const QString eleveId = OfflineFacade::newId();
        const QString inscriptionId = OfflineFacade::newId();
        // The first argument lists the records by table; the rest describes the single outbox row:
        // entity, operation, payload and client entity id. Here two records in two tables go with
        // one mutation.
        m_db->enregistrerLocalEtOutbox(
            { { u"eleves"_s,
                  { row(eleveId, { { "matricule"_L1, OfflineFacade::provisionalMatricule() } }) } },
                { u"inscriptions"_s, { row(inscriptionId, { { "eleve_id"_L1, eleveId } }) } } },
            u"eleve"_s, u"create"_s,
            { { "nom"_L1, u"Traoré"_s }, { "client_inscription_id"_L1, inscriptionId } }, eleveId);
        QCOMPARE(m_db->countPendingOutbox(), 1);
        QCOMPARE(m_db->pendingOutbox().first().value("client_entity_id"_L1).toString(), eleveId);
        QVERIFY(m_db->getPayload(u"inscriptions"_s, inscriptionId).has_value());

        // The outbox insert fails after the records were written: neither stays.
        {
            // From here to the end of the test any insert into the outbox fails, which is also
            // used by the last case.
            Database raw(m_db->filePath());
            raw.execScript(
                "CREATE TRIGGER no_outbox BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'panne'); END;");
        }
        QVERIFY_THROWS_EXCEPTION(SqliteError,
            m_db->enregistrerLocalEtOutbox(
                { { u"paiements"_s, { row(u"p9"_s) } } }, u"paiement"_s, u"create"_s, {}, u"p9"_s));
        QVERIFY(!m_db->getPayload(u"paiements"_s, u"p9"_s).has_value());
        // Still the one mutation queued at the start of the test.
        QCOMPARE(m_db->countPendingOutbox(), 1);

        // A bad record: the outbox row is not queued either.
        QVERIFY_THROWS_EXCEPTION(LocalDbError,
            m_db->enregistrerLocalEtOutbox(
                { { u"eleves"_s, { row(u"e8"_s), QJsonObject() } } }, u"eleve"_s, u"create"_s, {}, u"e8"_s));
        // The outbox trigger is still in place and would have raised SqliteError, so the
        // LocalDbError shows that the bad record stopped the call first. Unlike in upsertRows(),
        // the good record before it is not kept.
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"e8"_s).has_value());
    }

    // What moves the generation that caches of decoded rows keep: a change of a record, by any path
    // and by any connection; not the bookkeeping of pushes and pulls, nor reads.
    void generationFollowsRecordChanges_data()
    {
        // The text picks the branch to run in the test below and must match it exactly: an unknown
        // one would run nothing and leave the generation where it was.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("bouge");
        QTest::newRow("upsert") << u"upsert"_s << true;
        QTest::newRow("suppression") << u"suppression"_s << true;
        QTest::newRow("enregistrement local et outbox") << u"local"_s << true;
        QTest::newRow("pull avec un paiement") << u"pull"_s << true;
        QTest::newRow("autre connexion") << u"autre connexion"_s << true;
        QTest::newRow("pull sans enregistrement") << u"pull vide"_s << false;
        QTest::newRow("outbox et méta") << u"outbox"_s << false;
        QTest::newRow("conflits") << u"conflits"_s << false;
        QTest::newRow("lectures") << u"lectures"_s << false;
    }

    void generationFollowsRecordChanges()
    {
        QFETCH(QString, operation);
        QFETCH(bool, bouge);
        // Gives the deletion a real row to remove and the reads something to find.
        m_db->upsertRows(u"eleves"_s, { row(u"e1"_s) });
        const quint64 avant = m_db->generation();
        // Asking for the generation must not move it, otherwise the comparison at the end would
        // prove nothing.
        QCOMPARE(m_db->generation(), avant);

        if (operation == "upsert"_L1) {
            m_db->upsertRows(u"paiements"_s, { row(u"p1"_s, { { "inscription_id"_L1, u"i1"_s } }) });
        } else if (operation == "suppression"_L1) {
            m_db->deleteRow(u"eleves"_s, u"e1"_s);
        } else if (operation == "local"_L1) {
            m_db->enregistrerLocalEtOutbox({ { u"paiements"_s, { row(u"p1"_s) } } }, u"paiement"_s,
                u"create"_s, { { "montant"_L1, 5000 } }, u"p1"_s);
        } else if (operation == "pull"_L1) {
            m_db->applyPull(
                bytes({ { "paiements"_L1, QJsonArray { row(u"p1"_s) } }, { "cursor"_L1, u"2"_s } }));
        } else if (operation == "autre connexion"_L1) {
            Database raw(m_db->filePath());
            // Written behind the store's back, without any of its methods, so a counter kept only
            // in those methods would miss it.
            raw.exec(u"INSERT INTO paiements (id, inscription_id, payload) VALUES ('p1', 'i1', '{}')"_s);
        } else if (operation == "pull vide"_L1) {
            // Only the cursor is written here. An empty array of payments is not a change of a
            // record.
            m_db->applyPull(bytes({ { "paiements"_L1, QJsonArray {} }, { "cursor"_L1, u"2"_s } }));
        } else if (operation == "outbox"_L1) {
            m_db->enqueueOutbox(u"paiement"_s, u"annuler"_s, { { "id"_L1, u"p1"_s } });
            m_db->markOutbox(
                m_db->pendingOutbox().first().value("id"_L1).toString(), u"done"_s, std::nullopt);
            m_db->setMeta(u"sync_cursor"_s, u"9"_s);
            // Besides reading, the first call makes the id and stores it, so this too is a write
            // that must not count.
            QCoro::waitFor(m_db->deviceId());
        } else if (operation == "conflits"_L1) {
            m_db->replaceConflicts({ { { "id"_L1, u"k1"_s }, { "reason"_L1, u"x"_s } } });
            m_db->resolveConflictLocal(u"k1"_s);
        } else if (operation == "lectures"_L1) {
            m_db->listPayloads(u"eleves"_s);
            m_db->getPayload(u"eleves"_s, u"e1"_s);
            m_db->openConflicts();
        }
        // Only a difference is checked. Nothing here says that a later generation is a larger
        // number.
        QCOMPARE(m_db->generation() != avant, bouge);
    }

    // A value never names two stores: a cache read from one establishment is never taken for another's.
    void generationNeverSharedBetweenStores()
    {
        const quint64 premier = m_db->generation();
        const std::shared_ptr<LocalDb> autre = m_facade->openNow(u"etab-2"_s);
        QVERIFY(autre->generation() != premier);
        // The same file as at the start, but a new opening. Its value differs from both earlier
        // ones, so rows cached before the switch are not taken as current after coming back.
        const std::shared_ptr<LocalDb> retour = m_facade->openNow(u"etab-1"_s);
        QVERIFY(retour->generation() != premier && retour->generation() != autre->generation());
    }

    void outboxRowShapeAndOrder()
    {
        for (int i = 0; i < 60; ++i)
            m_db->enqueueOutbox(u"paiement"_s, u"create"_s, { { "n"_L1, i } }, u"p%1"_s.arg(i));
        // Queued last and without a client entity id, so it can be recognised at the very end of
        // the queue.
        m_db->enqueueOutbox(
            u"paiement"_s, u"annuler"_s, { { "id"_L1, u"p0"_s }, { "motif"_L1, u"erreur"_s } });
        QCOMPARE(m_db->countPendingOutbox(), 61);

        auto batch = m_db->pendingOutbox();
        // pendingOutbox() gives at most 50 rows, oldest first: n runs from 0 to 49 while 11 of the
        // 61 rows wait for a later batch.
        QCOMPARE(batch.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(batch.at(i).value("payload"_L1).toObject().value("n"_L1).toInt(), i);
        const QJsonObject first = batch.first();
        // The shape of a random UUID: the third group starts with version 4 and the fourth with 8,
        // 9, a or b.
        const QRegularExpression uuid(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QVERIFY(uuid.match(first.value("id"_L1).toString()).hasMatch());
        QVERIFY(uuid.match(first.value("client_mutation_id"_L1).toString()).hasMatch());
        QCOMPARE(first.value("entity"_L1).toString(), u"paiement"_s);
        QCOMPARE(first.value("op"_L1).toString(), u"create"_s);
        QCOMPARE(first.value("attempts"_L1).toInt(), 0);
        // QJsonObject gives its keys in alphabetical order, so the list can be compared as it is.
        // Status, date and error are not part of what is handed out.
        QCOMPARE(QStringList(first.keys()),
            (QStringList { u"attempts"_s, u"client_entity_id"_s, u"client_mutation_id"_s, u"entity"_s,
                u"id"_s, u"op"_s, u"payload"_s }));
        {
            Database raw(m_db->filePath());
            // Without an ORDER BY any row may come, which does no harm as long as nothing has been
            // marked: all 61 rows are in the same state.
            Statement created(raw, "SELECT created_at, status, error FROM outbox LIMIT 1");
            QVERIFY(created.step());
            QVERIFY(created.columnText(0).endsWith(u'Z'));
            QCOMPARE(created.columnText(1), u"pending"_s);
            QVERIFY(created.isNull(2));
        }

        // Results of a push: done and conflict leave the queue, a refusal stays at its place.
        m_db->markOutbox(batch.at(0).value("id"_L1).toString(), u"done"_s, std::nullopt);
        m_db->markOutbox(batch.at(1).value("id"_L1).toString(), u"conflict"_s, u"déjà modifié"_s);
        m_db->markOutbox(batch.at(2).value("id"_L1).toString(), u"pending"_s, u"refusé"_s);
        // 61 rows less the one done and the one in conflict.
        QCOMPARE(m_db->countPendingOutbox(), 59);
        batch = m_db->pendingOutbox();
        // The refused row n = 2 keeps its place and is now the head, so later mutations do not
        // overtake it. Marking it also raised its attempts from 0 to 1.
        QCOMPARE(batch.first().value("payload"_L1).toObject().value("n"_L1).toInt(), 2);
        QCOMPARE(batch.first().value("attempts"_L1).toInt(), 1);
        // The batch now covers n = 2 to 51, all with a client entity id.
        QVERIFY(batch.last().value("client_entity_id"_L1).isString());

        // The 61st row (no client entity) shows up once the head has moved on.
        for (const auto &r : batch)
            m_db->markOutbox(r.value("id"_L1).toString(), u"done"_s, std::nullopt);
        batch = m_db->pendingOutbox();
        // 59 less the 50 just marked leaves 9: n = 52 to 59 and the cancellation, whose absent
        // client entity id comes out as a JSON null.
        QCOMPARE(batch.size(), 9);
        QVERIFY(batch.last().value("client_entity_id"_L1).isNull());
        QCOMPARE(batch.last().value("op"_L1).toString(), u"annuler"_s);
    }

    void deviceIdIsMadeOnceAndEmptyIsReplaced()
    {
        const QString first = QCoro::waitFor(m_db->deviceId());
        // 32 hexadecimal digits and 4 hyphens, the usual text form of a UUID.
        QCOMPARE(first.size(), 36);
        QCOMPARE(QCoro::waitFor(m_db->deviceId()), first);
        m_db->setMeta(u"device_id"_s, QString(u""_s));
        const QString second = QCoro::waitFor(m_db->deviceId());
        QVERIFY(!second.isEmpty() && second != first);
        // The new id is also written back under the same key, so later calls return it again.
        QCOMPARE(m_db->getMeta(u"device_id"_s), std::optional<QString>(second));
    }

    void conflictsReopenWhenListedAgain()
    {
        const QJsonObject conflict { { "id"_L1, u"k1"_s }, { "client_mutation_id"_L1, u"m1"_s },
            { "entity"_L1, u"eleve"_s }, { "reason"_L1, u"version"_s } };
        // Conflicts are keyed by their id, which is what the second listing below relies on.
        m_db->replaceConflicts({ conflict });
        QCOMPARE(m_db->openConflicts().size(), 1);
        m_db->resolveConflictLocal(u"k1"_s);
        // Resolving an unknown id is not an error and changes nothing.
        m_db->resolveConflictLocal(u"inconnu"_s);
        QCOMPARE(m_db->openConflicts().size(), 0);

        QJsonObject again = conflict;
        again.insert("reason"_L1, u"autre"_s);
        again.insert("entity"_L1, u"classe"_s);
        // The server lists k1 again after it was resolved locally, so it is open once more. The
        // reason follows the new listing, while the entity stays as it was first stored.
        m_db->replaceConflicts({ again });
        const auto open = m_db->openConflicts();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().value("reason"_L1).toString(), u"autre"_s);
        Database raw(m_db->filePath());
        Statement s(raw, "SELECT entity, reason FROM conflicts WHERE id = 'k1'");
        QVERIFY(s.step());
        QCOMPARE(s.columnText(0), u"eleve"_s); // kept as first stored
        QCOMPARE(s.columnText(1), u"autre"_s);
    }

    void pullStoresEverythingThenMovesCursor()
    {
        // A null in place of an array is taken as nothing to store, not as an error.
        const QJsonObject pull {
            { "classes"_L1, QJsonArray { row(u"c1"_s) } },
            { "inscriptions"_L1, QJsonValue(QJsonValue::Null) },
            { "paiements"_L1, QJsonArray { row(u"p1"_s, { { "inscription_id"_L1, u"i1"_s } }) } },
            { "conflicts"_L1, QJsonArray { QJsonObject { { "id"_L1, u"k1"_s } } } },
            { "cursor"_L1, u"c-10"_s },
        };
        m_db->applyPull(bytes(pull));
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-10"_s));
        QCOMPARE(m_db->listPayloads(u"paiements"_s).size(), 1);
        QCOMPARE(m_db->openConflicts().size(), 1);

        // Without a cursor the rows are written, the cursor stays.
        QJsonObject noCursor = pull;
        noCursor.remove("cursor"_L1);
        noCursor.insert("eleves"_L1, QJsonArray { row(u"e1"_s) });
        // The missing cursor is reported only after the rows are in. Receiving the same rows again
        // does no harm, since upserts replace by id, whereas a cursor moved too early would skip
        // them.
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->applyPull(bytes(noCursor)));
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e1"_s).has_value());
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-10"_s));

        // A bad row stops the pull: earlier arrays stay, later ones and the cursor do not.
        const QJsonObject badRow {
            { "annees"_L1, QJsonArray { row(u"a1"_s) } },
            { "eleves"_L1, QJsonArray { row(u"e2"_s), QJsonObject { { "nom"_L1, u"x"_s } } } },
            { "imputations"_L1, QJsonArray { row(u"m1"_s) } },
            { "cursor"_L1, u"c-11"_s },
        };
        // The second pupil has no id. bytes() sorts the keys, so "cursor" comes before "eleves" in
        // the text, and still it stays at c-10: it is stored only once all the rows have gone in.
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->applyPull(bytes(badRow)));
        QVERIFY(m_db->getPayload(u"annees"_s, u"a1"_s).has_value());
        // Within the failing array too, the records before the bad one are kept.
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e2"_s).has_value());
        QVERIFY(!m_db->getPayload(u"imputations"_s, u"m1"_s).has_value());
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-10"_s));

        const QJsonObject notObject { { "classes"_L1, QJsonArray { 1 } }, { "cursor"_L1, u"c-12"_s } };
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->applyPull(bytes(notObject)));
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-10"_s));
    }

    // Records are stored as the bytes received; the columns come from the keys that QJsonDocument
    // would read, even where a key appears twice.
    void pullKeepsEachRecordsOwnBytes()
    {
        // The spaces and the escaped accent would be lost if the record were parsed and written
        // out again, so equality below means that the received text itself was stored.
        const QByteArray eleve = R"({"id":"e1","nom":"Traor\u00e9", "notes":[1, 2.5,{"x":null}]})"_ba;
        const QByteArray paiement
            = R"({"id":"p1","inscription_id":"i1","numero_recu":"REC-LOCAL-1","inscription_id":"i2"})"_ba;
        const QByteArray answer = "{ \"eleves\": [ "_ba + eleve + " ],\n \"paiements\": ["_ba + paiement
            + "], \"cursor\": \"c-1\" }"_ba;
        m_db->applyPull(answer);
        QList<QByteArray> stored;
        // The callback gets a view, which owns no data, so the bytes are copied into the list.
        m_db->forEachPayloadBytes(u"eleves"_s, [&](QByteArrayView b) { stored << b.toByteArray(); });
        QCOMPARE(stored, QList<QByteArray> { eleve });
        QCOMPARE(m_db->getPayload(u"eleves"_s, u"e1"_s)->value("nom"_L1).toString(), u"Traoré"_s);

        // The expected value is taken from QJsonDocument rather than written as i1 or i2, so the
        // column is tied to what a later read of the payload will give.
        const QString kept = QJsonDocument::fromJson(paiement).object().value("inscription_id"_L1).toString();
        QCOMPARE(m_db->listPayloads(u"paiements"_s, u"inscription_id = ?"_s, { kept }).size(), 1);
        QCOMPARE(m_db->listPayloads(u"paiements"_s, u"provisoire = 1"_s).size(), 1);

        // A malformed record anywhere stops the pull as a record without id does.
        QVERIFY_THROWS_EXCEPTION(LocalDbError,
            m_db->applyPull(R"({"annees":[{"id":"a1"}],"classes":[{"id":"c1","capacite":01}],"cursor":"c-2"})"));
        // The number 01 is not valid JSON. The year before it is stored all the same, so a pull
        // does not check the whole answer before it starts writing.
        QVERIFY(m_db->getPayload(u"annees"_s, u"a1"_s).has_value());
        QVERIFY(!m_db->getPayload(u"classes"_s, u"c1"_s).has_value());
        // The object is never closed, so its cursor must not be taken over. The array in the next
        // case is valid JSON but not an answer.
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->applyPull("{\"cursor\":\"c-3\""));
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_db->applyPull("[]"));
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-1"_s));
    }

    void pullAppliesDeletions()
    {
        m_db->upsertRows(u"eleves"_s, { row(u"e1"_s), row(u"e2"_s) });
        m_db->upsertRows(u"inscriptions"_s, { row(u"i1"_s, { { "eleve_id"_L1, u"e1"_s } }) });
        // The last two deletions name an unknown table and an id never stored. Both are passed
        // over and the cursor moves on, so they cannot block later pulls.
        m_db->applyPull(bytes({
            { "eleves"_L1, QJsonArray { row(u"e3"_s) } },
            { "suppressions"_L1,
                QJsonArray { deletion(u"inscriptions"_s, u"i1"_s), deletion(u"eleves"_s, u"e1"_s),
                    deletion(u"inconnue"_s, u"e2"_s), deletion(u"eleves"_s, u"jamais-vu"_s) } },
            { "cursor"_L1, u"c-5"_s },
        }));
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"e1"_s));
        QVERIFY(!m_db->getPayload(u"inscriptions"_s, u"i1"_s));
        // The entry for e2 named the unknown table, so the pupil with the same id is untouched.
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e2"_s));
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e3"_s));
        QCOMPARE(m_db->getMeta(u"sync_cursor"_s), std::optional<QString>(u"c-5"_s));

        // A deletion without an entity is malformed, which is an error, unlike one that names an
        // unknown entity.
        QVERIFY_THROWS_EXCEPTION(LocalDbError,
            m_db->applyPull(bytes({ { "suppressions"_L1, QJsonArray { QJsonObject { { "id"_L1, u"e2"_s } } } },
                { "cursor"_L1, u"c-6"_s } })));
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e2"_s));
    }

    // A record that a pending mutation names stays until the server has answered that mutation; the
    // deletion, sent once, is applied by the first pull after the answer.
    void deletionWaitsForPendingMutation()
    {
        m_db->upsertRows(u"eleves"_s, { row(u"e1"_s), row(u"e2"_s), row(u"e3"_s) });
        m_db->upsertRows(u"inscriptions"_s, { row(u"i3"_s) });
        // The three mutations name their records in three ways: by the id in the payload, by the
        // client entity id, and by client_inscription_id in the payload. Each of them must hold
        // back a deletion.
        m_db->enqueueOutbox(u"eleve"_s, u"update"_s, QJsonObject { { "id"_L1, u"e1"_s } });
        // The entity is a payment while e2 is a pupil: the id alone is enough to protect the
        // record.
        m_db->enqueueOutbox(u"paiement"_s, u"create"_s, QJsonObject {}, u"e2"_s);
        m_db->enqueueOutbox(u"eleve"_s, u"create"_s, QJsonObject { { "client_inscription_id"_L1, u"i3"_s } });
        // Oldest first, so rows 0, 1 and 2 stand for e1, e2 and i3 below.
        const auto rows = m_db->pendingOutbox();

        const auto pull = [&](const QJsonArray &deletions) {
            m_db->applyPull(bytes({ { "suppressions"_L1, deletions }, { "cursor"_L1, u"c"_s } }));
        };
        pull({ deletion(u"eleves"_s, u"e1"_s), deletion(u"eleves"_s, u"e2"_s),
            deletion(u"inscriptions"_s, u"i3"_s) });
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e1"_s));
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e2"_s));
        QVERIFY(m_db->getPayload(u"inscriptions"_s, u"i3"_s));

        // Still pending after a push that got no answer for it: still kept.
        m_db->markOutbox(rows[0].value("id"_L1).toString(), u"pending"_s, u"erreur réseau"_s);
        // No deletion is sent again from here on, so whatever disappears later comes from what the
        // store remembered of the first pull.
        pull({});
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e1"_s));

        m_db->markOutbox(rows[0].value("id"_L1).toString(), u"done"_s, std::nullopt);
        // A conflict is an answer as well and releases the deletion just as "done" does.
        m_db->markOutbox(rows[1].value("id"_L1).toString(), u"conflict"_s, u"refusé"_s);
        pull({});
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"e1"_s));
        QVERIFY(!m_db->getPayload(u"eleves"_s, u"e2"_s));
        // Its mutation is still pending, so i3 waits alone; one unanswered mutation does not hold
        // back the others. e3 was never deleted by the server.
        QVERIFY(m_db->getPayload(u"inscriptions"_s, u"i3"_s));
        QVERIFY(m_db->getPayload(u"eleves"_s, u"e3"_s));

        m_db->markOutbox(rows[2].value("id"_L1).toString(), u"done"_s, std::nullopt);
        pull({});
        QVERIFY(!m_db->getPayload(u"inscriptions"_s, u"i3"_s));
        // A deferred deletion is forgotten once applied, otherwise it could later remove a record
        // that came back under the same id.
        QCOMPARE(scalar(m_db->filePath(), "SELECT COUNT(*) FROM suppressions_differees"), 0);
    }

    // Outbox rows are dated by the clock the store was opened with.
    void outboxDatedByTheGivenClock()
    {
        // Declared before the facade that receives it and so destroyed after it.
        HorlogeFixe horloge;
        OfflineFacade facade(*m_connectivity, *m_paths, horloge);
        const auto db = facade.openNow(u"etab-horloge"_s);
        db->enqueueOutbox(u"eleve"_s, u"update"_s, QJsonObject { { "id"_L1, u"e1"_s } });
        Database raw(db->filePath());
        Statement s(raw, "SELECT created_at FROM outbox");
        QVERIFY(s.step());
        // UTC in ISO form with three digits for the milliseconds: 9:30:15 and 250 ms gives
        // 09:30:15.250Z.
        QCOMPARE(s.columnText(0), u"2026-03-02T09:30:15.250Z"_s);
    }

    // ASCII letters, digits, hyphens and underscores pass unchanged in these rows. Other
    // characters become a percent sign and two hexadecimal digits for each UTF-8 byte, so "é"
    // turns into %C3%A9.
    void fileNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("uuid") << u"0b7c6c0e-6a43-4a8e-9a57-3f1f3f1b2c11"_s
                              << u"etab_0b7c6c0e-6a43-4a8e-9a57-3f1f3f1b2c11.sqlite"_s;
        QTest::newRow("digits") << u"42"_s << u"etab_42.sqlite"_s;
        QTest::newRow("underscore") << u"Ecole_Nord-2"_s << u"etab_Ecole_Nord-2.sqlite"_s;
        QTest::newRow("parent") << u"../x"_s << u"etab_%2E%2E%2Fx.sqlite"_s;
        QTest::newRow("slash") << u"a/b"_s << u"etab_a%2Fb.sqlite"_s;
        QTest::newRow("dotdot") << u".."_s << u"etab_%2E%2E.sqlite"_s;
        QTest::newRow("backslash") << u"a\\b"_s << u"etab_a%5Cb.sqlite"_s;
        // The percent sign is escaped too. Otherwise the ids "a/b" and "a%2Fb" would share one
        // file.
        QTest::newRow("percent") << u"a%2Fb"_s << u"etab_a%252Fb.sqlite"_s;
        QTest::newRow("accent") << u"é"_s << u"etab_%C3%A9.sqlite"_s;
    }

    void fileNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(LocalDb::fileNameFor(id), name);
        // Opening for real shows that the file lands directly in the store's folder, even for ids
        // such as "../x" or "a/b".
        auto db = QCoro::waitFor(m_facade->open(id));
        QCOMPARE(QFileInfo(db->filePath()).absolutePath(),
            QFileInfo(m_paths->applicationSupportDir() + u"/velaro_offline"_s).absoluteFilePath());
        QVERIFY(QFileInfo::exists(db->filePath()));
    }

    void longAndEmptyIds()
    {
        QVERIFY_THROWS_EXCEPTION(LocalDbError, LocalDb::fileNameFor(QString()));
        QVERIFY_THROWS_EXCEPTION(LocalDbError, m_facade->openNow(QString()));
        // A failed switch leaves no database open rather than the previous establishment's.
        QVERIFY(m_facade->db() == nullptr);

        const QString longId = QString(300, u'/');
        const QString name = LocalDb::fileNameFor(longId);
        // Escaping each slash as three characters would give 900, while common file systems allow
        // 255 for a name, so a long id has to be shortened.
        QVERIFY(name.size() < 255);
        QVERIFY(!name.contains(u'/'));
        // The short name must be the same each time, or the file would not be found again, and it
        // must depend on the whole id: 300 and 301 slashes may not meet in one file.
        QCOMPARE(LocalDb::fileNameFor(longId), name);
        QVERIFY(name != LocalDb::fileNameFor(QString(301, u'/')));
    }

private:
    // Qt Test uses one object for the whole run, so the count goes on from test to test; the first
    // folder is "1".
    int m_run = 0;
};

// Runs the tests under a QCoreApplication, without any window system.
QTEST_GUILESS_MAIN(LocalDbTest)
#include "local_db_test.moc"
