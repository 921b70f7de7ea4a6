/*
 * Turns subscription operations into HTTP calls and their JSON answers into domain objects. Each
 * request is wrapped in a local coroutine, `appel`, which OfflineFirst::serveur() runs. agir()
 * chooses among the three changes from the state it is given, while lister() reads the list.
 * Nothing is cached here, so a caller must list again to see the effect of a change.
 */
#include "features/souscriptions/data/souscriptions_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// The id goes through cheminSegment() because it becomes a single segment of the path.
QString cheminInscription(const QString &inscriptionId)
{
    return u"/inscriptions/"_s + cheminSegment(inscriptionId) + u"/souscriptions"_s;
}

SouscriptionFrais lireSouscription(const ApiResponse &reponse)
{
    return SouscriptionFrais::fromJson(JsonReader::asObject(reponse.body.json(), u"Souscription"_s));
}

} // namespace

SouscriptionsRepository::SouscriptionsRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QList<SouscriptionEtat>> SouscriptionsRepository::lister(QString inscriptionId)
{
    // `appel` captures by reference. That holds because the parameters are taken by value into
    // this coroutine's frame and the frame stays alive until the co_await below has finished;
    // returning the inner task without awaiting it would leave dangling references.
    const auto appel = [&]() -> QCoro::Task<QList<SouscriptionEtat>> {
        const ApiResponse reponse = co_await m_api.get(cheminInscription(inscriptionId));
        co_return JsonReader::readList(JsonReader::asArray(reponse.body.json(), u"Souscriptions"_s),
            &SouscriptionEtat::fromJson, u"Souscription"_s);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<SouscriptionFrais> SouscriptionsRepository::souscrire(QString inscriptionId, QString ligneId)
{
    const QJsonObject body { { u"ligne_facturation_id"_s, ligneId } };
    const auto appel = [&]() -> QCoro::Task<SouscriptionFrais> {
        co_return lireSouscription(co_await m_api.post(cheminInscription(inscriptionId), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<SouscriptionFrais> SouscriptionsRepository::resilier(QString id)
{
    // The empty object is what sets this request apart from reactiver(), which uses the same path
    // and method.
    const QJsonObject body;
    const auto appel = [&]() -> QCoro::Task<SouscriptionFrais> {
        co_return lireSouscription(co_await m_api.patch(u"/souscriptions/"_s + cheminSegment(id), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<SouscriptionFrais> SouscriptionsRepository::reactiver(QString id)
{
    const QJsonObject body { { u"reactiver"_s, true } };
    const auto appel = [&]() -> QCoro::Task<SouscriptionFrais> {
        co_return lireSouscription(co_await m_api.patch(u"/souscriptions/"_s + cheminSegment(id), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<SouscriptionFrais> SouscriptionsRepository::agir(QString inscriptionId, SouscriptionEtat etat)
{
    // Empty for a line never subscribed; that case goes to souscrire(), which uses the enrolment
    // and line ids instead.
    const QString id = etat.souscriptionId().value_or(QString());
    switch (etat.action()) {
    case ActionSouscription::resilier:
        co_return co_await resilier(id);
    case ActionSouscription::souscrire:
        co_return co_await souscrire(std::move(inscriptionId), etat.ligneId());
    // Leaves the switch for the final return, so every path returns a value without a default
    // label that would hide an action added later.
    case ActionSouscription::reactiver:
        break;
    }
    co_return co_await reactiver(id);
}
