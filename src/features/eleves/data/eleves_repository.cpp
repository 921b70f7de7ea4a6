/*
 * Reads and writes students through the server or the local store. Reads, creation and
 * modification pair an online coroutine with a local function and leave the choice to
 * OfflineFirst; deletion and leaving the year have a server path only. Local reads answer with the
 * same types as the server's, the list from a memory copy tied to the store's generation. Local
 * writes store the rows together with a mutation for the outbox, then await the mutation callback
 * before returning.
 */
#include "features/eleves/data/eleves_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/api_path.h"
#include "core/network/entier_json.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/offline_first.h"
#include "core/utils/clock.h"
#include "features/eleves/data/cle_alpha.h"
#include "features/eleves/data/eleves_locaux.h"
#include "features/eleves/data/situations_locales.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString messageListeHorsLigne = u"Hors ligne\u202F: synchronisez d\u2019abord sur ce poste."_s;
const QString messageEleveIntrouvable = u"Élève introuvable hors ligne."_s;
const QString messageInscriptionIntrouvable = u"Inscription introuvable hors ligne."_s;
const QString messageClasseIntrouvable = u"Classe introuvable hors ligne."_s;

const QString tableEleves = u"eleves"_s;
const QString tableInscriptions = u"inscriptions"_s;
const QString tableClasses = u"classes"_s;

// Identifiers go into the path as one encoded segment: none can add a segment or a query.
QString cheminEleve(const QString &id, const QString &suite = QString())
{
    return u"/eleves/"_s + cheminSegment(id) + suite;
}

// Qt drops a key whose value is undefined when it is inserted in a QJsonObject. Turning it into
// null keeps the key present in what is stored and queued.
QJsonValue nullSiAbsente(const QJsonValue &v)
{
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

QJsonObject reponseObjet(const ApiResponse &response, const QString &quoi)
{
    return JsonReader::asObject(response.body.json(), quoi);
}

struct LigneTriee {
    CleAlpha cle;
    EleveListItem item;
};

// The keys are already in the rows, so a comparison lowers no text. Students with equal keys keep
// the order they came in.
void trierLignes(QList<LigneTriee> &lignes)
{
    std::stable_sort(lignes.begin(), lignes.end(),
        [](const LigneTriee &a, const LigneTriee &b) { return a.cle.comparer(b.cle) < 0; });
}

} // namespace

// The connection has m_contexte as its context object, so Qt cuts it when that object is destroyed
// and the lambda no longer runs with this repository.
ElevesRepository::ElevesRepository(
    ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation)
    : m_api(api)
    , m_offline(offline)
    , m_clock(clock)
    , m_onMutation(std::move(onMutation))
{
    // Another establishment's store (or none): its students leave memory at once.
    QObject::connect(&m_offline, &OfflineFacade::dbChanged, &m_contexte, [this] { oublierElevesLocaux(); });
}

// UTC with milliseconds, in the form yyyy-MM-ddTHH:mm:ss.zzzZ. _creerLocal relies on the first ten
// characters being the date.
QString ElevesRepository::_maintenantUtc() const
{
    return m_clock.now().toUTC().toString(Qt::ISODateWithMs);
}

// Builds both keys on every call, which suits a single comparison; trierAlpha computes them once
// per item.
int ElevesRepository::compareAlpha(const EleveListItem &a, const EleveListItem &b)
{
    return CleAlpha::de(a).comparer(CleAlpha::de(b));
}

void ElevesRepository::trierAlpha(QList<EleveListItem> &items)
{
    QList<LigneTriee> lignes;
    lignes.reserve(items.size());
    for (EleveListItem &item : items) {
        // The key has to be taken before the item is moved into the row, as it is read from that
        // item.
        CleAlpha cle = CleAlpha::de(item);
        lignes.append({ std::move(cle), std::move(item) });
    }
    trierLignes(lignes);
    items.clear();
    for (LigneTriee &l : lignes)
        items.append(std::move(l.item));
}

