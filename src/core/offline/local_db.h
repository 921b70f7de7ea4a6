#pragma once

#include "common/database.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Clock;

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Data that the local store cannot take: a row without a text "id", a stored
// payload that is not a JSON object, a table outside the fixed list.
class LocalDbError : public std::runtime_error {
public:
    explicit LocalDbError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// The rows that a local write stores in one payload table.
struct LocalRows {
    QString table;
    QList<QJsonObject> rows;
    // Rows of the same table that the write replaces: removed, in the same transaction, before the
    // rows above are written.
    QStringList idsRemplaces = {};
};

// A payload row that a write of this connection inserted or updated.
struct LigneEcrite {
    QString table;
    qint64 rowid = 0;
};

// A payload row with its rowid, the order of a whole-table read.
struct LigneStockee {
    qint64 rowid = 0;
    QJsonObject payload;
};

// One establishment's offline store: a mirror of the server's records as JSON
// payloads, the outbox of local mutations, the server's conflicts and a few meta
// values. Synchronous calls on the GUI thread; SQLite errors are thrown.
//
// Batch writes run in one transaction for speed but keep the result of writing
// row by row: when a row fails, the rows before it are committed, then the
// error is raised.
class LocalDb {
public:
    // annees … souscriptions_frais: the only tables whose names reach the SQL.
    static const QStringList &payloadTables();
    static bool isPayloadTable(const QString &table);

    // "etab_" + id + ".sqlite". An id made only of letters, digits, "-" and "_"
    // is used as it is; any other id is percent-encoded (every byte outside
    // that set, "." included), so no id can leave the folder or name another
    // id's file. An empty id is refused.
    static QString fileNameFor(const QString &etablissementId);
    // supportDir + "/velaro_offline/" + fileNameFor(id).
    static QString filePathFor(const QString &supportDir, const QString &etablissementId);

    // Creates the folder when missing, opens or creates the file, runs _migrate. The clock dates the
    // outbox rows; it must outlive the store.
    static std::shared_ptr<LocalDb> openFile(
        const QString &supportDir, const QString &etablissementId, const Clock &clock);

    ~LocalDb();
    LocalDb(const LocalDb &) = delete;
    LocalDb &operator=(const LocalDb &) = delete;

    const QString &etablissementId() const { return m_etablissementId; }
    // Called after each write queued for the server (enqueueOutbox, enregistrerLocalEtOutbox) has
    // been committed.
    void setApresEcriture(std::function<void()> f) { m_apresEcriture = std::move(f); }
    const QString &filePath() const { return m_path; }
    bool isOpen() const { return m_db.isOpen(); }
    // Closes the connection; later calls on this instance throw.
    void close();

    // Moves with every change to a payload table: any write of this connection (counted when the row
    // changes, and again when a transaction is rolled back) and any commit of another connection to
    // the same file. No two stores, nor two states of one store, share a value in this process, so a
    // cache of decoded rows that keeps the value it was read at is right as long as it is unchanged.
    quint64 generation();
    // The payload rows inserted or updated since `generation` (a value generation() gave), each once,
    // in the order of their first change. Nothing when the store cannot tell: a row was deleted, a
    // transaction rolled back, another connection committed, or more rows changed than it keeps.
    // With what it gives, a cache read at that generation can be brought up to date row by row.
    std::optional<QList<LigneEcrite>> lignesEcritesDepuis(quint64 generation);

    std::optional<QString> getMeta(const QString &key);
    void setMeta(const QString &key, const QString &value);
    QCoro::Task<QString> deviceId();

