/*
 * Reads and writes classes and their fee scales, on the server or in the local database. The
 * reads, the creation and the change of a class each give an online and a local variant to
 * OfflineFirst::enLigneSinonLocal. A local write stores the row together with an outbox entry,
 * then awaits the mutation hook. Deleting a class and saving a scale have no local variant.
 * Duplication reads the source scale once and passes it through remplacerBareme() for each target.
 */
#include "features/classes/data/classes_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/entier_json.h"
#include "core/network/http_failure.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_facade.h"
#include "core/offline/offline_first.h"
#include "core/utils/clock.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString tableClasses = u"classes"_s;
const QString tableEcheances = u"echeances"_s;
const QString tableInscriptions = u"inscriptions"_s;
const QString tableAnnees = u"annees"_s;

const QString messageHorsLigneListe = u"Hors ligne\u202F: synchronisez d’abord sur ce poste."_s;
const QString messageClasseIntrouvable = u"Classe introuvable hors ligne."_s;
const QString messageHorsLigne = u"Hors ligne."_s;
const QString messageAucuneAnnee = u"Aucune année scolaire en cache."_s;
const QString messageSansBareme = u"La classe source n’a pas encore de barème."_s;
const QString messageBaremeHorsLigne
    = u"Hors ligne\u202F: enregistrer un barème demande une connexion au serveur. Rien n’a été enregistré."_s;
const QString messageBaremeSansConnexion
    = u"Serveur injoignable\u202F: le barème n’a pas été enregistré. Réessayez une fois la connexion revenue."_s;
const QString messageBaremeReponsePerdue = u"La connexion a été perdue pendant l’enregistrement\u202F: le barème "
                                           "a été enregistré en entier ou pas du tout. Rechargez la classe "
                                           "pour le vérifier."_s;

// A failed fee scale save, said plainly: with no connection nothing reached the server; with the
// answer lost the server applied all of it or none of it.
[[noreturn]] void relancerEchecBareme(std::exception_ptr echec)
{
    // Rethrowing inside a try is the way to learn which type an exception_ptr holds.
    try {
        std::rethrow_exception(echec);
    } catch (const HttpFailure &failure) {
        switch (failure.kind()) {
        case HttpFailure::Kind::ConnectionError:
        case HttpFailure::Kind::ConnectionTimeout:
            throw ApiError::offline(messageBaremeSansConnexion);
        case HttpFailure::Kind::SendTimeout:
        case HttpFailure::Kind::ReceiveTimeout:
            throw ApiError::offline(messageBaremeReponsePerdue);
        default:
            break;
        }
    } catch (...) { }
    // Reached for the other kinds of HttpFailure and for other exception types, which the empty
    // catch lets through so that echec itself is translated here. The two ApiError thrown above do
    // not fall into that catch, since a handler does not cover its sibling handlers.
    OfflineFirst::relancerEnApiError(echec, OfflineFirst::Source::Serveur);
}

QString cheminClasse(const QString &id)
{
    return u"/classes/"_s + cheminSegment(id);
}

QString cheminLignesAnnee(const QString &anneeId)
{
    return u"/annees/"_s + cheminSegment(anneeId) + u"/lignes-facturation"_s;
}

QString cheminEcheancesLigne(const QString &ligneId)
{
    return u"/lignes-facturation/"_s + cheminSegment(ligneId) + u"/echeances"_s;
}

QList<Classe> lireClasses(const ApiResponse &response)
{
    return JsonReader::readList(
        JsonReader::asArray(response.body.json(), u"Liste des classes"_s), &Classe::fromJson, u"Classe"_s);
}

Classe lireClasse(const ApiResponse &response)
{
    return Classe::fromJson(JsonReader::asObject(response.body.json(), u"Classe"_s));
}

// An instalment of a billing line: the line's type wins, the class is added when missing.
Echeance lireEcheanceDeLigne(const QJsonValue &valeur, TypeFrais type, const QString &classeId)
{
    QJsonObject copie = JsonReader::asObject(valeur, u"Échéance"_s);
    copie.insert(u"type"_s, TypeFraisWire::versWire(type));
    if (!copie.contains(u"classe_id"_s))
        copie.insert(u"classe_id"_s, classeId);
    return Echeance::fromJson(copie);
}

