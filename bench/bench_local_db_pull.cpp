// Stores a 100 000-row pull answer (its bytes, as received) through
// LocalDb::applyPull into a fresh file and compares it with a hand-written
// sqlite3 upsert of the same rows in one transaction, the rows encoded ahead of
// the clock (the floor). Also times the outbox reads on 10 000 pending rows.
#include "core/offline/lecteur_json.h"
#include "core/offline/local_db.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds one synthetic answer in memory, then in each of three runs stores it with raw upserts
// that encode as they go, with raw upserts of ready bytes, and with LocalDb. Each store gets a
// file of its own, and LocalDb creates the raw ones too before SQLite opens them directly. The
// JSON reader is then timed alone. Finally raw SQL fills an outbox that LocalDb reads back thirty
// times. Samples are reduced to medians, and the last line printed is LocalDb's time over the
// pre-encoded one.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Steps of seven seconds from 08:00 UTC on 1 January 2026: stamp(0) gives 08:00:00 and stamp(10)
// gives 08:01:10. A larger index is always later, so records that use stamp(i) for created_at and
// stamp(i + 1) to stamp(i + 5) for updated_at are updated 7 to 35 seconds after creation.
QString stamp(int i)
{
    return QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 7).toString(Qt::ISODate);
}

// The byte count sums the records alone, each as compact JSON; the envelope with its keys and
// cursor is left out.
struct Pull {
    QJsonObject response;
    int rows = 0;
    qint64 bytes = 0;
};

