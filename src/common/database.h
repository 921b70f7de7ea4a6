#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite failure: the result code and SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString &message);
    int code() const { return m_code; }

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

private:
    void check(int rc) const;

    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// One connection to an SQLite file.
class Database {
public:
    // Opens the file, creating it when missing.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Runs one or more statements that take no values (the creation script).
    void execScript(const char *sql);
    Statement prepare(const char *sql) { return Statement(*this, sql); }

    bool inTransaction() const;
    sqlite3 *handle() const; // throws when closed
    [[noreturn]] void raise(int rc) const;

private:
    sqlite3 *m_db = nullptr;
};

// BEGIN on construction; rolls back on destruction unless commit() succeeded.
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
    bool m_active = true;
};