void trierParTypeEtOrdre(QList<Echeance> &echeances)
{
    // The type decides first and ordre only within a type: position 0 with ordre 2 comes before
    // position 1 with ordre 1. The sort is stable, so entries equal on both keep the order they
    // were received in.
    std::stable_sort(echeances.begin(), echeances.end(), [](const Echeance &a, const Echeance &b) {
        const int ta = TypeFraisWire::position(a.type());
        const int tb = TypeFraisWire::position(b.type());
        return ta != tb ? ta < tb : a.ordre() < b.ordre();
    });
}

// A stored amount: a missing or non-numeric one counts 0, a fraction is cut.
qint64 montantStocke(const QJsonValue &valeur)
{
    // An amount stored as the text "5000" is not a JSON number, so it counts 0 as well.
    if (!valeur.isDouble())
        return 0;
    return EntierJson::tronque(valeur, u"montant"_s).value_or(0);
}

} // namespace

ClassesRepository::ClassesRepository(
    ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation)
    : m_api(api)
    , m_offline(offline)
    , m_clock(clock)
    , m_onMutation(std::move(onMutation))
{ }

QString ClassesRepository::_maintenantUtc() const
{
    // UTC text with milliseconds and a final Z, read from the injected clock so that the time can
    // be controlled from outside.
    return m_clock.now().toUTC().toString(Qt::ISODateWithMs);
}

QCoro::Task<> ClassesRepository::_notifier()
{
    // The hook is optional. The local writes call this after the row and its outbox entry are
    // stored, so the hook finds both, and they return only once it has finished.
    if (m_onMutation)
        co_await m_onMutation();
}

// ---- classes ----

QCoro::Task<QList<Classe>> ClassesRepository::lister()
{
    // Both variants capture this, so the repository must outlive the awaited call.
    QList<Classe> classes = co_await OfflineFirst::enLigneSinonLocal(
        m_offline, [this] { return _listerEnLigne(); }, [this] { return _listerLocal(); });
    // The local list comes in stored order; both read in school order.
    trierParNiveau(classes);
    co_return classes;
}

QCoro::Task<QList<Classe>> ClassesRepository::_listerEnLigne()
{
    co_return lireClasses(co_await m_api.get(u"/classes"_s));
}

// Builds the list from three tables, reading each once: enrolments give the headcount per class,
// instalments give the total and the presence of a scale, and both are then written into the class
// rows before parsing.
QList<Classe> ClassesRepository::_listerLocal() const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageHorsLigneListe);
    const QList<QJsonObject> classes = db->listPayloads(tableClasses);
    const QList<QJsonObject> echeances = db->listPayloads(tableEcheances);
    const QList<QJsonObject> inscriptions = db->listPayloads(tableInscriptions);

    // Every enrolment counts, whatever its status.
    QHash<QString, qint64> effectifs;
    for (const QJsonObject &inscription : inscriptions) {
        // An enrolment whose classe_id is missing or not a text belongs to no class and is left
        // out of the counts.
        const QJsonValue classe = inscription.value("classe_id"_L1);
        if (classe.isString())
            ++effectifs[classe.toString()];
    }
    // The running sum of one class's instalments. pret is kept apart from total because a scale
    // whose amounts are all 0 is still a scale.
    struct Bareme {
        qint64 total = 0;
        bool pret = false;
    };
    QHash<QString, Bareme> baremes;
    for (const QJsonObject &echeance : echeances) {
        const QJsonValue classe = echeance.value("classe_id"_L1);
        if (!classe.isString())
            continue;
        Bareme &b = baremes[classe.toString()];
        // Amounts of 10000, 25000.9 and a missing one add 10000, 25000 and 0, for a total of
        // 35000.
        b.total += montantStocke(echeance.value("montant"_L1));
        b.pret = true;
    }

    QList<Classe> result;
    result.reserve(classes.size());
    // Each row is taken by value because the computed fields are written into it.
    for (QJsonObject classe : classes) {
        const QString id = classe.value("id"_L1).toString();
        // A class found in neither hash gets the defaults: headcount 0, total 0, no scale. The
        // three inserts replace whatever the stored row held under these keys.
        const Bareme bareme = baremes.value(id);
        classe.insert(u"effectif"_s, effectifs.value(id));
        classe.insert(u"total_annee"_s, bareme.total);
        classe.insert(u"bareme_pret"_s, bareme.pret);
        result.append(Classe::fromJson(classe));
    }
    return result;
}

QCoro::Task<Classe> ClassesRepository::obtenir(QString id)
{
    // This is not a coroutine: its parameters end when it returns the task, so the lambdas must
    // hold id by value. The other methods that return enLigneSinonLocal directly follow the same
    // rule.
    return OfflineFirst::enLigneSinonLocal(
        m_offline, [this, id] { return _obtenirEnLigne(id); }, [this, id] { return _obtenirLocal(id); });
}