// Records shaped like the server's, 300–600 bytes of JSON each.
Pull makePull()
{
    // These add up to 100 000 rows. Tables are built parents first, because each later loop picks
    // its references from the id lists filled by the earlier ones.
    const int eleves = 20000, inscriptions = 20000, echeances = 15000, paiements = 20000, imputations = 25000;
    QStringList classeIds, eleveIds, inscriptionIds, paiementIds, echeanceIds;
    // Classes exist only as ids to refer to; the answer carries no class rows.
    for (int i = 0; i < 40; ++i)
        classeIds << uuid();
    QJsonArray aEleves, aInscriptions, aEcheances, aPaiements, aImputations;
    for (int i = 0; i < eleves; ++i) {
        eleveIds << uuid();
        aEleves.append(QJsonObject {
            { "id"_L1, eleveIds.last() },
            { "etablissement_id"_L1, u"5d1e2f4a-0c3b-4b7e-9a1d-7f2e3c4b5a69"_s },
            { "matricule"_L1, u"MAT-2026-%1"_s.arg(i, 6, 10, QChar(u'0')) },
            { "nom"_L1, u"Ouédraogo"_s },
            { "prenom"_L1, u"Aïssatou Mariam"_s },
            { "sexe"_L1, i % 2 ? u"F"_s : u"M"_s },
            { "date_naissance"_L1, u"2014-03-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')) },
            { "parent_nom"_L1, u"Moussa Ouédraogo"_s },
            { "parent_telephone"_L1, u"+226 70 %1"_s.arg(100000 + i) },
            { "parent_lien"_L1, u"PERE"_s },
            { "statut"_L1, u"ACTIF"_s },
            { "created_at"_L1, stamp(i) },
            { "updated_at"_L1, stamp(i + 1) },
        });
    }
    // There are as many enrolments as students, so each student gets exactly one, and the 40
    // classes get 500 each. Paid and outstanding amounts always add up to the total due: for i = 7
    // they are 67000 and 118000, together 185000.
    for (int i = 0; i < inscriptions; ++i) {
        inscriptionIds << uuid();
        aInscriptions.append(QJsonObject {
            { "id"_L1, inscriptionIds.last() },
            { "eleve_id"_L1, eleveIds.at(i % eleves) },
            { "classe_id"_L1, classeIds.at(i % classeIds.size()) },
            { "annee_id"_L1, u"8a7b6c5d-4e3f-4a1b-8c9d-0e1f2a3b4c5d"_s },
            { "statut"_L1, u"ACTIVE"_s },
            { "date_inscription"_L1, u"2026-09-15"_s },
            { "total_du"_L1, 185000 },
            { "total_paye"_L1, 60000 + (i % 50) * 1000 },
            { "solde"_L1, 125000 - (i % 50) * 1000 },
            { "created_at"_L1, stamp(i) },
            { "updated_at"_L1, stamp(i + 2) },
        });
    }
    // With 15 000 rows over 40 classes, each class has 375 due dates. Label and order share the
    // same i % 9, so they agree: i = 13 gives instalment 5, order 5 and month 02.
    for (int i = 0; i < echeances; ++i) {
        echeanceIds << uuid();
        aEcheances.append(QJsonObject {
            { "id"_L1, echeanceIds.last() },
            { "classe_id"_L1, classeIds.at(i % classeIds.size()) },
            { "ligne_facturation_id"_L1, u"3c2b1a09-8f7e-4d6c-9b5a-493827161504"_s },
            { "type_frais"_L1, u"SCOLARITE"_s },
            { "libelle"_L1, u"Scolarité — tranche %1"_s.arg(1 + i % 9) },
            { "montant"_L1, 25000 },
            { "date_echeance"_L1, u"2026-%1-05"_s.arg(1 + i % 12, 2, 10, QChar(u'0')) },
            { "ordre"_L1, 1 + i % 9 },
            { "created_at"_L1, stamp(i) },
            { "updated_at"_L1, stamp(i + 3) },
        });
    }
    // Payment i takes enrolment i and student i, the same pair the enrolment loop joined, so both
    // references agree. Every third payment, starting with i = 0, is mobile money with an external
    // reference; the others carry an explicit JSON null there.
    for (int i = 0; i < paiements; ++i) {
        paiementIds << uuid();
        aPaiements.append(QJsonObject {
            { "id"_L1, paiementIds.last() },
            { "inscription_id"_L1, inscriptionIds.at(i % inscriptions) },
            { "eleve_id"_L1, eleveIds.at(i % eleves) },
            { "montant"_L1, 15000 + (i % 20) * 500 },
            { "mode"_L1, i % 3 ? u"ESPECES"_s : u"MOBILE_MONEY"_s },
            { "reference_externe"_L1,
                i % 3 ? QJsonValue(QJsonValue::Null) : QJsonValue(u"OM-%1"_s.arg(880000 + i)) },
            { "numero_recu"_L1, u"REC-2026-%1"_s.arg(i, 6, 10, QChar(u'0')) },
            { "statut"_L1, u"VALIDE"_s },
            { "encaisse_par"_L1, u"Secrétariat"_s },
            { "date_paiement"_L1, stamp(i) },
            { "created_at"_L1, stamp(i) },
            { "updated_at"_L1, stamp(i + 4) },
        });
    }
    // There are 5000 more allocations than payments, so the first 5000 payments get two each. For
    // i = 20000 the payment index wraps to 0 and the due date index to 5000, while the enrolment
    // index also wraps to 0 and still matches the payment's own enrolment.
    for (int i = 0; i < imputations; ++i) {
        aImputations.append(QJsonObject {
            { "id"_L1, uuid() },
            { "paiement_id"_L1, paiementIds.at(i % paiements) },
            { "echeance_id"_L1, echeanceIds.at(i % echeances) },
            { "inscription_id"_L1, inscriptionIds.at(i % inscriptions) },
            { "montant"_L1, 12500 },
            { "type_frais"_L1, u"SCOLARITE"_s },
            { "libelle"_L1, u"Scolarité — tranche %1"_s.arg(1 + i % 9) },
            { "created_at"_L1, stamp(i) },
            { "updated_at"_L1, stamp(i + 5) },
        });
    }
    Pull pull;
    pull.response = QJsonObject { { "eleves"_L1, aEleves }, { "inscriptions"_L1, aInscriptions },
        { "echeances"_L1, aEcheances }, { "paiements"_L1, aPaiements }, { "imputations"_L1, aImputations },
        { "cursor"_L1, u"c-100000"_s } };
    pull.rows = eleves + inscriptions + echeances + paiements + imputations;
    // The cursor is a string, so toArray gives an empty array for it and it adds nothing to the
    // sum.
    for (const QString &key : pull.response.keys()) {
        for (const QJsonValue &v : pull.response.value(key).toArray())
            pull.bytes += QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).size();
    }
    return pull;
}

// Takes three codes as success because it wraps both calls that return SQLITE_OK and sqlite3_step,
// which returns SQLITE_DONE after an upsert. Anything else ends the process, so no timing is
// printed from a failed write.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Binds NULL for whatever is not a string, a missing key included. Parameter indexes start at 1.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the UTF-8 buffer dies at
// the end of the block, before the statement is stepped.
void bindText(sqlite3_stmt *s, int i, const QJsonValue &v)
{
    if (v.isString()) {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(s, i);
    }
}

