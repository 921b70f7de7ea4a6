/*
 * Runs the fee line requests against the server and turns the JSON answers into domain values.
 * Each operation wraps its request in a local coroutine and hands it to OfflineFirst::serveur,
 * then awaits the result. Listing and creation hang under a school year, so they first await
 * _anneeActiveId, which looks the year up anew each time; the other operations address a line by
 * its id.
 */
#include "features/frais/data/frais_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"
#include "features/classes/domain/echeance.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const QString messageAucuneAnnee = u"Aucune année scolaire active."_s;

LigneFacturation lireLigne(const ApiResponse &response)
{
    return LigneFacturation::fromJson(JsonReader::asObject(response.body.json(), u"Ligne de facturation"_s));
}

QString cheminLignesAnnee(const QString &anneeId)
{
    return u"/annees/"_s + cheminSegment(anneeId) + u"/lignes-facturation"_s;
}

QString cheminLigne(const QString &id)
{
    return u"/lignes-facturation/"_s + cheminSegment(id);
}

} // namespace

FraisRepository::FraisRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QString> FraisRepository::_anneeActiveId()
{
    // The lambda captures by reference and is itself a coroutine, so it and the locals it uses
    // must outlive its task. Awaiting within this function guarantees that; returning the task
    // without awaiting it would leave dangling references. The other operations follow the same
    // pattern.
    const auto appel = [&]() -> QCoro::Task<QString> {
        const ApiResponse classes = co_await m_api.get(u"/classes"_s);
        const QJsonArray liste = JsonReader::asArray(classes.body.json(), u"Liste des classes"_s);
        // The first class already names its year, which spares the second request; the list of
        // years is asked for only when there are no classes.
        if (!liste.isEmpty())
            co_return JsonReader::requireString(
                JsonReader::asObject(liste.first(), u"Classe"_s), u"annee_id"_s);

        const ApiResponse annees = co_await m_api.get(u"/annees"_s);
        const QJsonArray toutes = JsonReader::asArray(annees.body.json(), u"Années scolaires"_s);
        if (toutes.isEmpty())
            throw ApiError::validation(messageAucuneAnnee);
        for (const QJsonValue &valeur : toutes) {
            const QJsonObject annee = JsonReader::asObject(valeur, u"Année scolaire"_s);
            // Only a JSON true matches: a missing key, 1 or "true" does not.
            if (annee.value("active"_L1) == QJsonValue(true))
                co_return JsonReader::requireString(annee, u"id"_s);
        }
        // With no year marked active, the first one in the server's list is used.
        co_return JsonReader::requireString(
            JsonReader::asObject(toutes.first(), u"Année scolaire"_s), u"id"_s);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<QList<LigneFacturation>> FraisRepository::lister()
{
    // Awaited before the lambda is built, so the year lookup goes through its own serveur call and
    // its failure stops the listing before the second request.
    const QString annee = co_await _anneeActiveId();
    const auto appel = [&]() -> QCoro::Task<QList<LigneFacturation>> {
        const ApiResponse reponse = co_await m_api.get(cheminLignesAnnee(annee));
        co_return JsonReader::readList(JsonReader::asArray(reponse.body.json(), u"Lignes de facturation"_s),
            &LigneFacturation::fromJson, u"Ligne de facturation"_s);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

// Parameters are taken by value because the coroutine suspends at its first request, and
// references to the caller's temporaries could be dead when it resumes.
QCoro::Task<LigneFacturation> FraisRepository::creer(QString libelle, PorteeFrais portee,
    QStringList classeIds, bool obligatoire, qint64 ordreAffichage, qint64 ordreImputation)
{
    const QString annee = co_await _anneeActiveId();
    // The type and the lack of differentiation by class are fixed here. The latter matters later:
    // ReglesFrais::peutGenererRecurrence refuses a differentiated line.
    const QJsonObject body {
        { u"libelle"_s, libelle },
        { u"type"_s, u"AUTRE"_s },
        { u"portee"_s, TypeFraisWire::versWire(portee) },
        { u"classe_ids"_s, QJsonArray::fromStringList(classeIds) },
        { u"differencie_par_classe"_s, false },
        { u"obligatoire"_s, obligatoire },
        { u"ordre_imputation"_s, ordreImputation },
        { u"ordre_affichage"_s, ordreAffichage },
    };
    const auto appel = [&]() -> QCoro::Task<LigneFacturation> {
        co_return lireLigne(co_await m_api.post(cheminLignesAnnee(annee), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<LigneFacturation> FraisRepository::modifier(
    QString id, QString libelle, qint64 ordreAffichage, qint64 ordreImputation)
{
    // Only these three keys are sent; scope, classes and the mandatory flag cannot be changed
    // through this method.
    const QJsonObject body {
        { u"libelle"_s, libelle },
        { u"ordre_imputation"_s, ordreImputation },
        { u"ordre_affichage"_s, ordreAffichage },
    };
    const auto appel = [&]() -> QCoro::Task<LigneFacturation> {
        co_return lireLigne(co_await m_api.patch(cheminLigne(id), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<> FraisRepository::archiver(QString id)
{
    // The answer is not read, so a caller that wants the line's new state has to list again.
    const auto appel = [&]() -> QCoro::Task<> { co_await m_api.post(cheminLigne(id) + u"/archiver"_s); };
    co_await OfflineFirst::serveur(appel);
}

QCoro::Task<> FraisRepository::definirEcheanceUniforme(
    QString ligneId, QString libelle, qint64 montant, QDate dateLimite)
{
    // The line's instalments are sent as a list holding just this one, hence the fixed rank 1.
    // Amount and date are sent unchecked, so the caller must have validated them.
    const QJsonObject echeance {
        { u"ordre"_s, 1 },
        { u"type"_s, u"AUTRE"_s },
        { u"libelle"_s, libelle },
        { u"montant"_s, montant },
        { u"date_limite"_s, dateVersApi(dateLimite) },
    };
    const QJsonObject body { { u"echeances"_s, QJsonArray { echeance } } };
    const auto appel
        = [&]() -> QCoro::Task<> { co_await m_api.put(cheminLigne(ligneId) + u"/echeances"_s, body); };
    co_await OfflineFirst::serveur(appel);
}

QCoro::Task<LigneFacturation> FraisRepository::definirRecurrence(QString ligneId, int jour)
{
    const QJsonObject body { { u"recurrence"_s, u"MENSUELLE"_s }, { u"recurrence_jour"_s, jour } };
    const auto appel = [&]() -> QCoro::Task<LigneFacturation> {
        // Returns the line as the server now describes it, which
        // ModeleRecurrence::setLigneFacturation can store.
        co_return lireLigne(co_await m_api.patch(cheminLigne(ligneId), body));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<int> FraisRepository::genererRecurrence(
    QString ligneId, qint64 montant, QDate dateDebut, QDate dateFin)
{
    // The day of the month is not part of this request; it has to be set on the line first,
    // through definirRecurrence.
    const QJsonObject body {
        { u"montant"_s, montant },
        { u"date_debut"_s, dateVersApi(dateDebut) },
        { u"date_fin"_s, dateVersApi(dateFin) },
    };
    const auto appel = [&]() -> QCoro::Task<int> {
        const ApiResponse reponse
            = co_await m_api.post(cheminLigne(ligneId) + u"/generer-recurrence"_s, body);
        // The count is the number of instalments in the answer, so an empty array returns 0 and is
        // not an error.
        co_return int(JsonReader::asArray(reponse.body.json(), u"Échéances générées"_s).size());
    };
    co_return co_await OfflineFirst::serveur(appel);
}
