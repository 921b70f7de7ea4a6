#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite failure: the result code and SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString &message);
    int code() const { return m_code; }
    // UNIQUE, NOT NULL, CHECK or foreign key: the caller's data, not the database, is at fault.
    bool isConstraint() const;

private:
    int m_code;
};

class Database;

// One prepared statement. Values are always bound, never spliced into the SQL.
class Statement {
public:
    Statement(Database &db, const char *sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Indexes start at 1, as in SQLite.
    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, const QString &value); // a null QString binds NULL
    void bindText(int index, const QByteArray &utf8); // always a text, "" for a null array
    void bind(int index, const std::optional<QByteArray> &utf8); // nullopt binds NULL
    void bind(int index, const QVariant &value);
    // Named parameters (":name", "@name", "$name").
    template<typename T> void bind(const char *name, const T &value) { bind(parameterIndex(name), value); }
    int parameterIndex(const char *name) const;
    // Binds the values to "?" placeholders, in order. Unlike bind(), a null QString binds
    // an empty text: only an empty QVariant binds NULL. (The server's optional texts are
    // stored as "" through this; a query that excludes "no id" writes "id IS NOT ?", which
    // holds for every row whether the value arrives as NULL or "".)
    void bindAll(const QVariantList &values);

    // Runs one step: true when a row is available, false when the statement is done.
    bool step();
    // Runs the statement to its end, ignoring any rows.
    void exec();
    // Ready for new bindings and a new run.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    QString columnText(int column) const; // NULL reads as a null QString
    QByteArray columnBytes(int column) const;
    // The column's bytes without a copy: valid until the next step, reset or finalisation.
    QByteArrayView columnView(int column) const;
    std::optional<QString> columnOptText(int column) const;
    std::optional<qint64> columnOptInt64(int column) const;
    bool columnBool(int column) const { return columnInt64(column) != 0; }
    // The value with SQLite's own type: integer, double, text, bytes, or invalid for NULL.
    QVariant columnValue(int column) const;

private:
    friend class Database;
    Statement(Database &db, sqlite3_stmt *cached);
    void release() noexcept;
    void check(int rc) const;

    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_cached = false; // owned by the Database's cache: reset, not finalized
};

// One connection to an SQLite file.
class Database {
public:
    Database() = default;
    // Opens the file, creating it when missing.
    explicit Database(const QString &path) { open(path); }
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Closes any connection already open first.
    void open(const QString &path);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Runs one or more statements that take no values (the creation script).
    void execScript(const char *sql);
    void execScript(const QString &sql) { execScript(sql.toUtf8().constData()); }
    Statement prepare(const char *sql) { return Statement(*this, sql); }
    Statement prepare(const QString &sql) { return Statement(*this, sql.toUtf8().constData()); }
    // Same, kept compiled until the connection closes: for statements run again and again.
    // One cached statement must not be in use twice at the same time (no recursion).
    Statement prepareCached(const QString &sql);

    // Runs a write with its "?" values; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &args = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    qint64 count(const QString &sql, const QVariantList &args = {}) { return scalar(sql, args).toLongLong(); }
    bool exists(const QString &sql, const QVariantList &args = {}) { return count(sql, args) > 0; }

    bool inTransaction() const;
    sqlite3 *handle() const; // throws when closed
    [[noreturn]] void raise(int rc) const;

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_cache;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless commit() succeeded.
// Inside a transaction already open, it does nothing: the outer one decides.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    // Forget a transaction that SQLite already rolled back by itself.
    void release() { m_active = false; }

private:
    Database &m_db;
    bool m_active = false;
};
