/*
 * Runs SQL on one SQLite connection and reports failures to open, compile, bind or step as
 * DbError. A Database hands out Statements, which are bound, stepped and read column by column;
 * the one-call helpers follow that same path. A Statement frees its compiled query when destroyed,
 * or resets it when the connection's cache owns it. Transaction groups several writes, the
 * outermost one alone sending BEGIN, COMMIT or ROLLBACK.
 */
#include "store/database.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace velaro::server {

DbError::DbError(const QString &message, int code)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{ }

bool DbError::isConstraint() const
{
    // The low byte of an extended code is its primary code: 2067 (a UNIQUE violation) & 0xff = 19,
    // SQLITE_CONSTRAINT.
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

static QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, bool cached)
    : m_db(db)
    , m_stmt(stmt)
    , m_cached(cached)
{ }

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_cached(other.m_cached)
{
    // The moved-from object must let go, or its destructor would release the same statement a
    // second time.
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_cached) {
        // The reset ends the read that an unfinished query holds open; clearing the bindings keeps
        // the next user from running with leftover values.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
}

// Binding must come before the first step: SQLite refuses it on a running statement, which throws
// here. A QVariant holding an empty string is bound as empty text, so a caller that wants NULL
// passes QVariant().
Statement &Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone before the statement
            // is stepped. The text case below needs it for the same reason.
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(lastError(m_db), rc);
    return *this;
}

Statement &Statement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DbError(lastError(m_db), rc);
}

void Statement::run()
{
    while (next()) { }
}

bool Statement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

QString Statement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // The length is asked for after the text, because reading the text may convert the value and
    // change its byte count.
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

std::optional<QString> Statement::optText(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

qint64 Statement::int64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

std::optional<qint64> Statement::optInt64(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return int64(col);
}

QByteArray Statement::blob(int col) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p ? QByteArray(p, n) : QByteArray();
}

QVariant Statement::value(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(int64(col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, col));
    case SQLITE_TEXT:
        return QVariant(text(col));
    case SQLITE_BLOB:
        return QVariant(blob(col));
    default:
        return QVariant();
    }
}

Database::~Database()
{
    close();
}

void Database::open(const QString &path)
{
    // Reopening drops the previous connection and its cached statements first.
    close();
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(
        p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails: its message is read before close()
        // frees it.
        const QString msg = m_db ? lastError(m_db) : u"open failed"_s;
        close();
        throw DbError(msg, rc);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // Payments are money: a committed transaction must survive a power cut (FULL, not NORMAL).
    execScript(u"PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"_s);
}

void Database::close()
{
    // Cached statements are finalized before the connection goes. No Statement from prepareCached
    // may still be alive, as its destructor would reset a finalized one.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::execScript(const QString &sql)
{
    char *err = nullptr;
    const QByteArray s = sql.toUtf8();
    // Statements run in order up to the first error; the earlier ones stay applied unless a
    // transaction is open around the script.
    const int rc = sqlite3_exec(m_db, s.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : lastError(m_db);
        sqlite3_free(err);
        throw DbError(msg, rc);
    }
}

Statement Database::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray s = sql.toUtf8();
    // Compiles the first statement of the text and ignores what follows it; several statements
    // belong in execScript.
    const int rc = sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(lastError(m_db) + u" in: "_s + sql, rc);
    return Statement(m_db, stmt);
}

Statement Database::prepareCached(const QString &sql)
{
    auto it = m_cache.constFind(sql);
    if (it != m_cache.cend())
        return Statement(m_db, *it, true);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray s = sql.toUtf8();
    const int rc
        = sqlite3_prepare_v3(m_db, s.constData(), int(s.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(lastError(m_db) + u" in: "_s + sql, rc);
    m_cache.insert(sql, stmt);
    return Statement(m_db, stmt, true);
}

int Database::exec(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    st.run();
    // Rows changed by triggers are not counted.
    return sqlite3_changes(m_db);
}

QVariant Database::scalar(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    if (st.next())
        return st.value(0);
    return QVariant();
}

qint64 Database::count(const QString &sql, const QVariantList &args)
{
    // No row, a NULL and a text that is not a number all give 0.
    return scalar(sql, args).toLongLong();
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    if (!m_db.inTransaction()) {
        // The write lock is taken at once, so that a transaction which reads before it writes
        // cannot be refused the lock halfway. An inner Transaction stays without ownership:
        // leaving it uncommitted undoes nothing by itself, so its error must reach the outer one.
        m_db.execScript(u"BEGIN IMMEDIATE"_s);
        m_owner = true;
    }
}

Transaction::~Transaction()
{
    if (m_owner && !m_done) {
        try {
            // A destructor that throws while an exception unwinds ends the program, hence the
            // empty catch.
            m_db.execScript(u"ROLLBACK"_s);
        } catch (...) { }
    }
}

void Transaction::commit()
{
    if (m_owner && !m_done)
        m_db.execScript(u"COMMIT"_s);
    // Set after COMMIT has succeeded: if COMMIT throws, the destructor still rolls back.
    m_done = true;
}

} // namespace velaro::server
