/*
 * Turns each platform operation into one HTTP call and its JSON answer into a domain object. Each
 * public operation builds or delegates to a local coroutine, appel, and hands it to
 * OfflineFirst::serveur. The answer is read inside appel, so serveur covers a reading error as
 * well as a failed request.
 */
#include "features/plateforme/data/plateforme_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

using namespace Qt::StringLiterals;

namespace {

const QString racine = u"/plateforme/etablissements"_s;

// With id 42 and suite "/suspendre" the path is "/plateforme/etablissements/42/suspendre"; suite
// brings its own leading slash.
QString chemin(const QString &id, const QString &suite)
{
    return racine + u"/"_s + cheminSegment(id) + suite;
}

EtablissementPlateforme lireEtablissement(const ApiResponse &reponse)
{
    return EtablissementPlateforme::fromJson(JsonReader::asObject(reponse.body.json(), u"Établissement"_s));
}

} // namespace

PlateformeRepository::PlateformeRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QList<EtablissementPlateforme>> PlateformeRepository::lister()
{
    const auto appel = [&]() -> QCoro::Task<QList<EtablissementPlateforme>> {
        const ApiResponse reponse = co_await m_api.get(racine);
        co_return JsonReader::readList(JsonReader::asArray(reponse.body.json(), u"Établissements"_s),
            &EtablissementPlateforme::fromJson, u"Établissement"_s);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<EtablissementPlateforme> PlateformeRepository::suspendre(QString id)
{
    co_return co_await _action(std::move(id), u"/suspendre"_s);
}

QCoro::Task<EtablissementPlateforme> PlateformeRepository::reactiver(QString id)
{
    co_return co_await _action(std::move(id), u"/reactiver"_s);
}

// Shared by suspendre and reactiver, which differ only in the last part of the path; the POST
// carries no body.
QCoro::Task<EtablissementPlateforme> PlateformeRepository::_action(QString id, QString action)
{
    // appel captures by reference. It works because id and action are taken by value and live in
    // this coroutine's frame, which lasts until the await below ends; reference parameters could
    // dangle after a suspension.
    const auto appel = [&]() -> QCoro::Task<EtablissementPlateforme> {
        const ApiResponse reponse = co_await m_api.post(chemin(id, action));
        co_return lireEtablissement(reponse);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<EtablissementPlateforme> PlateformeRepository::modifierAbonnement(
    QString id, QString plan, QString statut)
{
    const auto appel = [&]() -> QCoro::Task<EtablissementPlateforme> {
        QJsonObject corps;
        corps.insert(u"plan"_s, plan);
        corps.insert(u"statut_abonnement"_s, statut);
        // Both keys are sent each time, even when only one of the two values has changed.
        const ApiResponse reponse = co_await m_api.patch(chemin(id, u"/abonnement"_s), corps);
        co_return lireEtablissement(reponse);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<ProvisionResult> PlateformeRepository::provisionner(
    QJsonObject etablissement, QJsonObject admin, QJsonObject annee)
{
    const auto appel = [&]() -> QCoro::Task<ProvisionResult> {
        QJsonObject corps;
        corps.insert(u"etablissement"_s, etablissement);
        corps.insert(u"admin"_s, admin);
        corps.insert(u"annee"_s, annee);
        // Creation posts to the same path that lister reads; the three objects go in one body, so
        // there is no second call to match up.
        const ApiResponse reponse = co_await m_api.post(racine, corps);
        co_return ProvisionResult::fromJson(JsonReader::asObject(reponse.body.json(), u"Création"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}