// The floor: one prepared upsert per table, one transaction, the same rows
// encoded the same way.
double rawUpsert(const QString &path, const Pull &pull, bool preEncoded)
{
    // The name is both the table and its key in the answer. The keys are the columns bound between
    // id and payload, so their order must match the column list in the SQL: for inscriptions, id
    // is 1, eleve_id 2, classe_id 3, payload 4 and updated_at 5. A new key needs its placeholder
    // there too.
    struct Table {
        const char *name;
        const char *sql;
        QStringList keys;
    };
    const std::vector<Table> tables {
        { "eleves",
            "INSERT INTO eleves (id, payload, updated_at) VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
            "payload = excluded.payload, updated_at = excluded.updated_at",
            {} },
        { "inscriptions",
            "INSERT INTO inscriptions (id, eleve_id, classe_id, payload, updated_at) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET eleve_id = excluded.eleve_id, classe_id = excluded.classe_id, "
            "payload = excluded.payload, updated_at = excluded.updated_at",
            { u"eleve_id"_s, u"classe_id"_s } },
        { "echeances",
            "INSERT INTO echeances (id, classe_id, payload, updated_at) VALUES (?, ?, ?, ?) ON CONFLICT(id) "
            "DO UPDATE SET classe_id = excluded.classe_id, payload = excluded.payload, updated_at = "
            "excluded.updated_at",
            { u"classe_id"_s } },
        { "paiements",
            "INSERT INTO paiements (id, inscription_id, payload, updated_at, provisoire) VALUES (?, ?, ?, ?, "
            "0) ON CONFLICT(id) DO UPDATE SET inscription_id = excluded.inscription_id, payload = "
            "excluded.payload, updated_at = excluded.updated_at, provisoire = excluded.provisoire",
            { u"inscription_id"_s } },
        { "imputations",
            "INSERT INTO imputations (id, paiement_id, payload, updated_at) VALUES (?, ?, ?, ?) ON "
            "CONFLICT(id) DO UPDATE SET paiement_id = excluded.paiement_id, payload = excluded.payload, "
            "updated_at = excluded.updated_at",
            { u"paiement_id"_s } },
    };
    // Encoding ahead of the clock, for the variant that leaves it out.
    std::vector<std::vector<QByteArray>> encoded(tables.size());
    if (preEncoded) {
        for (size_t t = 0; t < tables.size(); ++t)
            for (const QJsonValue &v : pull.response.value(QString::fromLatin1(tables[t].name)).toArray())
                encoded[t].push_back(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    // Opening the file stays outside the clock, as it does for LocalDb in main.
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    QElapsedTimer timer;
    timer.start();
    // Without an explicit transaction every upsert would commit by itself, and the floor would
    // measure commits rather than row writes.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (size_t t = 0; t < tables.size(); ++t) {
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(db, tables[t].sql, -1, &s, nullptr), db);
        const QJsonArray rows = pull.response.value(QString::fromLatin1(tables[t].name)).toArray();
        // Walks in step with the rows; encoded[t] was filled from the same array in the same
        // order, so the index finds the payload of the current row.
        int index = 0;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            int n = 1;
            bindText(s, n++, row.value("id"_L1));
            for (const QString &key : tables[t].keys)
                bindText(s, n++, row.value(key));
            const QByteArray payload
                = preEncoded ? encoded[t][size_t(index)] : QJsonDocument(row).toJson(QJsonDocument::Compact);
            sqlite3_bind_text(s, n++, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
            bindText(s, n++, row.value("updated_at"_L1));
            check(sqlite3_step(s), db);
            // A stepped statement must be reset before it can be bound again. Old bindings survive
            // the reset, but every parameter is bound anew for each row, so no value leaks into
            // the next one.
            sqlite3_reset(s);
            ++index;
        }
        sqlite3_finalize(s);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Read after COMMIT, so that the cost of committing counts in the floor.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// The raw upserts expect the tables to exist, so LocalDb opens the file first and closes it before
// its path is handed out. The id must be new for each call: on a file already filled, the upserts
// would take the update branch and measure something else.
QString freshFile(const QString &dir, const QString &id)
{
    // The creation script, through the store itself.
    static const SystemClock clock;
    auto db = LocalDb::openFile(dir, id, clock);
    const QString path = db->filePath();
    db->close();
    return path;
}

// Works on its own copy, so the caller's samples keep their order. An even count gives the upper
// of the two middle values: 30 samples give index 15, the sixteenth smallest. The list must not be
// empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const SystemClock clock;
    const Pull pull = makePull();
    std::printf("pull: %d rows, %.1f MB of JSON, %.0f bytes per row on average\n", pull.rows,
        double(pull.bytes) / 1e6, double(pull.bytes) / pull.rows);

    // Serialised once ahead of every clock, so applyPull is timed from received bytes and pays for
    // its own parsing.
    const QByteArray answer = QJsonDocument(pull.response).toJson(QJsonDocument::Compact);
    std::vector<double> ours, floor, floorPre;
    for (int run = 0; run < 3; ++run) {
        const QString tag = QString::number(run);
        floor.push_back(rawUpsert(freshFile(dir.path(), u"raw"_s + tag), pull, false));
        floorPre.push_back(rawUpsert(freshFile(dir.path(), u"pre"_s + tag), pull, true));
        // Opened before the timer starts, so creating the file and its tables is not counted.
        auto db = LocalDb::openFile(dir.path(), u"store"_s + tag, clock);
        QElapsedTimer timer;
        timer.start();
        db->applyPull(answer);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The reading alone, as applyPull reads (no storage): the part of its time that is not SQLite's.
    std::vector<double> reading;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        LecteurJson reader;
        const QByteArrayView tables[] { "eleves", "inscriptions", "echeances", "paiements", "imputations" };
        std::array<LecteurJson::Valeur, 5> top;
        std::array<QByteArrayView, 5> parts;
        qint64 bytes = 0;
        // Must come before the loop, which reads the parts it fills. They are views that own no
        // bytes, so the answer has to stay alive and unchanged while they are read.
        reader.decouper(answer, tables, top, parts);
        const QByteArrayView keys[] { "id", "updated_at", "eleve_id" };
        for (QByteArrayView part : parts)
            reader.lireTableau(part, keys,
                [&](std::span<const LecteurJson::Valeur>, QByteArrayView raw, bool) { bytes += raw.size(); });
        reading.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A reading that handed over no row bytes would give a meaningless time, so the program
        // fails instead of printing it.
        if (bytes == 0)
            std::exit(1);
    }
    const double oursMs = median(ours), floorMs = median(floor), floorPreMs = median(floorPre);
    std::printf("reading alone (no storage)  %8.1f ms  (for information)\n", median(reading));
    // Rows per millisecond times 1000 gives rows per second: 100 000 rows in 500 ms print as
    // 200000.
    std::printf("LocalDb::applyPull        %8.1f ms  %9.0f rows/s\n", oursMs, pull.rows / oursMs * 1000);
    std::printf("raw sqlite3, pre-encoded (floor) %8.1f ms  %9.0f rows/s\n", floorPreMs,
        pull.rows / floorPreMs * 1000);
    std::printf("raw sqlite3, encoding in the loop %7.1f ms  %9.0f rows/s  (for information)\n", floorMs,
        pull.rows / floorMs * 1000);

    // Outbox reads on 10 000 pending rows (plus done ones, as after weeks of use).
    auto db = LocalDb::openFile(dir.path(), u"outbox"_s, clock);
    {
        // A second connection writes the rows straight into the file that the store has open. It
        // commits and closes before the timed reads, so that they see all the rows.
        sqlite3 *raw = nullptr;
        check(sqlite3_open(db->filePath().toUtf8().constData(), &raw), raw);
        check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(raw,
                  "INSERT INTO outbox (id, client_mutation_id, entity, op, client_entity_id, payload, "
                  "status, created_at) VALUES (?, ?, 'paiement', 'create', ?, ?, ?, ?)",
                  -1, &s, nullptr),
            raw);
        const QByteArray payload = QJsonDocument(
            QJsonObject { { "inscription_id"_L1, uuid() }, { "montant"_L1, 15000 },
                { "mode"_L1, u"ESPECES"_s }, { "reference_externe"_L1, QJsonValue(QJsonValue::Null) },
                { "montant_remis"_L1,
                    20000 } }).toJson(QJsonDocument::Compact);
        // Odd indexes are pending and even ones done, which gives 10 000 of each, interleaved by
        // creation time, so the reads have to pick their rows from among finished ones.
        for (int i = 0; i < 20000; ++i) {
            const QByteArray id = uuid().toUtf8(), cm = uuid().toUtf8(), ce = uuid().toUtf8();
            const QByteArray created = stamp(i).toUtf8();
            // A length of -1 reads up to the terminating zero, which QByteArray provides.
            sqlite3_bind_text(s, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, cm.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, ce.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
            // Both texts are literals that live as long as the program, so SQLite needs no copy.
            sqlite3_bind_text(s, 5, i % 2 ? "pending" : "done", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 6, created.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(s), raw);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
        sqlite3_close(raw);
    }
    std::vector<double> count, pending;
    int pendingCount = 0;
    qsizetype batch = 0;
    // Each call is timed alone rather than as a total, because the maximum is printed too: one
    // slow call can cost a frame even when the median is low.
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        pendingCount = db->countPendingOutbox();
        count.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        batch = db->pendingOutbox().size();
        pending.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("countPendingOutbox (%d pending of 20000): median %.3f ms, max %.3f ms\n", pendingCount,
        median(count), *std::max_element(count.begin(), count.end()));
    std::printf("pendingOutbox (%lld rows): median %.3f ms, max %.3f ms (frame budget 16 ms)\n",
        static_cast<long long>(batch), median(pending), *std::max_element(pending.begin(), pending.end()));

    // Divides by the pre-encoded floor, so the JSON work inside applyPull counts against it: 600
    // ms over 400 ms prints 1.50.
    std::printf("ratio %.2f\n", oursMs / floorPreMs);
    return 0;
}