    void upsertRows(const QString &table, const QList<QJsonObject> &rows);
    QList<QJsonObject> listPayloads(
        const QString &table, const QString &where = QString(), const QVariantList &args = {});
    std::optional<QJsonObject> getPayload(const QString &table, const QVariant &id);
    std::optional<QJsonObject> getPayloadParRowid(const QString &table, qint64 rowid);
    // As listPayloads, with each row's rowid, ordered by it.
    QList<LigneStockee> listLignes(
        const QString &table, const QString &where = QString(), const QVariantList &args = {});
    // Hands each stored payload of a table, undecoded, to `f`; the bytes live only during the call.
    // For readers of a few keys over many rows; decodePayload reads one in full.
    void forEachPayloadBytes(const QString &table, const std::function<void(QByteArrayView)> &f);
    // A stored payload as listPayloads reads it (LocalDbError when it is not a JSON object).
    static QJsonObject decodePayload(QByteArrayView bytes, const QString &table);
    // Removes the row with this id from a payload table; nothing happens when there is none.
    void deleteRow(const QString &table, const QString &id);

    void enqueueOutbox(const QString &entity, const QString &op, const QJsonObject &payload,
        const std::optional<QString> &clientEntityId = std::nullopt);
    // The provisional record(s) and their outbox row, written together or not at all.
    void enregistrerLocalEtOutbox(const QList<LocalRows> &records, const QString &entity, const QString &op,
        const QJsonObject &payload, const std::optional<QString> &clientEntityId = std::nullopt);
    QList<QJsonObject> pendingOutbox();
    int countPendingOutbox();
    // The same for one entity ("paiement", …).
    int countPendingOutbox(const QString &entity);
    // The server's answer to one pushed row: status "done", "conflict" or
    // "pending", the error text (null after success), attempts + 1.
    void markOutbox(const QString &outboxId, const QString &status, const std::optional<QString> &error);

    void replaceConflicts(const QList<QJsonObject> &conflicts);
    QList<QJsonObject> openConflicts();
    // Marks the conflict resolved. With discardLocal (the user discarded the local side), the
    // provisional rows that its mutation created here leave the store in the same transaction: a
    // "TMP-" student with its enrolment and the provisional payments on it, a "REC-LOCAL-" payment.
    // The server will never send records for them, and they must not count in offline balances.
    // Rows that other mutation kinds changed are the server's records, which the next pull restores.
    void resolveConflictLocal(const QString &conflictId, bool discardLocal = false);

    // Stores a whole pull answer, given as the bytes received: the ten payload
    // arrays in their fixed order (each record stored as its own bytes), the
    // conflicts, the deletions ("suppressions": [{entity, id}]), then the text
    // "cursor" as "sync_cursor". A missing or null array counts as empty. The
    // cursor moves only when everything before it was stored; on a failure the
    // rows written before it stay written.
    void applyPull(QByteArrayView response);

private:
    LocalDb(QString etablissementId, QString path, const Clock &clock);

    void _migrate();
    // The provisional rows of a conflict's create mutation (see resolveConflictLocal).
    void _retirerProvisoires(const QString &conflictId);

    // The deletions of a pull (table, id) and those deferred by earlier pulls.
    void applyDeletions(const QList<std::pair<QString, QString>> &received);
    void insertOutbox(const QString &entity, const QString &op, const QJsonObject &payload,
        const std::optional<QString> &clientEntityId);
    void _suivreChangements();
    static void _surChangementLigne(
        void *self, int operation, const char *base, const char *table, qint64 rowid);
    static void _surAnnulation(void *self);
    void _nouvelleGeneration();
    // From now on the journal starts afresh: no cache older than this generation is brought up to date.
    void _rompreJournal();
    void _noterEcriture(quint8 table, qint64 rowid);

    QString m_etablissementId;

    std::function<void()> m_apresEcriture;
    QString m_path;
    const Clock &m_clock;
    Database m_db;
    quint64 m_generation = 0;
    // PRAGMA data_version when last read: it moves only with other connections' commits.
    qint64 m_dataVersion = -1;
    // The payload rows written since m_debutJournal, with the generation each write made.
    struct Ecriture {
        quint64 generation;
        quint8 table;
        qint64 rowid;
    };
    std::vector<Ecriture> m_journal;
    quint64 m_debutJournal = 0;
};