QCoro::Task<Classe> ClassesRepository::_obtenirEnLigne(QString id)
{
    co_return lireClasse(co_await m_api.get(cheminClasse(id)));
}

Classe ClassesRepository::_obtenirLocal(const QString &id) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    // No local database and no such row end in the same error. The row is parsed as stored,
    // without the headcount and totals that _listerLocal() computes.
    const std::optional<QJsonObject> payload = db ? db->getPayload(tableClasses, id) : std::nullopt;
    if (!payload)
        throw ApiError::offline(messageClasseIntrouvable);
    return Classe::fromJson(*payload);
}

QCoro::Task<Classe> ClassesRepository::creer(QString nom, std::optional<qint64> capacite)
{
    return OfflineFirst::enLigneSinonLocal(
        m_offline, [this, nom, capacite] { return _creerEnLigne(nom, capacite); },
        [this, nom, capacite] { return _creerLocal(nom, capacite); });
}

QCoro::Task<Classe> ClassesRepository::_creerEnLigne(QString nom, std::optional<qint64> capacite)
{
    QJsonObject body { { u"nom"_s, nom } };
    // With no capacity the key is left out of the request altogether.
    if (capacite)
        body.insert(u"capacite"_s, *capacite);
    co_return lireClasse(co_await m_api.post(u"/classes"_s, body));
}

QCoro::Task<Classe> ClassesRepository::_creerLocal(QString nom, std::optional<qint64> capacite)
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageHorsLigne);
    const QList<QJsonObject> annees = db->listPayloads(tableAnnees);
    // A class belongs to a school year, so none can be created before a year is in the local
    // database. The first() below also relies on this check.
    if (annees.isEmpty())
        throw ApiError::offline(messageAucuneAnnee);
    // Only a JSON true marks the active year; a missing flag or the text "true" does not match.
    // When no year matches, the first stored one is used.
    const auto active = std::find_if(annees.cbegin(), annees.cend(),
        [](const QJsonObject &annee) { return annee.value("active"_L1) == QJsonValue(true); });
    const QJsonValue anneeId = (active != annees.cend() ? *active : annees.first()).value("id"_L1);

    // The id is made here because the server has not seen the class yet. It goes into the local
    // row and, as the last argument, with the outbox entry, so both name the same class.
    const QString id = OfflineFacade::newId();
    const QJsonObject ligne {
        { u"id"_s, id },
        { u"annee_id"_s, anneeId },
        { u"nom"_s, nom },
        { u"niveau"_s, QJsonValue::Null },
        { u"capacite"_s, jsonOuNull(capacite) },
        { u"updated_at"_s, _maintenantUtc() },
    };
    const QJsonObject mutation {
        { u"annee_id"_s, anneeId },
        { u"nom"_s, nom },
        { u"niveau"_s, QJsonValue::Null },
        { u"capacite"_s, jsonOuNull(capacite) },
    };
    // The row and its outbox entry go in through a single call. The mutation itself holds neither
    // id nor updated_at; the id is passed beside it.
    db->enregistrerLocalEtOutbox({ { tableClasses, { ligne } } }, u"classe"_s, u"create"_s, mutation, id);
    co_await _notifier();
    co_return Classe::fromJson(ligne);
}

QCoro::Task<Classe> ClassesRepository::modifier(
    QString id, QString nom, std::optional<qint64> capacite, bool illimitee)
{
    return OfflineFirst::enLigneSinonLocal(
        m_offline,
        [this, id, nom, capacite, illimitee] { return _modifierEnLigne(id, nom, capacite, illimitee); },
        [this, id, nom, capacite, illimitee] { return _modifierLocal(id, nom, capacite, illimitee); });
}

// illimitee wins over capacite: true with 30 sends 0, false with 30 sends 30. False with no
// capacity leaves the key out, so the request changes the name and says nothing of the capacity.
QCoro::Task<Classe> ClassesRepository::_modifierEnLigne(
    QString id, QString nom, std::optional<qint64> capacite, bool illimitee)
{
    QJsonObject body { { u"nom"_s, nom } };
    // "No limit" travels as capacity 0.
    if (illimitee)
        body.insert(u"capacite"_s, 0);
    else if (capacite)
        body.insert(u"capacite"_s, *capacite);
    co_return lireClasse(co_await m_api.patch(cheminClasse(id), body));
}

