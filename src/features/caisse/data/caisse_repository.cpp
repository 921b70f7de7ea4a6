/*
 * Reads the open till period and the closings from the server, and records a new closing there.
 * Each request is wrapped in a small coroutine that calls the API and parses the JSON, then handed
 * to OfflineFirst::serveur. Recording is the only operation with conditions of its own: the device
 * must be online and its outbox must hold no pending payment. Local storage is read just for that
 * count, and no answer is written to it.
 */
#include "features/caisse/data/caisse_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/offline_first.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
QueryParams parametres(const std::optional<QDate> &du, const std::optional<QDate> &au,
    const std::optional<QString> &utilisateurId)
{
    // Only the filters that are set are sent, so calling without any asks for the unfiltered list.
    // Dates travel in ISO form, such as 2026-12-18.
    QueryParams query;
    if (du)
        query.append({ u"du"_s, du->toString(Qt::ISODate) });
    if (au)
        query.append({ u"au"_s, au->toString(Qt::ISODate) });
    if (utilisateurId)
        query.append({ u"utilisateur_id"_s, *utilisateurId });
    return query;
}

// The id and the counted amount are sent in every case, even an amount of 0. The detail and the
// comment are optional, and their keys are left out when there is nothing to say.
QJsonObject corps(const DemandeCloture &d)
{
    QJsonObject body { { u"id"_s, d.id }, { u"especes_comptees"_s, d.especesComptees } };
    if (!d.detailEspeces.isEmpty()) {
        QJsonObject detail;
        for (auto it = d.detailEspeces.cbegin(); it != d.detailEspeces.cend(); ++it) {
            // JSON keys are text, so 3 pieces of 5000 become "5000": 3. Cloture::fromJson reads
            // the same shape back. Denominations counted at 0 are dropped.
            if (it.value() > 0)
                detail.insert(QString::number(it.key()), it.value());
        }
        body.insert(u"detail_especes"_s, detail);
    }
    if (!d.commentaire.trimmed().isEmpty())
        body.insert(u"commentaire"_s, d.commentaire.trimmed());
    return body;
}

QList<Cloture> lireClotures(const QJsonValue &reponse)
{
    // A bare list, or a page with its items.
    const QJsonArray items = reponse.isArray()
        ? reponse.toArray()
        : JsonReader::requireArray(JsonReader::asObject(reponse, u"Clôtures"_s), u"items"_s);
    return JsonReader::readList(items, &Cloture::fromJson, u"Clôture"_s);
}

} // namespace

CaisseRepository::CaisseRepository(ApiClient &api, OfflineFacade &offline)
    : m_api(api)
    , m_offline(offline)
{ }

QCoro::Task<PeriodeOuverte> CaisseRepository::periodeOuverte()
{
    // The lambda captures by reference. This holds because it is awaited below, while the frame of
    // this coroutine is still alive.
    const auto appel = [&]() -> QCoro::Task<PeriodeOuverte> {
        const ApiResponse reponse = co_await m_api.get(u"/caisse/periode-ouverte"_s);
        co_return PeriodeOuverte::fromJson(JsonReader::asObject(reponse.body.json(), u"Période de caisse"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

int CaisseRepository::paiementsEnAttente() const
{
    // The shared pointer keeps the store alive during the count. Without an open store the answer
    // is 0, unlike a store that fails to read, which raises an error.
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        return 0;
    try {
        return db->countPendingOutbox(u"paiement"_s);
    } catch (...) {
        // A store that cannot be read cannot prove it holds nothing: the closing waits.
        throw ApiError::erreurLocale();
    }
}

QString CaisseRepository::messageEnAttente(int nombre)
{
    return nombre == 1 ? u"Synchronisez d’abord\u202F: 1 paiement hors ligne en attente."_s
                       : u"Synchronisez d’abord\u202F: %1 paiements hors ligne en attente."_s.arg(nombre);
}

QCoro::Task<Cloture> CaisseRepository::cloturer(DemandeCloture demande)
{
    // The connection is tested first, so a cashier who is offline with 3 payments waiting is told
    // about the connection, not about the payments.
    if (!co_await m_offline.isOnline())
        throw ApiError::offline(
            u"Hors ligne\u202F: la clôture de caisse demande une connexion au serveur."_s);
    // The count may itself raise a local error, and this also stops the closing before anything is
    // sent.
    if (const int n = paiementsEnAttente(); n > 0)
        throw ApiError::validation(messageEnAttente(n));
    const QJsonObject body = corps(demande);
    const auto appel = [&]() -> QCoro::Task<Cloture> {
        const ApiResponse reponse = co_await m_api.post(u"/caisse/clotures"_s, body);
        co_return Cloture::fromJson(JsonReader::asObject(reponse.body.json(), u"Clôture"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<QList<Cloture>> CaisseRepository::clotures(
    std::optional<QDate> du, std::optional<QDate> au, std::optional<QString> utilisateurId)
{
    // The filters arrive by value and the query lives in this frame, so both stay valid while the
    // request is suspended.
    const QueryParams query = parametres(du, au, utilisateurId);
    const auto appel = [&]() -> QCoro::Task<QList<Cloture>> {
        const ApiResponse reponse = co_await m_api.get(u"/caisse/clotures"_s, query);
        co_return lireClotures(reponse.body.json());
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<Cloture> CaisseRepository::cloture(QString id)
{
    const auto appel = [&]() -> QCoro::Task<Cloture> {
        const ApiResponse reponse = co_await m_api.get(u"/caisse/clotures/"_s + cheminSegment(id));
        co_return Cloture::fromJson(JsonReader::asObject(reponse.body.json(), u"Clôture"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}