// Without a callback this completes at once. Callers await it, so an exception from the callback
// reaches them.
QCoro::Task<> ElevesRepository::_notifier()
{
    if (m_onMutation)
        co_await m_onMutation();
}

// ---- lists ----

QCoro::Task<EleveListResult> ElevesRepository::lister(std::optional<QString> classeId, int page,
    QString repertoire, std::optional<QString> search, int pageSize)
{
    // The lambda captures by reference and may be suspended on the network. The parameters are
    // taken by value, so they live in this coroutine's frame until the await below ends.
    const auto enLigne = [&]() -> QCoro::Task<EleveListResult> {
        QueryParams query;
        // An empty search is left out of the query, whereas a class id is sent as soon as it is
        // set.
        if (search && !search->isEmpty())
            query.append({ u"search"_s, *search });
        if (classeId)
            query.append({ u"classe_id"_s, *classeId });
        query.append({ u"repertoire"_s, repertoire });
        query.append({ u"page"_s, QString::number(page) });
        query.append({ u"page_size"_s, QString::number(pageSize) });
        const ApiResponse response = co_await m_api.get(u"/eleves"_s, query);
        const EleveListResult result = EleveListResult::fromJson(reponseObjet(response, u"liste"_s));
        // Sorts within the page received: which students are on the page remains the server's
        // choice.
        QList<EleveListItem> items = result.items();
        trierAlpha(items);
        co_return result.copyWithItems(std::move(items));
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [&] { return _listerLocal(classeId, page, pageSize, repertoire, search); });
}

// Gathers the pages one after the other, up to pagesMaxTous, so the result can be shorter than the
// total when that limit is reached.
QCoro::Task<QList<EleveListItem>> ElevesRepository::listerTous(
    std::optional<QString> classeId, QString repertoire, std::optional<QString> search)
{
    QList<EleveListItem> tous;
    for (int page = 1; page <= pagesMaxTous; ++page) {
        const EleveListResult result = co_await lister(classeId, page, repertoire, search, pageSizeTous);
        tous.append(result.items());
        // With 250 students and pages of 100, the third page reaches the total and ends the loop.
        // An empty page ends it too, so a total higher than what is delivered does not cause
        // further requests.
        if (tous.size() >= result.total() || result.items().isEmpty())
            break;
    }
    // Sorted pages put end to end are not a sorted list, so the whole is ordered again.
    trierAlpha(tous);
    co_return tous;
}

// Keeps one reading of the store between calls and checks its generation before each use. A
// generation alone does not identify a store: a change of store is handled by the dbChanged
// connection and by the check inside actualiser().
EleveListResult ElevesRepository::_listerLocal(const std::optional<QString> &classeId, int page, int pageSize,
    const QString &repertoire, const std::optional<QString> &search) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageListeHorsLigne);
    // Every keystroke of a search, page or filter after the first is a pass over memory; after a
    // write, the rows written are applied to what is kept, and only what cannot be applied so makes
    // the store read again.
    if (!m_elevesLocaux || m_elevesLocaux->generation() != db->generation()) {
        bool aJour = false;
        if (m_elevesLocaux) {
            try {
                aJour = m_elevesLocaux->actualiser(*db);
            } catch (...) {
                // An update interrupted by an exception may have changed part of the reading, so
                // it is dropped before the error goes on. The next call starts from a whole
                // reading.
                m_elevesLocaux.reset();
                throw;
            }
        }
        if (!aJour) {
            // Released before the new reading, so two copies are not held at once and nothing
            // outdated remains if lire() throws.
            m_elevesLocaux.reset();
            m_elevesLocaux = ElevesLocaux::lire(*db);
        }
    }
    // An unreadable record makes this throw without discarding the reading, so a query whose
    // filters leave that student out can still succeed.
    return m_elevesLocaux->page(classeId, page, pageSize, repertoire, search);
}

void ElevesRepository::oublierElevesLocaux()
{
    m_elevesLocaux.reset();
}

// ---- one student ----