QCoro::Task<Classe> ClassesRepository::_modifierLocal(
    QString id, QString nom, std::optional<qint64> capacite, bool illimitee)
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    const std::optional<QJsonObject> payload = db ? db->getPayload(tableClasses, id) : std::nullopt;
    if (!payload)
        throw ApiError::offline(messageClasseIntrouvable);
    // Starting from the whole stored row keeps the fields that this change does not touch. The
    // capacity follows the same three cases as online, and with neither a limit nor illimitee the
    // stored one stays.
    QJsonObject copie = *payload;
    copie.insert(u"nom"_s, nom);
    if (illimitee)
        copie.insert(u"capacite"_s, 0);
    else if (capacite)
        copie.insert(u"capacite"_s, *capacite);
    copie.insert(u"updated_at"_s, _maintenantUtc());

    // Unlike a creation, an update queues the whole edited row, updated_at included. The id is set
    // from the argument, so the entry names its class whatever the payload holds.
    QJsonObject mutation = copie;
    mutation.insert(u"id"_s, id);
    db->enregistrerLocalEtOutbox({ { tableClasses, { copie } } }, u"classe"_s, u"update"_s, mutation);
    co_await _notifier();
    co_return Classe::fromJson(copie);
}

QCoro::Task<> ClassesRepository::supprimer(QString id)
{
    // Nothing is queued for later and no local row is touched here; a failed request ends in an
    // exception for the caller.
    co_await OfflineFirst::serveur(m_api.del(cheminClasse(id)));
}

// ---- fee scales ----

QCoro::Task<QList<Echeance>> ClassesRepository::listerEcheances(QString classeId)
{
    return OfflineFirst::enLigneSinonLocal(
        m_offline, [this, classeId] { return _listerEcheancesEnLigne(classeId); },
        [this, classeId] { return _listerEcheancesLocal(classeId); });
}

QCoro::Task<QList<Echeance>> ClassesRepository::_listerEcheancesEnLigne(QString classeId)
{
    // Billing lines are listed by school year, so the class is needed first, for its anneeId
    // alone. obtenir() may itself answer from the local database.
    const Classe classe = co_await obtenir(classeId);
    const ApiResponse lignes = co_await m_api.get(cheminLignesAnnee(classe.anneeId()));

    // What the later requests need of a billing line: its id for the path, and its type to stamp
    // on each instalment.
    struct LigneBareme {
        QString id;
        TypeFrais type;
    };
    QList<LigneBareme> retenues;
    for (const QJsonValue &valeur : JsonReader::asArray(lignes.body.json(), u"Lignes de facturation"_s)) {
        const QJsonObject ligne = JsonReader::asObject(valeur, u"Ligne de facturation"_s);
        // The two tests are not symmetrical: a line needs an explicit true to count as set per
        // class, but only an explicit false makes it inactive. A line without the actif field is
        // therefore kept.
        if (ligne.value("differencie_par_classe"_L1) != QJsonValue(true)
            || ligne.value("actif"_L1) == QJsonValue(false))
            continue;
        retenues.append({ JsonReader::requireString(ligne, u"id"_s),
            TypeFraisWire::depuisWire(JsonReader::optionalString(ligne, u"type"_s)) });
    }

    QList<Echeance> echeances;
    for (const LigneBareme &ligne : retenues) {
        // (Braced lists stay out of co_await expressions: GCC 12 miscompiles them there.)
        QueryParams query;
        query.append({ u"classe_id"_s, classeId });
        // One request per kept line, each awaited before the next. If one fails, the exception
        // drops what was gathered so far, so a partial scale is never returned.
        const ApiResponse reponse = co_await m_api.get(cheminEcheancesLigne(ligne.id), query);
        for (const QJsonValue &valeur : JsonReader::asArray(reponse.body.json(), u"Échéances"_s))
            echeances.append(lireEcheanceDeLigne(valeur, ligne.type, classeId));
    }
    // The instalments arrive grouped by billing line, in the order the lines were listed, hence
    // the sort over the whole list.
    trierParTypeEtOrdre(echeances);
    co_return echeances;
}

QList<Echeance> ClassesRepository::_listerEcheancesLocal(const QString &classeId) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageHorsLigneListe);
    QList<Echeance> echeances;
    // The class id is bound to the placeholder, not pasted into the condition.
    for (const QJsonObject &payload : db->listPayloads(tableEcheances, u"classe_id = ?"_s, { classeId }))
        echeances.append(Echeance::fromJson(payload));
    std::stable_sort(echeances.begin(), echeances.end(),
        [](const Echeance &a, const Echeance &b) { return a.ordre() < b.ordre(); });
    return echeances;
}

