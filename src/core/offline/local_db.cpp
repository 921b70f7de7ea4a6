/*
 * Keeps one establishment's records in a local SQLite file: JSON payloads with a few copied
 * columns, the outbox of changes to push, and conflicts. openFile picks the path, opens the
 * connection and creates the tables; upserts, local saves and pulls then write payload rows
 * through UpsertWriter inside a transaction. SQLite hooks on that connection see payload rows
 * change, move a generation number and note the row in a journal, so that a cache can ask
 * lignesEcritesDepuis what to read again. applyPull stores a server answer in a fixed order and
 * saves the cursor last.
 */
#include "core/offline/local_db.h"

#include "common/point_de_crash.h"
#include "core/offline/lecteur_json.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <span>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The payload column holds the whole record; the other columns of a payload table only copy or
// derive values from it for filters and indexes. IF NOT EXISTS leaves a table that is already in
// the file untouched, so a column added to this script does not reach databases created earlier. A
// new payload table must also be added to payloadTables, tablesSuivies and the fixed sizes and
// indexes in applyPull.
const char kCreationScript[] = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS annees (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS classes (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS eleves (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS inscriptions (id TEXT PRIMARY KEY, eleve_id TEXT, classe_id TEXT,
  payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS echeances (id TEXT PRIMARY KEY, classe_id TEXT, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS paiements (id TEXT PRIMARY KEY, inscription_id TEXT, payload TEXT NOT NULL,
  updated_at TEXT, provisoire INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS imputations (id TEXT PRIMARY KEY, paiement_id TEXT, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS outbox (id TEXT PRIMARY KEY, client_mutation_id TEXT NOT NULL UNIQUE,
  entity TEXT NOT NULL, op TEXT NOT NULL, client_entity_id TEXT, payload TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending', error TEXT, created_at TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS conflicts (id TEXT PRIMARY KEY, client_mutation_id TEXT, entity TEXT, reason TEXT,
  payload TEXT, resolved INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS lignes_facturation (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS lignes_facturation_classes (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS souscriptions_frais (id TEXT PRIMARY KEY, payload TEXT NOT NULL, updated_at TEXT);
CREATE TABLE IF NOT EXISTS suppressions_differees (entite TEXT NOT NULL, entite_id TEXT NOT NULL,
  PRIMARY KEY (entite, entite_id));
CREATE INDEX IF NOT EXISTS ix_outbox_status ON outbox(status);
CREATE INDEX IF NOT EXISTS ix_inscriptions_eleve ON inscriptions(eleve_id);
CREATE INDEX IF NOT EXISTS ix_paiements_insc ON paiements(inscription_id);
CREATE INDEX IF NOT EXISTS ix_outbox_pending_order ON outbox(status, created_at);
)sql";

// A payment whose numero_recu starts with this text is stored with provisoire = 1.
// _retirerProvisoires deletes only payments that carry that flag.
constexpr QByteArrayView kRecuLocalPrefix = "REC-LOCAL-";

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray encode(const QJsonObject &object)
{
    // Compact form keeps each payload on one line without padding. It is always an object, which
    // is what decodeObject demands when the text is read back.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject decodeObject(const QByteArray &text, const QString &where)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON that is not an object, such as an array, is refused like broken text. The where
    // argument only serves the message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw LocalDbError(u"Donnée locale illisible dans %1."_s.arg(where));
    return document.object();
}

// A key copied into its own column: a text, else NULL.
std::optional<QByteArray> textOrNull(const QJsonObject &row, QLatin1StringView key)
{
    // An absent key and a value of another type both give NULL, with no conversion: {"id": 5}
    // yields no id, and writeColumns then refuses the row. A numeric updated_at leaves its column
    // NULL while the payload keeps the number.
    const QJsonValue value = row.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString().toUtf8();
}

void requireTable(const QString &table)
{
    // Table names are concatenated into SQL, since a bound argument cannot stand for one. This
    // check must therefore run before such a statement is built.
    if (!LocalDb::isPayloadTable(table))
        throw LocalDbError(u"Table locale inconnue\u202F: %1"_s.arg(table));
}

// The columns that a listPayloads filter may name.
const QHash<QString, QStringList> &filterColumns()
{
    // Built once, on first use. The loop gives each payload table its two common columns first,
    // and the lines after it append to those lists.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        for (const QString &table : LocalDb::payloadTables())
            result.insert(table, { u"id"_s, u"updated_at"_s });
        result[u"inscriptions"_s] << u"eleve_id"_s << u"classe_id"_s;
        result[u"echeances"_s] << u"classe_id"_s;
        result[u"paiements"_s] << u"inscription_id"_s << u"provisoire"_s;
        result[u"imputations"_s] << u"paiement_id"_s;
        return result;
    }();
    return columns;
}

// A filter is one or more "column op ?" terms joined by AND/OR, with the
// table's own columns only: values can only come in through bound arguments.
void requireFilter(const QString &table, const QString &where)
{
    // One term is a column, an operator and either a placeholder, NULL or an integer. The anchors
    // make the whole part match, so parentheses, functions, quoted texts or a trailing ORDER BY
    // are refused.
    static const QRegularExpression term(
        uR"(^\s*([a-z_]+)\s*(=|<>|!=|<=|>=|<|>|IS NOT|IS)\s*(\?|NULL|-?[0-9]+)\s*$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression joiner(
        uR"(\s+(?:AND|OR)\s+)"_s, QRegularExpression::CaseInsensitiveOption);
    // value() returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the function. An unlisted table would give an empty list, and then no filter passes.
    const QStringList &allowed = filterColumns().value(table);
    // For paiements, "inscription_id = ? AND provisoire = 1" splits into two terms that both pass.
    // The same text on eleves is refused, as neither column is in its list. Column names are
    // compared with their case, although the operators and joiners are not.
    for (const QString &part : where.split(joiner)) {
        const auto match = term.match(part);
        if (!match.hasMatch() || !allowed.contains(match.captured(1)))
            throw LocalDbError(u"Filtre local refusé\u202F: %1"_s.arg(where));
    }
}

// Stores payload rows into one table with one prepared statement.
class UpsertWriter {
public:
    // kindOf checks the table name before sqlFor puts it into a statement. The members are
    // initialised in the order they are declared, so m_kind has to stay declared ahead of
    // m_statement, whose SQL depends on it.
    UpsertWriter(Database &db, const QString &table)
        : m_table(table)
        , m_kind(kindOf(table))
        , m_statement(db, sqlFor(m_kind, table))
    { }

    // The keys that a row's columns copy, in this order: id, the table's own columns, updated_at,
    // then numero_recu for payments (which sets the provisional flag).
    std::span<const QByteArrayView> keys() const
    {
        // The arrays are static because the returned span only points at them. Positions matter:
        // writeColumns takes index 0 as the id, 1 as updated_at and the table's own columns from
        // 2, in the order of the INSERT.
        static const QByteArrayView plain[] { "id", "updated_at" };
        static const QByteArrayView inscriptions[] { "id", "updated_at", "eleve_id", "classe_id" };
        static const QByteArrayView echeances[] { "id", "updated_at", "classe_id" };
        static const QByteArrayView paiements[] { "id", "updated_at", "inscription_id", "numero_recu" };
        static const QByteArrayView imputations[] { "id", "updated_at", "paiement_id" };
        switch (m_kind) {
        case Kind::Inscriptions:
            return inscriptions;
        case Kind::Echeances:
            return echeances;
        case Kind::Paiements:
            return paiements;
        case Kind::Imputations:
            return imputations;
        case Kind::Plain:
            break;
        }
        return plain;
    }

    // Used for rows held as objects: the texts are read from the object and the payload is encoded
    // again. writeRaw skips both steps when the bytes are at hand.
    void write(const QJsonObject &row)
    {
        const auto k = keys();
        // Four is the length of the longest list in keys(). A table with more keys needs larger
        // arrays here and in writeRaw.
        std::array<std::optional<QByteArray>, 4> texts;
        for (size_t i = 0; i < k.size(); ++i)
            texts[i] = textOrNull(row, QLatin1StringView(k[i].data(), k[i].size()));
        writeColumns(std::span(texts.data(), k.size()), encode(row));
    }

    // A row given as its own bytes and the texts of keys(), already read from them.
    void writeRaw(std::span<const LecteurJson::Valeur> values, QByteArrayView payload)
    {
        // fromRawData copies nothing, so the bytes behind values and payload must stay valid until
        // writeColumns has run the statement. An entry that is not a text stays empty and is bound
        // as NULL.
        std::array<std::optional<QByteArray>, 4> texts;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].type == LecteurJson::Type::Texte)
                texts[i] = QByteArray::fromRawData(values[i].texte.data(), values[i].texte.size());
        }
        writeColumns(std::span(texts.data(), values.size()),
            QByteArray::fromRawData(payload.data(), payload.size()));
    }

private:
    enum class Kind { Plain, Inscriptions, Echeances, Paiements, Imputations };

    void writeColumns(std::span<const std::optional<QByteArray>> texts, const QByteArray &payload)
    {
        // The id is the conflict target of the upsert, so a row without a text id is refused
        // before the statement is touched. An empty text is still a text and passes.
        if (!texts[0])
            throw LocalDbError(u"Enregistrement sans identifiant texte dans la table %1."_s.arg(m_table));
        Statement &s = m_statement;
        // The same prepared statement serves row after row, so it has to be reset before new
        // values are bound.
        s.reset();
        s.bindText(1, *texts[0]);
        int next = 2;
        // For payments the last text, numero_recu, has no column of its own and is held back from
        // the loop. Its four texts become: 1 id, 2 inscription_id, 3 payload, 4 updated_at, 5
        // provisoire. For inscriptions: 1 id, 2 eleve_id, 3 classe_id, 4 payload, 5 updated_at.
        const size_t own = m_kind == Kind::Paiements ? 3 : texts.size();
        for (size_t i = 2; i < own; ++i)
            s.bind(next++, texts[i]);
        s.bindText(next++, payload);
        s.bind(next++, texts[1]);
        if (m_kind == Kind::Paiements) {
            // "REC-LOCAL-12" gives 1; another number, or none, gives 0. The flag is recomputed at
            // each write, so a payment stored again under the same id with a different kind of
            // number stops being provisional.
            const std::optional<QByteArray> &numero = texts[3];
            s.bind(next++, qint64(numero && numero->startsWith(kRecuLocalPrefix) ? 1 : 0));
        }
        s.exec();
    }

    static Kind kindOf(const QString &table)
    {
        requireTable(table);
        if (table == "inscriptions"_L1)
            return Kind::Inscriptions;
        if (table == "echeances"_L1)
            return Kind::Echeances;
        if (table == "paiements"_L1)
            return Kind::Paiements;
        if (table == "imputations"_L1)
            return Kind::Imputations;
        return Kind::Plain;
    }

    // The table name is one of the fixed payload tables (checked by kindOf).
    static const char *sqlFor(Kind kind, const QString &table)
    {
        // The statement text is built once per table. The returned pointer outlives the call
        // because entries are never removed and the characters live in the QByteArray's own
        // buffer, which stays in place when the hash grows.
        static QHash<QString, QByteArray> cache;
        auto it = cache.find(table);
        if (it != cache.end())
            return it->constData();
        QString sql;
        switch (kind) {
        case Kind::Inscriptions:
            // ON CONFLICT DO UPDATE, unlike INSERT OR REPLACE, changes the row in place: its rowid
            // is kept, and the update hook reports a plain update. The journal and the order of
            // listLignes both rely on this.
            sql = u"INSERT INTO inscriptions (id, eleve_id, classe_id, payload, updated_at) VALUES (?, ?, ?, "
                  u"?, ?) "
                  "ON CONFLICT(id) DO UPDATE SET eleve_id = excluded.eleve_id, classe_id = "
                  "excluded.classe_id, "
                  "payload = excluded.payload, updated_at = excluded.updated_at"_s;
            break;
        case Kind::Echeances:
            sql = u"INSERT INTO echeances (id, classe_id, payload, updated_at) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT(id) DO UPDATE SET classe_id = excluded.classe_id, payload = excluded.payload, "
                  "updated_at = excluded.updated_at"_s;
            break;
        case Kind::Paiements:
            sql = u"INSERT INTO paiements (id, inscription_id, payload, updated_at, provisoire) VALUES (?, "
                  u"?, ?, ?, ?) "
                  "ON CONFLICT(id) DO UPDATE SET inscription_id = excluded.inscription_id, "
                  "payload = excluded.payload, updated_at = excluded.updated_at, provisoire = excluded.provisoire"_s;
            break;
        case Kind::Imputations:
            sql = u"INSERT INTO imputations (id, paiement_id, payload, updated_at) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT(id) DO UPDATE SET paiement_id = excluded.paiement_id, payload = "
                  "excluded.payload, "
                  "updated_at = excluded.updated_at"_s;
            break;
        case Kind::Plain:
            // Only this form takes the table name as a parameter; the tables with columns of their
            // own spell out their statement above. The order of the columns must match the binding
            // order in writeColumns.
            sql = u"INSERT INTO %1 (id, payload, updated_at) VALUES (?, ?, ?) "
                  "ON CONFLICT(id) DO UPDATE SET payload = excluded.payload, updated_at = excluded.updated_at"_s
                      .arg(table);
            break;
        }
        return cache.insert(table, sql.toUtf8())->constData();
    }

    QString m_table;
    Kind m_kind;
    Statement m_statement;
};

// A batch of writes in one transaction that keeps the result of writing row by
// row: on a failure the rows already written are committed before the error
// goes on. (When SQLite itself has rolled the transaction back — disk full,
// I/O error — nothing of the batch remains; the error is raised all the same.)
class Batch {
public:
    explicit Batch(Database &db)
        : m_db(db)
        , m_transaction(db)
    { }

    void keepWrittenRows() noexcept
    {
        // When SQLite has ended the transaction by itself there is nothing left to commit, and the
        // guard is released so that it does not try to end it again.
        if (!m_db.inTransaction()) {
            m_transaction.release();
            return;
        }
        try {
            m_transaction.commit();
        } catch (...) {
            // The original error is the one worth reporting; the guard rolls back.
        }
    }

    void commit() { m_transaction.commit(); }

private:
    Database &m_db;
    Transaction m_transaction;
};

// A conflict that arrives again under a known id is reopened, with the new reason and payload,
// even if it had been resolved. Its client_mutation_id and entity keep the values of the first
// insert.
const char kConflictSql[]
    = "INSERT INTO conflicts (id, client_mutation_id, entity, reason, payload, resolved) "
      "VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT(id) DO UPDATE SET reason = excluded.reason, "
      "payload = excluded.payload, resolved = 0";

// The order is that of the first four placeholders in kConflictSql, so the two must change
// together.
const std::array<QByteArrayView, 4> kConflictKeys { "id", "client_mutation_id", "entity", "reason" };

// A conflict of a pull: the texts of kConflictKeys, then its own bytes as payload.
void writeConflict(Statement &insert, std::span<const LecteurJson::Valeur> values, QByteArrayView payload)
{
    // Only the id is compulsory; the other three texts may be missing and are then stored as NULL.
    if (values[0].type != LecteurJson::Type::Texte)
        throw LocalDbError(u"Conflit sans identifiant texte."_s);
    insert.reset();
    for (int i = 0; i < 4; ++i) {
        const LecteurJson::Valeur &v = values[size_t(i)];
        insert.bind(i + 1,
            v.type == LecteurJson::Type::Texte
                ? std::optional(QByteArray::fromRawData(v.texte.data(), v.texte.size()))
                : std::nullopt);
    }
    insert.bindText(5, QByteArray::fromRawData(payload.data(), payload.size()));
    insert.exec();
}

void writeConflict(Statement &insert, const QJsonObject &conflict)
{
    std::array<LecteurJson::Valeur, 4> values;
    // Keeps the UTF-8 bytes alive while values refers to them, until the insert at the end has
    // run.
    std::array<QByteArray, 4> texts;
    for (size_t i = 0; i < values.size(); ++i) {
        const QJsonValue v = conflict.value(QLatin1StringView(kConflictKeys[i].data(), kConflictKeys[i].size()));
        if (v.isString()) {
            texts[i] = v.toString().toUtf8();
            values[i] = { LecteurJson::Type::Texte, texts[i], 0 };
        }
    }
    // Calls the overload that takes values and bytes. The encoded temporary lives until the full
    // call returns, which is long enough for an argument passed as a view.
    writeConflict(insert, values, encode(conflict));
}

} // namespace

// ---- names and opening ----

const QStringList &LocalDb::payloadTables()
{
    // The order is the one in which applyPull stores the tables, and a table's position here is
    // its index there.
    static const QStringList tables {
        u"annees"_s,
        u"classes"_s,
        u"eleves"_s,
        u"inscriptions"_s,
        u"echeances"_s,
        u"paiements"_s,
        u"imputations"_s,
        u"lignes_facturation"_s,
        u"lignes_facturation_classes"_s,
        u"souscriptions_frais"_s,
    };
    return tables;
}

bool LocalDb::isPayloadTable(const QString &table)
{
    return payloadTables().contains(table);
}

QString LocalDb::fileNameFor(const QString &etablissementId)
{
    if (etablissementId.isEmpty())
        throw LocalDbError(u"Identifiant d’établissement vide\u202F: impossible d’ouvrir la base locale."_s);
    // Letters, digits, "_" and "-" go into the name as they are: "ab-1" gives "etab_ab-1.sqlite".
    static const QRegularExpression ordinary(u"^[A-Za-z0-9_-]+$"_s);
    if (ordinary.match(etablissementId).hasMatch())
        return u"etab_"_s + etablissementId + u".sqlite"_s;
    // Ordinary ids never hold "%", so an encoded name never equals an ordinary one.
    QString encoded = QString::fromLatin1(etablissementId.toUtf8().toPercentEncoding(QByteArray(), ".~"));
    // Keep far below the usual 255-byte limit on a file name; "%%" never appears
    // in percent-encoded text, so hashed names stand apart too.
    if (encoded.size() > 180)
        encoded = u"%%"_s
            + QString::fromLatin1(
                QCryptographicHash::hash(etablissementId.toUtf8(), QCryptographicHash::Sha256).toHex());
    return u"etab_"_s + encoded + u".sqlite"_s;
}

QString LocalDb::filePathFor(const QString &supportDir, const QString &etablissementId)
{
    return supportDir + u"/velaro_offline/"_s + fileNameFor(etablissementId);
}

std::shared_ptr<LocalDb> LocalDb::openFile(
    const QString &supportDir, const QString &etablissementId, const Clock &clock)
{
    // The folder name is written here and in filePathFor; both must change together, or the folder
    // created would not be the one the file is opened in. The folder has to exist first, because
    // SQLite creates a missing file but not a missing directory.
    const QString path = filePathFor(supportDir, etablissementId);
    const QString folder = supportDir + u"/velaro_offline"_s;
    if (!QDir().mkpath(folder))
        throw LocalDbError(u"Impossible de créer le dossier de la base locale\u202F: %1"_s.arg(folder));
    std::shared_ptr<LocalDb> db(new LocalDb(etablissementId, path, clock));
    db->_migrate();
    return db;
}

// m_db opens from the member m_path, since the parameter has already been moved from. This needs
// m_path to be declared before m_db in the class.
LocalDb::LocalDb(QString etablissementId, QString path, const Clock &clock)
    : m_etablissementId(std::move(etablissementId))
    , m_path(std::move(path))
    , m_clock(clock)
    , m_db(m_path)
{
    // The journal starts at the generation just drawn, so a value older than this store cannot be
    // answered from it.
    _nouvelleGeneration();
    _rompreJournal();
    _suivreChangements();
    generation(); // the first data_version, against which other connections' commits are seen
}

LocalDb::~LocalDb() = default;

// ---- generation ----

namespace {
// Shared by every store, so that a value never names two of them.
std::atomic<quint64> s_derniereGeneration { 0 };
} // namespace

void LocalDb::_nouvelleGeneration()
{
    // Values grow but may skip: when two stores are open, writes in one use up numbers that the
    // other never sees. Code may compare generations of one store, but not count changes by
    // subtracting them.
    m_generation = ++s_derniereGeneration;
}

// The hooks sit on the connection itself, under every write path of this class (upserts, pulls,
// deletions, conflict resolutions, provisional records): none can change a payload row unseen.
void LocalDb::_suivreChangements()
{
    // SQLite keeps the raw this pointer and hands it back at each change, so the object must stay
    // at one address while the connection is open. The update hook is not called for a DELETE
    // without a WHERE clause, which SQLite may run by clearing the table; deletions of payload
    // rows need a WHERE to be seen.
    sqlite3 *handle = m_db.handle();
    sqlite3_update_hook(handle, &LocalDb::_surChangementLigne, this);
    sqlite3_rollback_hook(handle, &LocalDb::_surAnnulation, this);
}

namespace {

// The payload tables as the change hook names them; an index in this list is a journal entry's table.
constexpr std::array<std::string_view, 10> tablesSuivies { "annees", "classes", "eleves", "inscriptions",
    "echeances", "paiements", "imputations", "lignes_facturation", "lignes_facturation_classes",
    "souscriptions_frais" };

// Beyond this many rows written, a cache gains nothing over reading the store again.
constexpr size_t tailleJournal = 2048;

} // namespace

void LocalDb::_surChangementLigne(void *self, int operation, const char *, const char *table, qint64 rowid)
{
    // The outbox, the conflicts and the meta values change at every push and pull without touching
    // any record: they leave the generation alone.
    const std::string_view nom(table);
    // A payload table missing from this list would be written without moving the generation, and
    // caches would keep stale rows.
    const auto it = std::find(tablesSuivies.begin(), tablesSuivies.end(), nom);
    if (it == tablesSuivies.end())
        return;
    auto *db = static_cast<LocalDb *>(self);
    db->_nouvelleGeneration();
    // A deleted row's keys can no longer be read: caches read before it start again.
    if (operation == SQLITE_DELETE)
        db->_rompreJournal();
    else
        db->_noterEcriture(quint8(it - tablesSuivies.begin()), rowid);
}

void LocalDb::_surAnnulation(void *self)
{
    auto *db = static_cast<LocalDb *>(self);
    // The generation moves here too, because a cache filled during the transaction may hold rows
    // that have just been undone.
    db->_nouvelleGeneration();
    // The rows noted during the transaction are undone, and which were is not known.
    db->_rompreJournal();
}

void LocalDb::_rompreJournal()
{
    // Callers draw the new generation first. In the reverse order m_debutJournal would stay at the
    // old value, and a cache read at that value would get an empty list, meaning nothing changed,
    // where it has to start again.
    m_journal.clear();
    m_debutJournal = m_generation;
}

void LocalDb::_noterEcriture(quint8 table, qint64 rowid)
{
    if (m_journal.size() >= tailleJournal) {
        // The older half goes: caches read before its last entry start again.
        const auto moitie = m_journal.begin() + std::ptrdiff_t(tailleJournal / 2);
        // Suppose 2048 entries carry generations 11 to 2058. The first 1024 go, and the start
        // becomes 1034, the last one dropped. A cache read at 1034 has already seen what was
        // dropped and can still be served; one read at 1033 cannot.
        m_debutJournal = (moitie - 1)->generation;
        m_journal.erase(m_journal.begin(), moitie);
    }
    // Entries are appended with growing generations, which is what lets lignesEcritesDepuis use a
    // binary search.
    m_journal.push_back({ m_generation, table, rowid });
}

std::optional<QList<LigneEcrite>> LocalDb::lignesEcritesDepuis(quint64 depuis)
{
    generation(); // another connection's commit breaks the journal
    // With a start of 40 and a current generation of 45: 39 gives nullopt, 40 gives the rows of
    // the whole journal, 45 gives an empty list and 46 gives nullopt. Callers must tell nullopt,
    // read everything again, from an empty list, nothing to do.
    if (depuis < m_debutJournal || depuis > m_generation)
        return std::nullopt;
    // Finds the first entry strictly after depuis, since the write that produced depuis was
    // already visible to the caller.
    const auto debut = std::upper_bound(m_journal.begin(), m_journal.end(), depuis,
        [](quint64 g, const Ecriture &e) { return g < e.generation; });
    QList<LigneEcrite> lignes;
    // A row written several times is listed once, at its first write. That is enough, because the
    // caller gets only the rowid and reads the current payload by itself.
    QSet<std::pair<quint8, qint64>> vues;
    for (auto it = debut; it != m_journal.end(); ++it) {
        if (vues.contains({ it->table, it->rowid }))
            continue;
        vues.insert({ it->table, it->rowid });
        const std::string_view nom = tablesSuivies[it->table];
        lignes.append({ QString::fromLatin1(nom.data(), qsizetype(nom.size())), it->rowid });
    }
    return lignes;
}

quint64 LocalDb::generation()
{
    if (!m_db.isOpen())
        return m_generation;
    // SQLite changes this number when another connection commits to the file, but not for commits
    // of this connection, which the hooks already cover.
    Statement s = m_db.prepareCached(u"PRAGMA data_version"_s);
    s.step();
    const qint64 version = s.columnInt64(0);
    if (version != m_dataVersion) {
        // A negative value means that no version has been read yet, so the first reading only sets
        // the reference. After that a difference means foreign writes whose rows are unknown,
        // hence a new generation and an empty journal.
        if (m_dataVersion >= 0) {
            _nouvelleGeneration();
            _rompreJournal();
        }
        m_dataVersion = version;
    }
    return m_generation;
}

void LocalDb::close()
{
    m_db.close();
}

void LocalDb::_migrate()
{
    m_db.execScript(kCreationScript);
}

// ---- meta ----

std::optional<QString> LocalDb::getMeta(const QString &key)
{
    // A key that was never stored gives nullopt, while a stored empty value gives an empty string.
    Statement s(m_db, "SELECT value FROM meta WHERE key = ?");
    s.bindText(1, key.toUtf8());
    if (!s.step())
        return std::nullopt;
    return s.columnText(0);
}

void LocalDb::setMeta(const QString &key, const QString &value)
{
    Statement s(m_db,
        "INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.bindText(1, key.toUtf8());
    s.bindText(2, value.toUtf8()); // never NULL: value is NOT NULL
    s.exec();
}

QCoro::Task<QString> LocalDb::deviceId()
{
    // The first call creates the identifier and stores it; later calls return that one. An empty
    // stored value counts as absent and is replaced.
    const std::optional<QString> stored = getMeta(u"device_id"_s);
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString id = newUuid();
    setMeta(u"device_id"_s, id);
    co_return id;
}

// ---- payload tables ----

void LocalDb::upsertRows(const QString &table, const QList<QJsonObject> &rows)
{
    // An empty list returns before the table name is checked and without opening a transaction.
    if (rows.isEmpty())
        return;
    UpsertWriter writer(m_db, table);
    Batch batch(m_db);
    try {
        // If the fourth of ten rows has no id, the first three are committed, the other seven are
        // not written and the error reaches the caller.
        for (const QJsonObject &row : rows)
            writer.write(row);
    } catch (...) {
        batch.keepWrittenRows();
        throw;
    }
    batch.commit();
}

QList<QJsonObject> LocalDb::listPayloads(const QString &table, const QString &where, const QVariantList &args)
{
    requireTable(table);
    QString sql = u"SELECT payload FROM "_s + table;
    if (!where.isEmpty()) {
        requireFilter(table, where);
        sql += u" WHERE "_s + where;
    }
    Statement s(m_db, sql.toUtf8().constData());
    // Arguments are bound by position, so args must follow the order of the "?" marks in where.
    for (int i = 0; i < args.size(); ++i)
        s.bind(i + 1, args.at(i));
    QList<QJsonObject> result;
    // Rows come in no promised order, unlike in listLignes. One unreadable payload raises an error
    // and the whole listing is lost.
    while (s.step())
        result.append(decodeObject(s.columnBytes(0), table));
    return result;
}

void LocalDb::forEachPayloadBytes(const QString &table, const std::function<void(QByteArrayView)> &f)
{
    requireTable(table);
    const QString sql = u"SELECT payload FROM "_s + table;
    Statement s(m_db, sql.toUtf8().constData());
    // The view owns nothing and covers only the current row, so f must copy what it wants to keep
    // after it returns. It can pass the bytes to decodePayload, which makes its own copy.
    while (s.step())
        f(s.columnView(0));
}

QJsonObject LocalDb::decodePayload(QByteArrayView bytes, const QString &table)
{
    return decodeObject(bytes.toByteArray(), table);
}

std::optional<QJsonObject> LocalDb::getPayload(const QString &table, const QVariant &id)
{
    requireTable(table);
    const QString sql = u"SELECT payload FROM "_s + table + u" WHERE id = ?"_s;
    Statement s(m_db, sql.toUtf8().constData());
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    return decodeObject(s.columnBytes(0), table);
}

std::optional<QJsonObject> LocalDb::getPayloadParRowid(const QString &table, qint64 rowid)
{
    // The rowids come from lignesEcritesDepuis or listLignes. nullopt means that no row has this
    // rowid now.
    requireTable(table);
    // Kept compiled: a cache brought up to date runs it for each row written.
    Statement s = m_db.prepareCached(u"SELECT payload FROM "_s + table + u" WHERE rowid = ?"_s);
    s.bind(1, rowid);
    if (!s.step())
        return std::nullopt;
    return decodeObject(s.columnBytes(0), table);
}

QList<LigneStockee> LocalDb::listLignes(const QString &table, const QString &where, const QVariantList &args)
{
    requireTable(table);
    QString sql = u"SELECT rowid, payload FROM "_s + table;
    if (!where.isEmpty()) {
        requireFilter(table, where);
        sql += u" WHERE "_s + where;
    }
    // An upsert keeps the rowid, so a record that is rewritten keeps its place in the list.
    sql += u" ORDER BY rowid"_s;
    // A filtered listing is a cache's per-row read: kept compiled; a whole one is read once.
    Statement s = where.isEmpty() ? Statement(m_db, sql.toUtf8().constData()) : m_db.prepareCached(sql);
    for (int i = 0; i < args.size(); ++i)
        s.bind(i + 1, args.at(i));
    QList<LigneStockee> result;
    while (s.step())
        result.append({ s.columnInt64(0), decodeObject(s.columnBytes(1), table) });
    return result;
}

void LocalDb::deleteRow(const QString &table, const QString &id)
{
    requireTable(table);
    const QString sql = u"DELETE FROM "_s + table + u" WHERE id = ?"_s;
    // An id that is not there deletes nothing, raises no error and leaves the generation alone. A
    // row that is removed breaks the journal through the update hook.
    Statement s(m_db, sql.toUtf8().constData());
    s.bindText(1, id.toUtf8());
    s.exec();
}

// ---- outbox ----

void LocalDb::insertOutbox(const QString &entity, const QString &op, const QJsonObject &payload,
    const std::optional<QString> &clientEntityId)
{
    Statement s(m_db,
        "INSERT INTO outbox (id, client_mutation_id, entity, op, client_entity_id, payload, status, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?)");
    // Two separate identifiers: the first names the row for markOutbox, the second is the
    // client_mutation_id by which a conflict is joined back to its outbox row.
    s.bind(1, newUuid());
    s.bind(2, newUuid());
    s.bindText(3, entity.toUtf8());
    s.bindText(4, op.toUtf8());
    if (clientEntityId)
        s.bindText(5, clientEntityId->toUtf8());
    else
        s.bindNull(5);
    s.bindText(6, encode(payload));
    // UTC in a fixed-width ISO form with milliseconds, so that sorting the texts in pendingOutbox
    // sorts by time.
    s.bind(7, m_clock.now().toUTC().toString(Qt::ISODateWithMs));
    s.exec();
}

void LocalDb::enqueueOutbox(const QString &entity, const QString &op, const QJsonObject &payload,
    const std::optional<QString> &clientEntityId)
{
    // insertOutbox does not run the callback itself, because enregistrerLocalEtOutbox calls it
    // inside a transaction and has to wait for the commit.
    insertOutbox(entity, op, payload, clientEntityId);
    if (m_apresEcriture)
        m_apresEcriture();
}

void LocalDb::enregistrerLocalEtOutbox(const QList<LocalRows> &records, const QString &entity,
    const QString &op, const QJsonObject &payload, const std::optional<QString> &clientEntityId)
{
    // Table names are checked for the whole list before the transaction opens, as they go into the
    // DELETE text below.
    for (const LocalRows &record : records)
        requireTable(record.table);
    // A plain Transaction rather than a Batch: the local rows and the outbox entry go in together
    // or not at all. Otherwise a record could show locally without ever being queued, or the
    // reverse.
    Transaction transaction(m_db);
    for (const LocalRows &record : records) {
        // Replaced ids are deleted before the new rows of the same record set are written, so an
        // id present in both lists ends up stored with its new content.
        if (!record.idsRemplaces.isEmpty()) {
            const QByteArray sql = (u"DELETE FROM "_s + record.table + u" WHERE id = ?"_s).toUtf8();
            Statement remove(m_db, sql.constData());
            for (const QString &id : record.idsRemplaces) {
                remove.reset();
                remove.bindText(1, id.toUtf8());
                remove.exec();
            }
        }
        if (record.rows.isEmpty())
            continue;
        UpsertWriter writer(m_db, record.table);
        for (const QJsonObject &row : record.rows)
            writer.write(row);
    }
    insertOutbox(entity, op, payload, clientEntityId);
    // At this point the rows and the outbox entry are written but not committed, so a process that
    // ends here leaves neither of them.
    velaro::pointDeCrash("local.ecriture");
    transaction.commit();
    // Runs after the commit, so that what it reads is final and an error it raises cannot undo the
    // save.
    if (m_apresEcriture)
        m_apresEcriture();
}

QList<QJsonObject> LocalDb::pendingOutbox()
{
    // rowid breaks ties between rows queued within the same millisecond; ix_outbox_pending_order
    // serves this order without sorting every pending row.
    Statement s(m_db,
        "SELECT id, client_mutation_id, entity, op, client_entity_id, payload, attempts FROM outbox "
        "WHERE status = 'pending' ORDER BY created_at, rowid LIMIT 50");
    QList<QJsonObject> rows;
    while (s.step()) {
        QJsonObject row;
        row.insert("id"_L1, s.columnText(0));
        row.insert("client_mutation_id"_L1, s.columnText(1));
        row.insert("entity"_L1, s.columnText(2));
        row.insert("op"_L1, s.columnText(3));
        // The key is present even without a client entity id, with an explicit JSON null.
        row.insert(
            "client_entity_id"_L1, s.isNull(4) ? QJsonValue(QJsonValue::Null) : QJsonValue(s.columnText(4)));
        row.insert("payload"_L1, decodeObject(s.columnBytes(5), u"outbox"_s));
        row.insert("attempts"_L1, s.columnInt64(6));
        rows.append(row);
    }
    return rows;
}

int LocalDb::countPendingOutbox()
{
    Statement s(m_db, "SELECT COUNT(*) FROM outbox WHERE status = 'pending'");
    // COUNT(*) yields one row even when nothing matches, so the result of step() needs no test.
    // The count is not capped at 50 as pendingOutbox is.
    s.step();
    return int(s.columnInt64(0));
}

int LocalDb::countPendingOutbox(const QString &entity)
{
    Statement s(m_db, "SELECT COUNT(*) FROM outbox WHERE status = 'pending' AND entity = ?");
    s.bindText(1, entity.toUtf8());
    s.step();
    return int(s.columnInt64(0));
}

void LocalDb::markOutbox(const QString &outboxId, const QString &status, const std::optional<QString> &error)
{
    // Each call adds one to attempts, whatever the status, and a missing error clears the former
    // text. A status other than 'pending' takes the entry out of pendingOutbox and also stops it
    // from holding back deletions in applyDeletions.
    Statement s(m_db, "UPDATE outbox SET status = ?, error = ?, attempts = attempts + 1 WHERE id = ?");
    s.bindText(1, status.toUtf8());
    if (error)
        s.bindText(2, error->toUtf8());
    else
        s.bindNull(2);
    s.bindText(3, outboxId.toUtf8());
    s.exec();
}

// ---- conflicts ----

void LocalDb::replaceConflicts(const QList<QJsonObject> &conflicts)
{
    // Despite the name, stored conflicts that are not in the list stay as they are; rows are only
    // added or updated by id. An empty list therefore clears nothing.
    if (conflicts.isEmpty())
        return;
    Statement insert(m_db, kConflictSql);
    Batch batch(m_db);
    try {
        for (const QJsonObject &conflict : conflicts)
            writeConflict(insert, conflict);
    } catch (...) {
        batch.keepWrittenRows();
        throw;
    }
    batch.commit();
}

QList<QJsonObject> LocalDb::openConflicts()
{
    Statement s(m_db, "SELECT payload FROM conflicts WHERE resolved = 0");
    QList<QJsonObject> result;
    while (s.step())
        result.append(decodeObject(s.columnBytes(0), u"conflicts"_s));
    return result;
}

void LocalDb::resolveConflictLocal(const QString &conflictId, bool discardLocal)
{
    // Removing the provisional rows and closing the conflict form one step: if either fails, the
    // conflict stays open and the rows stay in place.
    Transaction transaction(m_db);
    if (discardLocal)
        _retirerProvisoires(conflictId);
    Statement s(m_db, "UPDATE conflicts SET resolved = 1 WHERE id = ?");
    s.bindText(1, conflictId.toUtf8());
    s.exec();
    transaction.commit();
}

void LocalDb::_retirerProvisoires(const QString &conflictId)
{
    // The conflict is traced to the change that caused it through client_mutation_id. An unknown
    // conflict, or one whose outbox row is not found, gives no row and nothing is removed.
    Statement s(m_db,
        "SELECT o.entity, o.op, o.client_entity_id, o.payload FROM conflicts c "
        "JOIN outbox o ON o.client_mutation_id = c.client_mutation_id WHERE c.id = ?");
    s.bindText(1, conflictId.toUtf8());
    // Only a "create" has left local rows that can simply be deleted; for other operations the
    // former content is not kept here, so the rows are left as they are. The order of the tests
    // matters too: columns are read only once step() has found a row.
    if (!s.step() || s.columnText(1) != "create"_L1 || s.isNull(2))
        return;
    const QString entity = s.columnText(0);
    const QString clientId = s.columnText(2);
    const QJsonObject payload = decodeObject(s.columnBytes(3), u"outbox"_s);

    const auto supprimer = [this](const char *sql, const QString &id) {
        Statement d(m_db, sql);
        d.bindText(1, id.toUtf8());
        d.exec();
    };
    if (entity == "eleve"_L1) {
        // Only while the row is still the provisional one (a "TMP-" number).
        const std::optional<QJsonObject> eleve = getPayload(u"eleves"_s, clientId);
        if (eleve && eleve->value("matricule"_L1).toString().startsWith("TMP-"_L1))
            supprimer("DELETE FROM eleves WHERE id = ?", clientId);
        // The schema has no foreign keys and so no cascade: each table is emptied of the dependent
        // rows by its own statement. Payments of the enrolment go only while flagged provisional.
        const QJsonValue inscription = payload.value("client_inscription_id"_L1);
        if (inscription.isString()) {
            supprimer("DELETE FROM paiements WHERE inscription_id = ? AND provisoire = 1", inscription.toString());
            supprimer("DELETE FROM inscriptions WHERE id = ?", inscription.toString());
        }
    } else if (entity == "paiement"_L1) {
        // Once the payment has been stored again with a number that is not local, the flag is 0
        // and this deletes nothing.
        supprimer("DELETE FROM paiements WHERE id = ? AND provisoire = 1", clientId);
    }
}

// ---- pull ----

namespace {

// Reads one array of a pull answer, element by element. A part that is absent, null or not an array
// counts as empty.
void readPullArray(LecteurJson &reader, QByteArrayView part, QLatin1StringView key,
    std::span<const QByteArrayView> keys, const LecteurJson::Element &element)
{
    if (!part.startsWith('['))
        return;
    // The error cases are raised here, after the callback has already handled the elements it was
    // given. What those wrote is kept by the Batch in applyPull.
    switch (reader.lireTableau(part, keys, element)) {
    case LecteurJson::Erreur::Aucune:
        return;
    case LecteurJson::Erreur::PasUnObjet:
        throw LocalDbError(
            u"Réponse de synchronisation invalide\u202F: «\u202F%1\u202F» contient un élément qui n’est pas un objet."_s.arg(
                key));
    case LecteurJson::Erreur::Illisible:
        break;
    }
    throw LocalDbError(u"Réponse de synchronisation illisible\u202F: «\u202F%1\u202F»."_s.arg(key));
}

} // namespace

void LocalDb::applyPull(QByteArrayView response)
{
    // The ten payload tables in their fixed order, then the conflicts, the deletions and the cursor.
    static const std::array<QByteArrayView, 13> keys = [] {
        std::array<QByteArrayView, 13> k;
        // The views in k point into these byte arrays, so the list is static and lives as long as
        // the keys do.
        static QList<QByteArray> names;
        for (const QString &table : payloadTables())
            names.append(table.toLatin1());
        // Positions 0 to 9 are the payload tables, then 10 conflicts, 11 suppressions and 12
        // cursor. The code below uses these numbers directly for top and parts.
        for (qsizetype i = 0; i < names.size(); ++i)
            k[size_t(i)] = names[i];
        k[10] = "conflicts";
        k[11] = "suppressions";
        k[12] = "cursor";
        return k;
    }();
    LecteurJson reader;
    std::array<LecteurJson::Valeur, 13> top;
    std::array<QByteArrayView, 13> parts;
    if (!reader.decouper(response, keys, top, parts))
        throw LocalDbError(u"Réponse de synchronisation illisible."_s);
    // The cursor is read now but judged only after the rows: an answer without one still has its
    // records, conflicts and deletions stored before the error is raised.
    const std::optional<QString> cursor = top[12].type == LecteurJson::Type::Texte
        ? std::optional(QString::fromUtf8(top[12].texte))
        : std::nullopt;

    Batch batch(m_db);
    try {
        for (size_t t = 0; t < 10; ++t) {
            const QString &table = payloadTables()[qsizetype(t)];
            if (!parts[t].startsWith('['))
                continue;
            // One writer per table, so one prepared statement serves the whole array. Its keys()
            // go to the reader, and the values come back in the order that writeRaw expects.
            UpsertWriter writer(m_db, table);
            // Each record is stored as the bytes the server sent.
            readPullArray(reader, parts[t], QLatin1StringView(keys[t].data(), keys[t].size()), writer.keys(),
                [&](std::span<const LecteurJson::Valeur> values, QByteArrayView raw, bool duplicate) {
                    // With the flag set, the values read by key are set aside and the element is
                    // decoded as a whole. A QJsonObject holds one value per key, so the columns
                    // and the stored payload then agree with each other.
                    if (duplicate)
                        writer.write(decodeObject(raw.toByteArray(), table));
                    else
                        writer.writeRaw(values, raw);
                });
        }
        if (parts[10].startsWith('[')) {
            Statement insert(m_db, kConflictSql);
            readPullArray(reader, parts[10], "conflicts"_L1, kConflictKeys,
                [&](std::span<const LecteurJson::Valeur> values, QByteArrayView raw, bool duplicate) {
                    if (duplicate)
                        writeConflict(insert, decodeObject(raw.toByteArray(), u"conflicts"_s));
                    else
                        writeConflict(insert, values, raw);
                });
        }
        // Deletions are collected first and applied once the array has been read to its end. A
        // malformed entry thus stops the pull before a single deletion of this answer is applied.
        QList<std::pair<QString, QString>> deletions;
        static const std::array<QByteArrayView, 2> deletionKeys { "entity", "id" };
        readPullArray(reader, parts[11], "suppressions"_L1, deletionKeys,
            [&](std::span<const LecteurJson::Valeur> values, QByteArrayView raw, bool duplicate) {
                QString texts[2];
                if (duplicate) {
                    const QJsonObject o = decodeObject(raw.toByteArray(), u"suppressions"_s);
                    texts[0] = o.value("entity"_L1).toString();
                    texts[1] = o.value("id"_L1).toString();
                } else {
                    for (size_t i = 0; i < 2; ++i)
                        if (values[i].type == LecteurJson::Type::Texte)
                            texts[i] = QString::fromUtf8(values[i].texte);
                }
                if (texts[0].isEmpty() || texts[1].isEmpty())
                    throw LocalDbError(u"Réponse de synchronisation invalide\u202F: suppression sans entité ou "
                                       u"identifiant."_s);
                deletions.append({ texts[0], texts[1] });
            });
        // Comes after the upserts, so a record that the same answer both sends and deletes ends up
        // deleted, unless a pending change holds it back.
        applyDeletions(deletions);
        if (!cursor)
            throw LocalDbError(u"Réponse de synchronisation invalide\u202F: curseur manquant."_s);
        // Last write of the batch: when something before it fails, the rows already written are
        // kept but sync_cursor stays at its former value, so the stored cursor never runs ahead of
        // the data.
        setMeta(u"sync_cursor"_s, *cursor);
    } catch (...) {
        batch.keepWrittenRows();
        throw;
    }
    velaro::pointDeCrash("sync.pull");
    batch.commit();
}

// A record deleted on the server waits while a pending outbox mutation names it (as its client
// entity id, or as "id" or "client_inscription_id" of its payload): that change is pushed first and
// answered by the server. The deletion is kept in suppressions_differees and applied by the first
// pull after no pending mutation names the record any more (the server sends it only once).
void LocalDb::applyDeletions(const QList<std::pair<QString, QString>> &received)
{
    // Deletions postponed by earlier pulls come first, then the new ones. An entry found in both
    // is harmless, since the statements below have no effect the second time. Postponed ones are
    // tried again even when the answer brings none.
    QList<std::pair<QString, QString>> deletions;
    {
        Statement s(m_db, "SELECT entite, entite_id FROM suppressions_differees");
        while (s.step())
            deletions.append({ s.columnText(0), s.columnText(1) });
    }
    deletions += received;
    if (deletions.isEmpty())
        return;

    // Only ids are gathered, not their tables, so a pending change that names an id holds back a
    // deletion of that id in whichever table it was asked for.
    QSet<QString> named;
    {
        Statement s(m_db,
            "SELECT client_entity_id, json_extract(payload, '$.id'), "
            "json_extract(payload, '$.client_inscription_id') FROM outbox WHERE status = 'pending'");
        while (s.step()) {
            for (int c = 0; c < 3; ++c)
                if (!s.isNull(c))
                    named.insert(s.columnText(c));
        }
    }
    Statement defer(m_db, "INSERT OR IGNORE INTO suppressions_differees (entite, entite_id) VALUES (?, ?)");
    Statement done(m_db, "DELETE FROM suppressions_differees WHERE entite = ? AND entite_id = ?");
    for (const auto &[table, id] : deletions) {
        // A name outside the payload tables is skipped, neither applied nor postponed. This also
        // guards deleteRow, which would raise an error and end the pull.
        if (!isPayloadTable(table)) {
            qCDebug(lcDb) << "deletion of an unknown entity ignored:" << table;
            continue;
        }
        const bool waits = named.contains(id);
        if (!waits)
            deleteRow(table, id);
        // Suppose "e1" is deleted on the server while a pending change names it: it is written to
        // suppressions_differees and the row stays. At a later pull, with that change no longer
        // pending, the row is deleted and its postponed entry removed. For a deletion that never
        // waited, the second statement matches nothing.
        Statement &s = waits ? defer : done;
        s.reset();
        s.bindText(1, table.toUtf8());
        s.bindText(2, id.toUtf8());
        s.exec();
    }
}
