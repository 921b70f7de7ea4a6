#include "features/classes/data/classes_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/entier_json.h"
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

const QString messageHorsLigneListe = u"Hors ligne : synchronisez d’abord sur ce poste."_s;
const QString messageClasseIntrouvable = u"Classe introuvable hors ligne."_s;
const QString messageHorsLigne = u"Hors ligne."_s;
const QString messageAucuneAnnee = u"Aucune année scolaire en cache."_s;
const QString messageSansBareme = u"La classe source n'a pas encore de barème."_s;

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
    std::stable_sort(echeances.begin(), echeances.end(), [](const Echeance &a, const Echeance &b) {
        const int ta = TypeFraisWire::position(a.type());
        const int tb = TypeFraisWire::position(b.type());
        return ta != tb ? ta < tb : a.ordre() < b.ordre();
    });
}

// A stored amount: a missing or non-numeric one counts 0, a fraction is cut.
qint64 montantStocke(const QJsonValue &valeur)
{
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
    return m_clock.now().toUTC().toString(Qt::ISODateWithMs);
}

QCoro::Task<> ClassesRepository::_notifier()
{
    if (m_onMutation)
        co_await m_onMutation();
}

// ---- classes ----

QCoro::Task<QList<Classe>> ClassesRepository::lister()
{
    return OfflineFirst::enLigneSinonLocal(
        m_offline, [this] { return _listerEnLigne(); }, [this] { return _listerLocal(); });
}

QCoro::Task<QList<Classe>> ClassesRepository::_listerEnLigne()
{
    co_return lireClasses(co_await m_api.get(u"/classes"_s));
}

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
        const QJsonValue classe = inscription.value("classe_id"_L1);
        if (classe.isString())
            ++effectifs[classe.toString()];
    }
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
        b.total += montantStocke(echeance.value("montant"_L1));
        b.pret = true;
    }

    QList<Classe> result;
    result.reserve(classes.size());
    for (QJsonObject classe : classes) {
        const QString id = classe.value("id"_L1).toString();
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
    if (annees.isEmpty())
        throw ApiError::offline(messageAucuneAnnee);
    const auto active = std::find_if(annees.cbegin(), annees.cend(),
        [](const QJsonObject &annee) { return annee.value("active"_L1) == QJsonValue(true); });
    const QJsonValue anneeId = (active != annees.cend() ? *active : annees.first()).value("id"_L1);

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
    QJsonObject copie = *payload;
    copie.insert(u"nom"_s, nom);
    if (illimitee)
        copie.insert(u"capacite"_s, 0);
    else if (capacite)
        copie.insert(u"capacite"_s, *capacite);
    copie.insert(u"updated_at"_s, _maintenantUtc());

    QJsonObject mutation = copie;
    mutation.insert(u"id"_s, id);
    db->enregistrerLocalEtOutbox({ { tableClasses, { copie } } }, u"classe"_s, u"update"_s, mutation);
    co_await _notifier();
    co_return Classe::fromJson(copie);
}

QCoro::Task<> ClassesRepository::supprimer(QString id)
{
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
    const Classe classe = co_await obtenir(classeId);
    const ApiResponse lignes = co_await m_api.get(cheminLignesAnnee(classe.anneeId()));

    struct LigneBareme {
        QString id;
        TypeFrais type;
    };
    QList<LigneBareme> retenues;
    for (const QJsonValue &valeur : JsonReader::asArray(lignes.body.json(), u"Lignes de facturation"_s)) {
        const QJsonObject ligne = JsonReader::asObject(valeur, u"Ligne de facturation"_s);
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
        const ApiResponse reponse = co_await m_api.get(cheminEcheancesLigne(ligne.id), query);
        for (const QJsonValue &valeur : JsonReader::asArray(reponse.body.json(), u"Échéances"_s))
            echeances.append(lireEcheanceDeLigne(valeur, ligne.type, classeId));
    }
    trierParTypeEtOrdre(echeances);
    co_return echeances;
}

QList<Echeance> ClassesRepository::_listerEcheancesLocal(const QString &classeId) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageHorsLigneListe);
    QList<Echeance> echeances;
    for (const QJsonObject &payload : db->listPayloads(tableEcheances, u"classe_id = ?"_s, { classeId }))
        echeances.append(Echeance::fromJson(payload));
    std::stable_sort(echeances.begin(), echeances.end(),
        [](const Echeance &a, const Echeance &b) { return a.ordre() < b.ordre(); });
    return echeances;
}

QCoro::Task<QList<Echeance>> ClassesRepository::remplacerBareme(
    QString classeId, QList<PeriodeDraft> periodes)
{
    return OfflineFirst::enLigneSinonLocal(
        m_offline, [this, classeId, periodes] { return _remplacerBaremeEnLigne(classeId, periodes); },
        [this, classeId, periodes] { return _remplacerBaremeLocal(classeId, periodes); });
}

