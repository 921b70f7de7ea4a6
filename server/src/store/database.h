#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace velaro::server {

// A SQLite failure; the router turns it into a 500 without exposing its text.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, int code);
    int code() const { return m_code; }
    bool isConstraint() const;

private:
    int m_code;
};

class Statement {
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, bool cached = false);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    // Binds positional values ("?" placeholders, from 1).
    Statement &bind(int index, const QVariant &value);
    Statement &bindAll(const QVariantList &values);

    // Steps once; true while a row is available.
    bool next();
    // Runs to completion (for writes).
    void run();

    bool isNull(int col) const;
    QString text(int col) const;
    std::optional<QString> optText(int col) const;
    qint64 int64(int col) const;
    std::optional<qint64> optInt64(int col) const;
    bool boolean(int col) const { return int64(col) != 0; }
    QVariant value(int col) const;
    QByteArray blob(int col) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    bool m_cached = false; // owned by the Database's cache: reset, not finalized
};

// Thin RAII wrapper over one sqlite3 connection: every value is bound, never spliced into SQL.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements without parameters (schema, pragmas).
    void execScript(const QString &sql);
    Statement prepare(const QString &sql);
    // Same, kept compiled for the life of the connection: for statements run in loops.
    // A cached statement must not be used twice at the same time (no recursion).
    Statement prepareCached(const QString &sql);

    // Runs a write; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &args = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    qint64 count(const QString &sql, const QVariantList &args = {});
    bool exists(const QString &sql, const QVariantList &args = {}) { return count(sql, args) > 0; }

    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_cache;
};

// BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless commit() was called.
// Nested use is allowed: an inner Transaction inside an open one does nothing.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_owner = false;
    bool m_done = false;
};

} // namespace velaro::server