QCoro::Task<EleveDetail> ElevesRepository::obtenir(QString id)
{
    const auto enLigne = [&]() -> QCoro::Task<EleveDetail> {
        const ApiResponse response = co_await m_api.get(cheminEleve(id));
        co_return EleveDetail::fromJson(reponseObjet(response, u"élève"_s));
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(m_offline, enLigne, [&] { return _obtenirLocal(id); });
}

// Rebuilds the JSON object that EleveDetail::fromJson expects, so an offline detail is decoded by
// the same code as a server answer. A missing store, student or enrolment ends in an offline
// ApiError with its own message.
EleveDetail ElevesRepository::_obtenirLocal(const QString &id) const
{
    const std::shared_ptr<LocalDb> db = m_offline.db();
    if (!db)
        throw ApiError::offline(messageEleveIntrouvable);
    const std::optional<QJsonObject> eleve = db->getPayload(tableEleves, id);
    if (!eleve)
        throw ApiError::offline(messageEleveIntrouvable);

    // Rows of one student come in stored order: the first is the enrolment, whatever its status.
    const QList<QJsonObject> inscriptions = db->listPayloads(tableInscriptions, u"eleve_id = ?"_s, { id });
    if (inscriptions.isEmpty())
        throw ApiError::offline(messageInscriptionIntrouvable);
    const QJsonObject &inscription = inscriptions.first();

    // Read once and used for both the situation and the instalment states, so that they agree even
    // if midnight passes during the computation.
    const QDate aujourdhui = m_clock.now().date();
    const situation_compte::Situation s = situation_compte::situation(
        SituationsLocales::lirePour(*db, inscription).entrees(inscription), aujourdhui);
    QJsonArray echeancier;
    for (const situation_compte::EcheanceDue &e : situation_compte::echeancier(s)) {
        echeancier.append(QJsonObject {
            { u"echeance_id"_s, e.id },
            { u"ligne_id"_s, e.ligneId },
            { u"ordre"_s, e.ordre },
            { u"type"_s, e.type },
            { u"libelle"_s, e.libelle },
            { u"montant"_s, e.montant },
            { u"montant_paye"_s, e.paye },
            { u"reste"_s, e.reste() },
            { u"date_limite"_s, e.dateLimite },
            { u"etat"_s, situation_compte::etatWire(e.etat(aujourdhui)) },
        });
    }
    QJsonArray lignes;
    // Every line is reported as either "obligatoire" or "souscrit": the second is the negation of
    // the first.
    for (const situation_compte::LigneSituation &l : s.lignes()) {
        lignes.append(QJsonObject { { u"ligne_id"_s, l.id }, { u"libelle"_s, l.libelle },
            { u"total_du"_s, l.du }, { u"total_paye"_s, l.paye }, { u"reste"_s, l.reste() },
            { u"obligatoire"_s, l.obligatoire }, { u"souscrit"_s, !l.obligatoire } });
    }

    return EleveDetail::fromJson({
        { u"eleve"_s, *eleve },
        { u"inscription"_s, inscription },
        { u"total_du"_s, s.totalDu },
        { u"total_paye"_s, s.totalPaye },
        { u"reste_a_payer"_s, s.resteAPayer },
        { u"trop_percu"_s, s.tropPercu },
        { u"frais_inscription_payes"_s, s.fraisInscriptionPayes },
        { u"echeancier"_s, echeancier },
        { u"lignes"_s, lignes },
    });
}

// ---- writes ----

QCoro::Task<EleveDetail> ElevesRepository::creer(NouvelEleve v)
{
    // The id is fixed before the request. If the local path follows a failed attempt, it records
    // the same student id the server may already have received.
    if (v.id.isEmpty())
        v.id = OfflineFacade::newId();
    const auto enLigne = [&]() -> QCoro::Task<EleveDetail> {
        QJsonObject body {
            { u"id"_s, v.id },
            { u"nom"_s, v.nom },
            { u"prenom"_s, v.prenom },
            { u"classe_id"_s, v.classeId },
            { u"parent_nom"_s, v.parentNom },
            { u"parent_telephone"_s, v.parentTelephone },
            { u"forcer_capacite"_s, v.forcerCapacite },
            { u"mode_acces"_s, v.modeAcces },
        };
        // A missing or empty "parent_lien" is left out of the body; "sexe" is left out only when
        // it is not set.
        if (v.parentLien && !v.parentLien->isEmpty())
            body.insert(u"parent_lien"_s, *v.parentLien);
        if (v.sexe)
            body.insert(u"sexe"_s, *v.sexe);
        const ApiResponse response = co_await m_api.post(u"/eleves"_s, body);
        co_return EleveDetail::fromJson(reponseObjet(response, u"élève"_s));
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(m_offline, enLigne, [&] { return _creerLocal(v); });
}

// Writes a student and a current enrolment locally, then queues the creation. The class must be in
// the store, since the enrolment takes its "annee_id" from it; nothing is written when it is
// absent.
QCoro::Task<EleveDetail> ElevesRepository::_creerLocal(NouvelEleve v)
{
    const QString eleveId = v.id.isEmpty() ? OfflineFacade::newId() : v.id;
    {
        // The block ends the hold on the store before the awaits below, so a suspended coroutine
        // does not keep it alive.
        const std::shared_ptr<LocalDb> db = m_offline.db();
        if (!db)
            throw ApiError::offline(messageClasseIntrouvable);
        const std::optional<QJsonObject> classe = db->getPayload(tableClasses, v.classeId);
        if (!classe)
            throw ApiError::offline(messageClasseIntrouvable);

        const QString inscriptionId = OfflineFacade::newId();
        const QString maintenant = _maintenantUtc();
        // This matricule is stored in the local record but is not part of the queued payload.
        const QString matricule = OfflineFacade::provisionalMatricule();

        const QJsonObject eleve {
            { u"id"_s, eleveId },
            { u"matricule"_s, matricule },
            { u"nom"_s, v.nom },
            { u"prenom"_s, v.prenom },
            { u"sexe"_s, jsonOuNull(v.sexe) },
            { u"date_naissance"_s, QJsonValue::Null },
            { u"parent_nom"_s, v.parentNom },
            { u"parent_telephone"_s, v.parentTelephone },
            { u"parent_lien"_s, jsonOuNull(v.parentLien) },
            { u"updated_at"_s, maintenant },
        };
        // The enrolment's id also goes into the payload as "client_inscription_id", so the local
        // row and the queued creation name the same enrolment. Its date is the UTC day.
        const QJsonObject inscription {
            { u"id"_s, inscriptionId },
            { u"eleve_id"_s, eleveId },
            { u"classe_id"_s, v.classeId },
            { u"annee_id"_s, nullSiAbsente(classe->value("annee_id"_L1)) },
            { u"date_inscription"_s, maintenant.left(10) },
            { u"statut"_s, Inscription::statutInscrit },
            { u"updated_at"_s, maintenant },
        };
        // No capacity check and no access mode offline: the server decides when the mutation arrives.
        const QJsonObject payload {
            { u"nom"_s, v.nom },
            { u"prenom"_s, v.prenom },
            { u"classe_id"_s, v.classeId },
            { u"parent_nom"_s, v.parentNom },
            { u"parent_telephone"_s, v.parentTelephone },
            { u"parent_lien"_s, jsonOuNull(v.parentLien) },
            { u"sexe"_s, jsonOuNull(v.sexe) },
            { u"date_naissance"_s, QJsonValue::Null },
            { u"forcer_capacite"_s, v.forcerCapacite },
            { u"client_inscription_id"_s, inscriptionId },
        };
        // The student, the enrolment and the mutation are handed over in one call, with eleveId as
        // the last argument because the payload itself has no student id.
        db->enregistrerLocalEtOutbox({ { tableEleves, { eleve } }, { tableInscriptions, { inscription } } },
            u"eleve"_s, u"create"_s, payload, eleveId);
    }
    co_await _notifier();
    // Read back through obtenir() after the callback has finished, so the answer follows the same
    // choice between server and store as any other read of a student.
    co_return co_await obtenir(eleveId);
}

QCoro::Task<Eleve> ElevesRepository::modifier(QString id, ModificationEleve v)
{
    const auto enLigne = [&]() -> QCoro::Task<Eleve> {
        QJsonObject body {
            { u"nom"_s, v.nom },
            { u"prenom"_s, v.prenom },
            { u"parent_nom"_s, v.parentNom },
            { u"parent_telephone"_s, v.parentTelephone },
            { u"parent_lien"_s, jsonOuNull(v.parentLien) },
            // Null clears the sex on the server; leaving the key out would keep the old one.
            { u"sexe"_s, jsonOuNull(v.sexe) },
        };
        const ApiResponse response = co_await m_api.patch(cheminEleve(id), body);
        co_return Eleve::fromJson(reponseObjet(response, u"élève"_s));
    };
    co_return co_await OfflineFirst::enLigneSinonLocal(
        m_offline, enLigne, [&] { return _modifierLocal(id, v); });
}

QCoro::Task<Eleve> ElevesRepository::_modifierLocal(QString id, ModificationEleve v)
{
    // Declared outside the block so that it outlives the hold on the store, which ends before the
    // callback is awaited.
    Eleve resultat;
    {
        const std::shared_ptr<LocalDb> db = m_offline.db();
        if (!db)
            throw ApiError::offline(messageEleveIntrouvable);
        const std::optional<QJsonObject> stocke = db->getPayload(tableEleves, id);
        if (!stocke)
            throw ApiError::offline(messageEleveIntrouvable);

        // Starting from the stored record keeps the fields the form does not handle, such as the
        // matricule.
        QJsonObject copie = *stocke;
        copie.insert(u"nom"_s, v.nom);
        copie.insert(u"prenom"_s, v.prenom);
        copie.insert(u"parent_nom"_s, v.parentNom);
        copie.insert(u"parent_telephone"_s, v.parentTelephone);
        copie.insert(u"parent_lien"_s, jsonOuNull(v.parentLien));
        copie.insert(u"sexe"_s, jsonOuNull(v.sexe));
        // The form has no birth date: the stored one is kept, so that the update pushed later does not
        // erase it on the server.
        copie.insert(u"date_naissance"_s, nullSiAbsente(stocke->value("date_naissance"_L1)));
        // Keeps the time of the version this change was made on. With a stored "updated_at" of T1
        // and a change at T2, the record holds T1 as its base and T2 as its new time.
        copie.insert(u"base_updated_at"_s, nullSiAbsente(stocke->value("updated_at"_L1)));
        copie.insert(u"updated_at"_s, _maintenantUtc());

        // Read before writing: a record that cannot be shown is not stored either.
        resultat = Eleve::fromJson(copie);

        // The id is set first, so the payload has one even if the record lacks it; a record that
        // holds its own "id" overwrites it in the loop.
        QJsonObject payload { { u"id"_s, id } };
        for (auto it = copie.constBegin(); it != copie.constEnd(); ++it)
            payload.insert(it.key(), it.value());
        db->enregistrerLocalEtOutbox({ { tableEleves, { copie } } }, u"eleve"_s, u"update"_s, payload);
    }
    co_await _notifier();
    co_return resultat;
}

// There is no local path: offline, nothing is stored or queued. If the server call throws, the
// callback is not run.
QCoro::Task<> ElevesRepository::supprimer(QString id)
{
    co_await OfflineFirst::serveur(m_api.del(cheminEleve(id)));
    co_await _notifier();
}

// Same course as supprimer(): the callback runs only after the server call has succeeded, and the
// local store is not written here.
QCoro::Task<> ElevesRepository::sortirAnnee(QString id)
{
    co_await OfflineFirst::serveur(m_api.post(cheminEleve(id, u"/sortir-annee"_s)));
    co_await _notifier();
}