QCoro::Task<QList<Echeance>> ClassesRepository::remplacerBareme(
    QString classeId, QList<PeriodeDraft> periodes)
{
    // A fee scale is saved whole by the server or not at all; a provisional local copy could be
    // refused later, type by type, so saving one needs the network.
    if (!co_await m_offline.isOnline())
        throw ApiError::offline(messageBaremeHorsLigne);
    // Carries the failure out of the handler, to be translated after the try block.
    std::exception_ptr echec;
    try {
        // The co_await must stay inside the try: the exceptions of the inner coroutine surface
        // where it is awaited, and only there can this catch see them.
        co_return co_await _remplacerBaremeEnLigne(classeId, periodes);
    } catch (...) {
        echec = std::current_exception();
    }
    // This call never returns, so the coroutine cannot run off its end without a value.
    relancerEchecBareme(echec);
}

QCoro::Task<QList<Echeance>> ClassesRepository::_remplacerBaremeEnLigne(
    QString classeId, QList<PeriodeDraft> periodes)
{
    // Each fee type numbered from 1 in list order; the server applies the whole list at once and
    // empties the types the list lacks.
    QList<qint64> ordres(3, 0);
    QJsonArray liste;
    for (const PeriodeDraft &periode : periodes) {
        QJsonObject valeur = periode.toApiJson();
        // The increment comes before the value is used, so numbering starts at 1: types at
        // positions 0, 1, 1, 0 get ordre 1, 1, 2, 2. It replaces any ordre already in the JSON.
        // ordres has three slots, so a position must lie between 0 and 2.
        valeur.insert(u"ordre"_s, ++ordres[TypeFraisWire::position(periode.type)]);
        liste.append(valeur);
    }
    QJsonObject body;
    body.insert(u"echeances"_s, liste);
    const ApiResponse reponse = co_await m_api.put(cheminClasse(classeId) + u"/bareme"_s, body);
    QList<Echeance> echeances;
    // The result is built from the server's answer, not from the list that was sent, so callers
    // see the scale as it was saved.
    for (const QJsonValue &valeur : JsonReader::asArray(reponse.body.json(), u"Échéances"_s))
        echeances.append(Echeance::fromJson(JsonReader::asObject(valeur, u"Échéance"_s)));
    trierParTypeEtOrdre(echeances);
    co_return echeances;
}

// ---- duplication ----

QCoro::Task<QList<PeriodeDraft>> ClassesRepository::_baremeSource(QString sourceId)
{
    const QList<Echeance> source = co_await listerEcheances(sourceId);
    // An empty source stops here, before a target is touched: saving an empty list would clear the
    // target's scale, since the server empties the types that the list lacks.
    if (source.isEmpty())
        throw ApiError::validation(messageSansBareme);
    QList<PeriodeDraft> periodes;
    periodes.reserve(source.size());
    // Source instalments become drafts in their sorted order, which matters because
    // remplacerBareme() numbers them again by their place in the list.
    for (const Echeance &echeance : source)
        periodes.append(PeriodeDraft::depuis(echeance));
    co_return periodes;
}

QCoro::Task<QList<Echeance>> ClassesRepository::dupliquerEcheancier(QString cibleId, QString sourceId)
{
    const QList<PeriodeDraft> periodes = co_await _baremeSource(sourceId);
    co_return co_await remplacerBareme(cibleId, periodes);
}

QCoro::Task<QList<ClassesRepository::ResultatDuplication>> ClassesRepository::dupliquerVersPlusieurs(
    QStringList ciblesIds, QString sourceId)
{
    // Read once, outside the try: a failure here ends the whole call with no target changed.
    const QList<PeriodeDraft> periodes = co_await _baremeSource(sourceId);
    QList<ResultatDuplication> resultats;
    for (const QString &cibleId : ciblesIds) {
        // Each target starts as not applied, with no message; applique turns true only after its
        // save has returned.
        ResultatDuplication resultat { cibleId, false, {} };
        try {
            // The targets are saved one by one and independently. With A, B and C where B is
            // refused, A stays saved, B gets the error's message and C is still tried. An
            // exception other than ApiError would end the loop.
            co_await remplacerBareme(cibleId, periodes);
            resultat.applique = true;
        } catch (const ApiError &e) {
            resultat.message = e.message();
        }
        resultats.append(resultat);
    }
    co_return resultats;
}