QCoro::Task<QList<Echeance>> ClassesRepository::_remplacerBaremeEnLigne(
    QString classeId, QList<PeriodeDraft> periodes)
{
    if (periodes.isEmpty())
        co_return QList<Echeance>();
    const Classe classe = co_await obtenir(classeId);

    // Grouped by fee type, in the order each type first occurs.
    QList<TypeFrais> types;
    QList<QList<PeriodeDraft>> groupes(3);
    for (const PeriodeDraft &periode : periodes) {
        if (!types.contains(periode.type))
            types.append(periode.type);
        groupes[TypeFraisWire::position(periode.type)].append(periode);
    }

    QList<Echeance> echeances;
    for (const TypeFrais type : types) {
        const QString ligneId = co_await _assurerLigneId(classe.anneeId(), type);
        QJsonArray liste;
        qint64 ordre = 0;
        for (const PeriodeDraft &periode : groupes[TypeFraisWire::position(type)]) {
            QJsonObject valeur = periode.toApiJson();
            valeur.insert(u"ordre"_s, ++ordre);
            liste.append(valeur);
        }
        QJsonObject body;
        body.insert(u"classe_id"_s, classeId);
        body.insert(u"echeances"_s, liste);
        const ApiResponse reponse = co_await m_api.put(cheminEcheancesLigne(ligneId), body);
        for (const QJsonValue &valeur : JsonReader::asArray(reponse.body.json(), u"Échéances"_s))
            echeances.append(lireEcheanceDeLigne(valeur, type, classeId));
    }
    trierParTypeEtOrdre(echeances);
    co_return echeances;
}

QCoro::Task<QList<Echeance>> ClassesRepository::_remplacerBaremeLocal(
    QString classeId, QList<PeriodeDraft> periodes)
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageHorsLigne);
    // As online: an empty list changes nothing.
    if (periodes.isEmpty())
        co_return QList<Echeance>();

    QList<bool> typesRemplaces(3, false);
    QList<QJsonObject> lignes;
    const QString maintenant = _maintenantUtc();
    for (const PeriodeDraft &periode : periodes) {
        typesRemplaces[TypeFraisWire::position(periode.type)] = true;
        QJsonObject ligne { { u"id"_s, OfflineFacade::newId() }, { u"classe_id"_s, classeId } };
        const QJsonObject valeurs = periode.toApiJson();
        for (auto it = valeurs.begin(); it != valeurs.end(); ++it)
            ligne.insert(it.key(), it.value());
        ligne.insert(u"updated_at"_s, maintenant);
        lignes.append(ligne);
    }

    // The class's earlier local instalments of the replaced types go, or the local fee scale (and the
    // totals computed from it) would hold both the old and the new ones.
    QStringList remplaces;
    for (const QJsonObject &ancienne : db->listPayloads(tableEcheances, u"classe_id = ?"_s, { classeId })) {
        const QJsonValue type = ancienne.value("type"_L1);
        const TypeFrais t
            = TypeFraisWire::depuisWire(type.isString() ? std::optional(type.toString()) : std::nullopt);
        if (typesRemplaces[TypeFraisWire::position(t)])
            remplaces.append(ancienne.value("id"_L1).toString());
    }

    QJsonArray mutationLignes;
    for (const QJsonObject &ligne : lignes)
        mutationLignes.append(ligne);
    db->enregistrerLocalEtOutbox({ { tableEcheances, lignes, remplaces } }, u"echeances"_s, u"replace"_s,
        QJsonObject { { u"classe_id"_s, classeId }, { u"echeances"_s, mutationLignes } });
    co_await _notifier();

    QList<Echeance> echeances;
    echeances.reserve(lignes.size());
    for (const QJsonObject &ligne : lignes)
        echeances.append(Echeance::fromJson(ligne));
    co_return echeances;
}

QCoro::Task<QString> ClassesRepository::_assurerLigneId(QString anneeId, TypeFrais type)
{
    QString libelle;
    int rang = 3;
    switch (type) {
    case TypeFrais::inscription:
        libelle = libelleLigneInscription;
        rang = 1;
        break;
    case TypeFrais::scolarite:
        libelle = libelleLigneScolarite;
        rang = 2;
        break;
    case TypeFrais::autre:
        libelle = libelleLigneAutres;
        rang = 3;
        break;
    }
    const QString chemin = cheminLignesAnnee(anneeId);
    const ApiResponse lignes = co_await m_api.get(chemin);
    for (const QJsonValue &valeur : JsonReader::asArray(lignes.body.json(), u"Lignes de facturation"_s)) {
        const QJsonObject ligne = JsonReader::asObject(valeur, u"Ligne de facturation"_s);
        if (ligne.value("libelle"_L1) == QJsonValue(libelle))
            co_return JsonReader::requireString(ligne, u"id"_s);
    }
    const QJsonObject nouvelle {
        { u"libelle"_s, libelle },
        { u"type"_s, TypeFraisWire::versWire(type) },
        { u"portee"_s, u"ETABLISSEMENT"_s },
        { u"classe_ids"_s, QJsonArray() },
        { u"differencie_par_classe"_s, true },
        { u"obligatoire"_s, true },
        { u"ordre_imputation"_s, rang },
        { u"ordre_affichage"_s, rang },
    };
    const ApiResponse creee = co_await m_api.post(chemin, nouvelle);
    co_return JsonReader::requireString(
        JsonReader::asObject(creee.body.json(), u"Ligne de facturation"_s), u"id"_s);
}

// ---- duplication ----

QCoro::Task<QList<Echeance>> ClassesRepository::dupliquerEcheancier(QString cibleId, QString sourceId)
{
    const QList<Echeance> source = co_await listerEcheances(sourceId);
    if (source.isEmpty())
        throw ApiError::validation(messageSansBareme);
    QList<PeriodeDraft> periodes;
    periodes.reserve(source.size());
    for (const Echeance &echeance : source)
        periodes.append(PeriodeDraft::depuis(echeance));
    co_return co_await remplacerBareme(cibleId, periodes);
}

QCoro::Task<> ClassesRepository::dupliquerVersPlusieurs(QStringList ciblesIds, QString sourceId)
{
    for (const QString &cibleId : ciblesIds)
        co_await dupliquerEcheancier(cibleId, sourceId);
}
