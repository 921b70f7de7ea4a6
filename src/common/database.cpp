/*
 * Wraps the SQLite C API: Database owns the connection and a cache of prepared statements,
 * Statement binds values and reads rows, and Transaction gives a group of writes a scope. SQLite
 * failures become SqliteError exceptions. A statement is bound, then stepped while step() returns
 * true, and its columns are read between two steps; parameters are numbered from 1 and columns
 * from 0. Cached statements are only borrowed by a Statement, which resets them when it ends, and
 * close() finalizes them.
 */
#include "common/database.h"

#include <sqlite3.h>

#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

SqliteError::SqliteError(int code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{ }

bool SqliteError::isConstraint() const
{
    // Extended codes keep the primary code in their low byte: a unique violation is 2067, and 2067
    // & 0xff is 19, SQLITE_CONSTRAINT.
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

static QString closedMessage()
{
    return u"La base locale est fermée."_s;
}

// ---- Database ----

void Database::open(const QString &path)
{
    // The previous connection goes first, so a failed reopening leaves the database closed.
    close();
    sqlite3 *db = nullptr;
    // NOMUTEX removes SQLite's own lock on the connection: two threads must not use it or its
    // statements at the same time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close,
        // which would free it.
        const QString message
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw SqliteError(rc, u"Impossible d’ouvrir la base locale %1\u202F: %2"_s.arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

Database::~Database()
{
    close();
}

void Database::close()
{
    // The borrowed pointers die here, so no Statement from prepareCached() may still be in use
    // when the database closes.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db) {
        // Statements are owned by their callers and finalized before this point;
        // close_v2 keeps the handle alive until the last one goes if not.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

sqlite3 *Database::handle() const
{
    // Throws here rather than let a closed database pass a null handle to SQLite.
    if (!m_db)
        throw SqliteError(SQLITE_MISUSE, closedMessage());
    return m_db;
}

void Database::raise(int rc) const
{
    // sqlite3_errmsg() describes the connection's latest call, so raise() must run before another
    // call replaces the message.
    const QString message
        = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqliteError(rc, u"Erreur de la base locale (%1)\u202F: %2"_s.arg(rc).arg(message));
}

void Database::execScript(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(handle(), sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocated this text: it is copied, then freed before the throw.
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(rc, u"Erreur de la base locale (%1)\u202F: %2"_s.arg(rc).arg(message));
    }
}

Statement Database::prepareCached(const QString &sql)
{
    // The key is the exact SQL text. Two live Statements for the same text would share one
    // sqlite3_stmt, with its row and bindings, so the first must be finished before the text is
    // asked for again.
    if (sqlite3_stmt *cached = m_cache.value(sql))
        return Statement(*this, cached);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(
        handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(rc);
    }
    // Reached only after a successful prepare, so a failed statement never enters the cache.
    m_cache.insert(sql, stmt);
    return Statement(*this, stmt);
}

int Database::exec(const QString &sql, const QVariantList &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    statement.exec();
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE; after another kind of
    // statement this is still the earlier figure.
    return sqlite3_changes(m_db);
}

QVariant Database::scalar(const QString &sql, const QVariantList &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    // No row and a NULL in the first column both give an invalid QVariant, so the caller cannot
    // tell them apart.
    return statement.step() ? statement.columnValue(0) : QVariant();
}

bool Database::inTransaction() const
{
    // SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

// ---- Statement ----

Statement::Statement(Database &db, const char *sql)
    : m_db(&db)
{
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the cleanup is done here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.raise(rc);
    }
}

Statement::Statement(Database &db, sqlite3_stmt *cached)
    : m_db(&db)
    , m_stmt(cached)
    , m_cached(true)
{ }

Statement::~Statement()
{
    release();
}

void Statement::release() noexcept
{
    // A moved-from statement has m_cached false and m_stmt null; it takes the other branch, where
    // finalizing null does nothing.
    if (m_cached) {
        // Cleared here so that the next user starts from a clean statement.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
}

Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_cached(std::exchange(other.m_cached, false))
{ }

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Without this test, self-assignment would release the statement and then keep nothing.
    if (this != &other) {
        release();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cached = std::exchange(other.m_cached, false);
    }
    return *this;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        m_db->raise(rc);
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
}

void Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void Statement::bind(int index, const QString &value)
{
    // A null string becomes NULL, while an empty one is stored as ''.
    if (value.isNull())
        bindNull(index);
    else
        bindText(index, value.toUtf8());
}

void Statement::bind(int index, const std::optional<QByteArray> &utf8)
{
    if (utf8)
        bindText(index, *utf8);
    else
        bindNull(index);
}

void Statement::bindText(int index, const QByteArray &utf8)
{
    // A null pointer would bind NULL, so "" takes its place and the value stays an empty text.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as the array may be a temporary.
    check(sqlite3_bind_text64(m_stmt, index, utf8.isNull() ? "" : utf8.constData(),
        sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind(int index, const QVariant &value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        bind(index, value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // SQLite integers are signed: a value above 9223372036854775807 leaves the switch and is
        // bound as text instead of turning negative.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            break;
        bind(index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        check(sqlite3_bind_double(m_stmt, index, value.toDouble()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        check(sqlite3_bind_blob64(
            m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    default:
        break;
    }
    // Strings and the types not listed end here. One that has no string form gives a null QString,
    // hence NULL.
    bind(index, value.toString());
}

void Statement::bindAll(const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        // Here only an empty QVariant is NULL: a string, even a null one, stays a text,
        // so that "id <> ?" with no id to exclude still matches every row.
        if (value.typeId() == QMetaType::QString)
            bindText(int(i + 1), value.toString().toUtf8());
        else
            bind(int(i + 1), value);
    }
}

int Statement::parameterIndex(const char *name) const
{
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    // SQLite answers 0 for an unknown name, since real indexes start at 1. The name includes its
    // prefix, as in ":id".
    if (index == 0)
        throw SqliteError(SQLITE_RANGE, u"Paramètre SQL inconnu\u202F: %1"_s.arg(QString::fromUtf8(name)));
    return index;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset ends the failed run so that the statement can be used again; it reports the same
    // error, so raise() still finds the message.
    sqlite3_reset(m_stmt);
    m_db->raise(rc);
}

void Statement::exec()
{
    // Rows are discarded; the loop ends when the statement is done, or by the exception from
    // step().
    while (step()) { }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() alone keeps the bound values, so they are cleared separately.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::columnText(int column) const
{
    if (isNull(column))
        return QString();
    // The text is fetched before its size: fetching may convert the value, and the size must be
    // that of the converted UTF-8.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::columnBytes(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::columnView(int column) const
{
    // Nothing is copied: the view points into SQLite's memory and ends with the next step, reset
    // or release of the statement. Use columnBytes() to keep the data.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<QString> Statement::columnOptText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnText(column);
}

std::optional<qint64> Statement::columnOptInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnInt64(column);
}

QVariant Statement::columnValue(int column) const
{
    // The type is that of the value in this row, which SQLite allows to differ from the column's
    // declared type.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(columnInt64(column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(columnText(column));
    case SQLITE_BLOB:
        return QVariant(columnBytes(column));
    default:
        return QVariant();
    }
}

// ---- Transaction ----

Transaction::Transaction(Database &db)
    : m_db(db)
{
    // Within an open transaction this object begins nothing and leaves the outcome to the outer
    // one.
    if (!m_db.inTransaction()) {
        // IMMEDIATE takes the write lock now: two writers wait on busy_timeout
        // instead of failing at their first write inside the transaction.
        m_db.execScript("BEGIN IMMEDIATE");
        m_active = true;
    }
}

Transaction::~Transaction()
{
    // Some errors, such as a full disk, can make SQLite roll back by itself, so the state is
    // checked first. The result is ignored because a destructor must not throw.
    if (m_active && m_db.inTransaction())
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // If COMMIT fails, execScript() throws before m_active is cleared, so the destructor still
    // rolls back.
    if (m_active)
        m_db.execScript("COMMIT");
    m_active = false;
}
