/*
 * Checks the SQLite wrapper against an in-memory database: cached statements, constraint errors,
 * typed reads, nested transactions and closing. QTest calls init() before each test function, so a
 * test starts from an empty table t and does not depend on another's rows. The NOT NULL and UNIQUE
 * on nom are what the constraint cases trip.
 */
#include "common/database.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A :memory: database lives and dies with its connection. Reopening must therefore give an
        // empty one, even if the last test left its own open: CREATE TABLE has no IF NOT EXISTS
        // and would fail on a leftover t.
        m_db.open(u":memory:"_s);
        m_db.execScript("CREATE TABLE t (id INTEGER PRIMARY KEY, nom TEXT NOT NULL UNIQUE, note TEXT)");
    }

    void cachedStatementStartsCleanOnEveryUse()
    {
        // Both passes ask for the same SQL, so the second gets a statement already run to its end
        // and must be able to bind b to it.
        for (const QString &nom : { u"a"_s, u"b"_s }) {
            Statement insert = m_db.prepareCached(u"INSERT INTO t (nom, note) VALUES (?, ?)"_s);
            insert.bindAll({ nom, u"x"_s });
            insert.exec();
        }
        {
            // Stopped after its first row: the next use must not resume it.
            Statement read = m_db.prepareCached(u"SELECT nom FROM t WHERE note = ? ORDER BY nom"_s);
            read.bindAll({ u"x"_s });
            // Both rows match, so b is still to be read when the handle goes out of scope.
            QVERIFY(read.step());
            QCOMPARE(read.columnText(0), u"a"_s);
        }
        Statement read = m_db.prepareCached(u"SELECT nom FROM t WHERE note = ? ORDER BY nom"_s);
        QVERIFY(!read.step()); // the old binding is gone: NULL matches nothing
        read.reset();
        read.bindAll({ u"x"_s });
        QVERIFY(read.step());
        QCOMPARE(read.columnText(0), u"a"_s);
    }

    void cachedStatementSurvivesAMoveAndAFailure()
    {
        Statement insert = m_db.prepareCached(u"INSERT INTO t (nom) VALUES (?)"_s);
        Statement moved = std::move(insert);
        moved.bindAll({ u"a"_s });
        moved.exec();
        // The right side runs while moved still holds the statement of this SQL, so the old handle
        // is let go only after the new one is obtained.
        moved = m_db.prepareCached(u"INSERT INTO t (nom) VALUES (?)"_s); // same statement, not finalized
        moved.bindAll({ u"a"_s });
        try {
            moved.exec();
            QFAIL("a duplicate name must be refused");
        } catch (const SqliteError &e) {
            QVERIFY(e.isConstraint());
        }
        moved.reset();
        moved.bindAll({ u"b"_s });
        moved.exec();
        QCOMPARE(m_db.count(u"SELECT COUNT(*) FROM t"_s), qint64(2));
    }

    void errorsTellConstraintsApart()
    {
        m_db.exec(u"INSERT INTO t (nom) VALUES (?)"_s, { u"a"_s });
        // nullopt, for a statement that went through, equals neither constant, so an unexpected
        // success fails the comparison too.
        const std::optional<bool> kConstraint = true, kOther = false;
        // Whether the failure was a constraint; nullopt when nothing failed.
        const auto constraintFailure
            = [this](const QString &sql, const QVariantList &args) -> std::optional<bool> {
            try {
                m_db.exec(sql, args);
            } catch (const SqliteError &e) {
                return e.isConstraint();
            }
            return std::nullopt;
        };
        QCOMPARE(constraintFailure(u"INSERT INTO t (nom) VALUES (?)"_s, { u"a"_s }), kConstraint); // UNIQUE
        QCOMPARE(
            constraintFailure(u"INSERT INTO t (nom) VALUES (?)"_s, { QVariant() }), kConstraint); // NOT NULL
        // An unknown table or column fails when SQLite compiles the statement, before a constraint
        // can come into play.
        QCOMPARE(constraintFailure(u"INSERT INTO absente VALUES (1)"_s, {}), kOther);
        QCOMPARE(constraintFailure(u"SELECT nope FROM t"_s, {}), kOther);
    }

    void helpersReadValuesWithTheirType()
    {
        QCOMPARE(m_db.exec(u"INSERT INTO t (nom, note) VALUES (?, ?), (?, ?)"_s,
                     { u"a"_s, QVariant(), u"b"_s, u"n"_s }),
            2);
        // No row and a NULL column both give an invalid QVariant, so scalar() alone cannot tell
        // them apart.
        QVERIFY(!m_db.scalar(u"SELECT nom FROM t WHERE id = 99"_s).isValid());
        QVERIFY(!m_db.scalar(u"SELECT note FROM t WHERE nom = 'a'"_s).isValid());
        QCOMPARE(m_db.scalar(u"SELECT id FROM t WHERE nom = ?"_s, { u"b"_s }).typeId(), QMetaType::LongLong);
        QVERIFY(m_db.exists(u"SELECT 1 FROM t WHERE note = ?"_s, { u"n"_s }));
        QVERIFY(!m_db.exists(u"SELECT 1 FROM t WHERE note = ?"_s, { u"z"_s }));

        Statement read = m_db.prepare(u"SELECT note, id FROM t ORDER BY nom"_s);
        QVERIFY(read.step());
        QVERIFY(!read.columnOptText(0));
        QCOMPARE(read.columnOptInt64(1), std::optional<qint64>(1));
        QVERIFY(read.step());
        QCOMPARE(read.columnOptText(0), std::optional<QString>(u"n"_s));
    }

    void innerTransactionLeavesTheDecisionToTheOuterOne()
    {
        {
            Transaction outer(m_db);
            m_db.exec(u"INSERT INTO t (nom) VALUES ('a')"_s);
            {
                Transaction inner(m_db);
                m_db.exec(u"INSERT INTO t (nom) VALUES ('b')"_s);
                inner.commit();
            }
            QVERIFY(m_db.inTransaction());
        } // outer never committed
        QVERIFY(!m_db.inTransaction());
        // The inner commit() did not make b durable: a and b both go with the outer rollback.
        QCOMPARE(m_db.count(u"SELECT COUNT(*) FROM t"_s), qint64(0));

        {
            Transaction outer(m_db);
            {
                Transaction inner(m_db);
                m_db.exec(u"INSERT INTO t (nom) VALUES ('c')"_s);
            } // an inner one dropped without commit does not undo the outer work
            outer.commit();
        }
        QCOMPARE(m_db.count(u"SELECT COUNT(*) FROM t"_s), qint64(1));
    }

    void closeReleasesCachedStatements()
    {
        m_db.prepareCached(u"SELECT COUNT(*) FROM t"_s);
        m_db.close();
        QVERIFY(!m_db.isOpen());
        QVERIFY_THROWS_EXCEPTION(SqliteError, m_db.prepare("SELECT 1"));
        // A statement cached by the old connection must not come back on the new one.
        m_db.open(u":memory:"_s);
        // The new database has no table t, so compiling this must fail; a statement kept from
        // before would come back without an error.
        QVERIFY_THROWS_EXCEPTION(SqliteError, m_db.prepareCached(u"SELECT COUNT(*) FROM t"_s));
    }

private:
    Database m_db;
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "database_test.moc"
