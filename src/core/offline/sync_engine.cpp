/*
 * Synchronises the open store with the server in two steps: queued mutations are pushed first,
 * then the server's changes are pulled from the stored cursor. Each run works on one store pointer
 * taken at its start, and publishes its progress as snapshots to listeners and through
 * snapshotChanged. A failure in either step ends the run with an error snapshot, leaving
 * unanswered rows pending for a later run. Since the engine may be destroyed during a network
 * wait, each coroutine that goes on to use it checks a QPointer after the wait.
 */
#include "core/offline/sync_engine.h"

#include "common/point_de_crash.h"
#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"

#include <QJsonArray>
#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A server answer of the wrong shape.
class SyncResponseError : public std::runtime_error {
public:
    explicit SyncResponseError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// Bodies are built outside the coroutines: GCC 12 rejects initializer lists inside them.
QJsonObject pushBody(const QString &deviceId, const QList<QJsonObject> &rows)
{
    QJsonArray mutations;
    for (const QJsonObject &row : rows) {
        // An id that is missing or not text is sent as an explicit JSON null, so each mutation
        // carries the same five keys.
        const QJsonValue clientEntityId = row.value("client_entity_id"_L1);
        mutations.append(QJsonObject {
            { u"client_mutation_id"_s, row.value("client_mutation_id"_L1) },
            { u"entity"_s, row.value("entity"_L1) },
            { u"op"_s, row.value("op"_L1) },
            { u"client_entity_id"_s, clientEntityId.isString() ? clientEntityId : QJsonValue() },
            { u"payload"_s, row.value("payload"_L1) },
        });
    }
    return QJsonObject { { u"device_id"_s, deviceId }, { u"mutations"_s, mutations } };
}

QueryParams pullQuery(const QString &deviceId, const QString &since)
{
    return QueryParams { { u"device_id"_s, deviceId }, { u"since"_s, since } };
}

RequestOptions pullOptions()
{
    RequestOptions options;
    // Asks for the body undecoded, because applyPull takes the received bytes and stores each
    // record as its own slice of them.
    options.asBytes = true;
    return options;
}

QJsonObject resolutionBody(const QString &resolution)
{
    return QJsonObject { { u"resolution"_s, resolution } };
}

QString texteErreur(std::exception_ptr erreur)
{
    // Rethrowing is the only way to reach the text of an exception_ptr; a thrown object outside
    // std::exception gets a fixed text.
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"erreur inconnue"_s;
    }
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    // Null, a missing key and a non-text value all give nullopt, while an empty string is kept as
    // a value.
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace

SyncEngine::SyncEngine(ApiClient &client, OfflineFacade &offline, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_offline(offline)
    , m_clock(clock)
{ }

SyncEngine::~SyncEngine() = default;

QCoro::Task<void> SyncEngine::ensureOpen(QString etablissementId)
{
    // Cheap to repeat: the facade returns the store at once when this establishment's file is
    // already open.
    co_await m_offline.open(etablissementId);
}

QCoro::Task<void> SyncEngine::syncNow(bool online)
{
    // Held for the whole run: switching establishment meanwhile closes it, and the next call on it
    // fails the run instead of writing into the other file.
    const std::shared_ptr<LocalDb> db = m_offline.db();
    // With no establishment open there is nothing to count, so no snapshot is sent and the
    // previous one stands.
    if (!db)
        co_return;
    QPointer<SyncEngine> self(this);

    if (!online) {
        // Offline runs send nothing, but still refresh both counts from the store.
        _emit(m_snapshot.copyWith(
            SyncStatus::offline, db->countPendingOutbox(), int(db->openConflicts().size())));
        co_return;
    }

    _emit(m_snapshot.copyWith(SyncStatus::syncing));
    std::exception_ptr erreur;
    try {
        // The push comes first, so that the pull asks the server once it has received the local
        // mutations. If the push throws, the pull is skipped and the cursor does not move.
        co_await _push(db);
        if (!self)
            co_return;
        co_await _pull(db);
        if (!self)
            co_return;
        const int conflicts = int(db->openConflicts().size());
        const int pending = db->countPendingOutbox();
        // Open conflicts take precedence over idle: 2 conflicts with 0 pending rows give the
        // conflicts status, and 0 conflicts with 3 pending rows give idle with a pending count of
        // 3.
        _emit(SyncSnapshot(
            conflicts > 0 ? SyncStatus::conflicts : SyncStatus::idle, m_clock.now(), pending, conflicts));
        co_return;
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!self)
        co_return;

    const QString texte = texteErreur(erreur);
    // Exceptions carry no stack trace with this toolchain.
    velaro::journal(u"[VELARO] sync error: "_s + texte + u"\n(pile d’appels indisponible)"_s);
    std::optional<int> pending;
    std::optional<int> conflicts;
    try {
        pending = db->countPendingOutbox();
        conflicts = int(db->openConflicts().size());
    } catch (...) {
        // A closed or broken file: the counts stay as they were.
    }
    _emit(m_snapshot.copyWith(SyncStatus::error, pending, conflicts, texte));
}

QCoro::Task<void> SyncEngine::_push(std::shared_ptr<LocalDb> db)
{
    // The batch is fixed here. Mutations queued while the request is under way are not in it and
    // wait for the next run.
    const QList<QJsonObject> rows = db->pendingOutbox();
    if (rows.isEmpty())
        co_return;
    QPointer<SyncEngine> self(this);
    const QString deviceId = co_await db->deviceId();
    if (!self)
        co_return;

    const ApiResponse response = co_await m_client.post(u"/sync/push"_s, pushBody(deviceId, rows));
    velaro::pointDeCrash("sync.push.reponse");
    // An engine gone meanwhile stores nothing: the rows stay pending and the next run pushes them
    // again, which the server answers as duplicates.
    if (!self)
        co_return;

    // A body that is not an object is treated like one without results, so both end in the same
    // error below.
    const QJsonValue results
        = response.body.isObject() ? response.body.object().value("results"_L1) : QJsonValue();
    if (!results.isArray())
        throw SyncResponseError(u"Réponse de synchronisation invalide\u202F: «\u202Fresults\u202F» manquant."_s);
    const QJsonArray list = results.toArray();
    // Results are matched to rows by position, not by id: results[0] answers rows[0]. With 3 rows
    // sent and 2 results, the third row is left untouched. The order of rows must therefore stay
    // the one used to build the request.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Checked inside the loop, so the results before the surplus one have already been
        // recorded when this throws: 3 rows and 4 results mark three rows, then fail.
        if (i >= rows.size())
            throw SyncResponseError(
                u"Réponse de synchronisation invalide\u202F: plus de résultats que de mutations envoyées."_s);
        const QJsonObject &row = rows[i];
        const QJsonObject result = list[i].toObject();
        const QJsonValue status = result.value("status"_L1);
        if (!list[i].isObject() || !status.isString())
            throw SyncResponseError(u"Réponse de synchronisation invalide\u202F: résultat sans statut."_s);
        const QString outboxId = row.value("id"_L1).toString();
        const QString text = status.toString();
        // A duplicate means the server already had this mutation, for instance after an answer
        // that was lost, so it is settled just like a fresh success.
        if (text == "applied"_L1 || text == "duplicate"_L1) {
            const QJsonValue remap = result.value("remap"_L1);
            // Tested before the row is marked, so a malformed remap leaves it pending. Only the
            // shape matters here; the records to store come from the "result" key.
            if (!remap.isUndefined() && !remap.isNull() && !remap.isObject())
                throw SyncResponseError(
                    u"Réponse de synchronisation invalide\u202F: «\u202Fremap\u202F» n’est pas un objet."_s);
            db->markOutbox(outboxId, u"done"_s, std::nullopt);
            _applyRemap(*db, row, result);
        } else if (text == "conflict"_L1) {
            db->markOutbox(outboxId, u"conflict"_s, optionalText(result.value("error"_L1)));
        } else {
            // Any other status keeps the row in the queue with its error text and one more attempt
            // counted, so a later run sends it again.
            db->markOutbox(outboxId, u"pending"_s, optionalText(result.value("error"_L1)));
        }
    }
    // Rows without a result stay pending, attempts unchanged.
}

// Stores the server's records for one accepted mutation without waiting for the pull. The entity
// and op come from the row that was sent, the records from the answer. Entities outside the four
// handled here, and answers whose "result" is not an object, change nothing. A payment, student or
// enrolment that is not an object is skipped, whereas a class or instalment list of the wrong type
// throws unless it is null or missing.
void SyncEngine::_applyRemap(LocalDb &db, const QJsonObject &row, const QJsonObject &result)
{
    const QJsonValue r = result.value("result"_L1);
    if (!r.isObject())
        return;
    const QJsonObject records = r.toObject();
    const QString entity = row.value("entity"_L1).toString();
    const QString op = row.value("op"_L1).toString();
    const std::optional<QString> clientId = optionalText(row.value("client_entity_id"_L1));

    // A record created here and answered under another id: the provisional row would otherwise
    // show the same record twice, so it goes once the server's record is stored.
    auto retirerProvisoire
        = [&db](const QString &table, const std::optional<QString> &provisoire, const QJsonObject &serveur) {
              // The comparison protects the record just stored. If the server kept the local id,
              // the upsert has replaced the provisional row and a deletion would remove the real
              // one. If "a1" came back as "b7", then "b7" is stored and "a1" is deleted.
              const QJsonValue id = serveur.value("id"_L1);
              if (provisoire && !provisoire->isEmpty() && id.isString() && id.toString() != *provisoire)
                  db.deleteRow(table, *provisoire);
          };

    if (entity == "paiement"_L1 && op == "create"_L1) {
        const QJsonValue paiement = records.value("paiement"_L1);
        if (paiement.isObject()) {
            db.upsertRows(u"paiements"_s, { paiement.toObject() });
            retirerProvisoire(u"paiements"_s, clientId, paiement.toObject());
        }
    } else if (entity == "eleve"_L1 && op == "create"_L1) {
        const QJsonValue eleve = records.value("eleve"_L1);
        if (eleve.isObject()) {
            db.upsertRows(u"eleves"_s, { eleve.toObject() });
            retirerProvisoire(u"eleves"_s, clientId, eleve.toObject());
        }
        const QJsonValue inscription = records.value("inscription"_L1);
        if (inscription.isObject()) {
            db.upsertRows(u"inscriptions"_s, { inscription.toObject() });
            // For a student mutation client_entity_id names the student, so the enrolment's own
            // provisional id has to be read from the payload that was sent.
            const QJsonObject payload = row.value("payload"_L1).toObject();
            retirerProvisoire(u"inscriptions"_s, optionalText(payload.value("client_inscription_id"_L1)),
                inscription.toObject());
        }
    } else if (entity == "classe"_L1) {
        const QJsonValue classe = records.value("classe"_L1);
        if (!classe.isNull() && !classe.isUndefined()) {
            if (!classe.isObject())
                throw SyncResponseError(
                    u"Réponse de synchronisation invalide\u202F: «\u202Fclasse\u202F» n’est pas un objet."_s);
            db.upsertRows(u"classes"_s, { classe.toObject() });
            // Only a creation can have left a provisional row; after other operations the upsert
            // is enough.
            if (op == "create"_L1)
                retirerProvisoire(u"classes"_s, clientId, classe.toObject());
        }
    } else if (entity == "echeances"_L1) {
        const QJsonValue echeances = records.value("echeances"_L1);
        if (!echeances.isNull() && !echeances.isUndefined()) {
            if (!echeances.isArray())
                throw SyncResponseError(
                    u"Réponse de synchronisation invalide\u202F: «\u202Fecheances\u202F» n’est pas une liste."_s);
            // The list is converted in full before the write, so one bad element throws before any
            // row of it is stored. No provisional row is removed for this entity.
            db.upsertRows(u"echeances"_s, _list(echeances));
        }
    }
}

QCoro::Task<void> SyncEngine::_pull(std::shared_ptr<LocalDb> db)
{
    QPointer<SyncEngine> self(this);
    const QString deviceId = co_await db->deviceId();
    if (!self)
        co_return;
    // A store that has never completed a pull has no cursor and asks from "0".
    const QString since = db->getMeta(u"sync_cursor"_s).value_or(u"0"_s);
    // The answer's bytes go to the store as they are: each record is kept as the server wrote it.
    const ApiResponse response
        = co_await m_client.get(u"/sync/pull"_s, pullQuery(deviceId, since), pullOptions());
    // An engine gone meanwhile stores nothing: the cursor stays and the next pull asks again.
    if (!self)
        co_return;
    // The ten arrays in their order, the conflicts, the deletions, then the cursor, which moves only
    // when everything before it was stored.
    db->applyPull(response.body.bytes());
}

QCoro::Task<void> SyncEngine::resolveConflict(QString conflictId, QString resolution)
{
    QPointer<SyncEngine> self(this);
    // The server decides first: if the request throws, the conflict stays open locally and can be
    // resolved again. The id is percent-encoded so that a "/" inside it cannot split the path into
    // further segments.
    co_await m_client.post(
        u"/sync/conflicts/"_s + QString::fromLatin1(QUrl::toPercentEncoding(conflictId)) + u"/resolve"_s,
        resolutionBody(resolution));
    // The facade may be gone with the engine; the next pull brings the server's decision.
    if (!self)
        co_return;
    // Uses whichever store is open after the wait, and does nothing when there is none. Only
    // "discard_local" also removes the provisional rows; any other resolution just marks the
    // conflict resolved.
    if (const std::shared_ptr<LocalDb> db = m_offline.db())
        db->resolveConflictLocal(conflictId, resolution == "discard_local"_L1);
}

int SyncEngine::addListener(Listener listener)
{
    // Keys only go up and are not reused after a removal, so an old key cannot remove a newer
    // listener.
    const int key = m_nextKey++;
    m_listeners.append({ key, std::move(listener) });
    return key;
}

void SyncEngine::removeListener(int key)
{
    // An unknown key, or one already removed, matches no entry and has no effect.
    m_listeners.removeIf([key](const auto &entry) { return entry.first == key; });
}

void SyncEngine::_emit(SyncSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    // Iterating over a copy lets a listener add or remove listeners during its call. One removed
    // in this round may still be called once more, and one added waits for the next snapshot. The
    // member is updated first, so code reading the engine's snapshot from a callback sees the new
    // state.
    const auto listeners = m_listeners;
    for (const auto &entry : listeners)
        entry.second(m_snapshot);
    emit snapshotChanged();
}

QList<QJsonObject> SyncEngine::_list(const QJsonValue &value)
{
    QList<QJsonObject> list;
    // Anything but an array counts as an empty list, so a caller that must reject a wrong type has
    // to test it beforehand, as the instalment branch does.
    if (!value.isArray())
        return list;
    for (const QJsonValue &element : value.toArray()) {
        // One element of the wrong type rejects the whole list; nothing is returned in part.
        if (!element.isObject())
            throw SyncResponseError(
                u"Réponse de synchronisation invalide\u202F: un élément n’est pas un objet."_s);
        list.append(element.toObject());
    }
    return list;
}
