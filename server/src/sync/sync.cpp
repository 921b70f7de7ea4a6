/*
 * Takes in the changes that devices made without a connection and gives back the rows that changed
 * on the server. A push runs its mutations one after the other, each in its own savepoint:
 * appliquer finds the handler, which returns an Issue, and the outcome is stored under the
 * device's mutation id so that a repeat is answered instead of applied again. An edit made on a
 * stale copy becomes a conflict row, which pull hands out while it is open and resoudre closes.
 * The school's seq counter ties the two directions together: writes are stamped with it, and pull
 * returns the rows stamped after the device's cursor, up to the counter's value at the start.
 */
#include "sync/sync.h"

#include "classes/bareme.h"
#include "classes/classes.h"
#include "common/point_de_crash.h"
#include "eleves/eleves.h"
#include "facturation/annees.h"
#include "facturation/lignes_facturation.h"
#include "http/router.h"
#include "paiements/paiements.h"
#include "store/changes.h"
#include "store/colonnes.h"

#include <QDateTime>
#include <QHash>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// A push of 100 mutations is accepted; one of 101 is refused whole, before the first is applied.
constexpr int kMaxMutations = 100;
constexpr int kMaxDeviceId = 100;
constexpr int kMaxMotif = 300;

QString jsonTexte(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that does not hold a JSON object gives an empty object, so callers see absent keys rather
// than an error.
QJsonObject jsonObjet(const QString &texte)
{
    return QJsonDocument::fromJson(texte.toUtf8()).object();
}

// Gives an invalid QDateTime when neither form reads the text, so callers must test isValid. Text
// without a zone or offset is taken as local time by Qt.
QDateTime lireInstant(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

// True when the device's copy was taken before the server's last write.
bool copiePerimee(const QJsonValue &base, const QString &serveur)
{
    // A device that sends no base makes no claim about the copy it edited: the edit goes through
    // without a staleness check.
    if (!base.isString() || base.toString().isEmpty())
        return false;
    // Compared as instants, because texts with different offsets sort wrongly: a base of
    // 10:00:00+02:00 is 08:00 UTC, hence older than a server time of 09:00:00Z, though its text
    // sorts after it. Equal instants are not stale.
    const QDateTime b = lireInstant(base.toString());
    const QDateTime s = lireInstant(serveur);
    if (b.isValid() && s.isValid())
        return b < s;
    // When either side cannot be read as a date, plain text order decides.
    return base.toString() < serveur;
}

// True when the server's last write of the record came from this same device's sync: the
// device's copy then descends from it, whatever local time its own edits carried (a student
// created offline and edited again before the push carries a base older than the server's).
bool derniereEcritureDuPoste(Database &db, const QString &etablissementId, const QString &deviceId,
    const QString &entite, const QString &id, const QString &serveur)
{
    // A push may come without a device id; its writes can then not be attributed to a device, so
    // the stale copy stays a conflict.
    if (deviceId.isEmpty())
        return false;
    // The path follows the shape push stores in `resultat`: for "eleve" it is $.result.eleve,
    // under which the query reads `id` and `updated_at`. Changing the stored shape or the
    // handlers' result keys would make this lookup find nothing.
    const QString chemin = u"$.result.%1"_s.arg(entite);
    // Takes this device's newest applied mutation on the record; rowid settles the order of rows
    // that share a created_at. Duplicates and conflicts are left out because they wrote nothing to
    // the record.
    const QVariant v = db.scalar(
        u"SELECT json_extract(resultat, ?3 || '.updated_at') FROM sync_mutations "
        "WHERE etablissement_id = ?1 AND device_id = ?2 AND entite = ?4 AND statut = 'applied' "
        "AND json_extract(resultat, ?3 || '.id') = ?5 ORDER BY created_at DESC, rowid DESC LIMIT 1"_s,
        { etablissementId, deviceId, chemin, entite, id });
    // Equality, not order, is the test: as soon as another write has given the record a new
    // updated_at, the stored one no longer matches and the edit counts as stale.
    return v.isValid() && v.toString() == serveur;
}

// What one applied mutation gives back.
struct Issue {
    QString statut = u"applied"_s; // "applied", "duplicate" or "conflict"
    // Records keyed by entity ("eleve", "inscription", "classe", "paiement") or the "echeances"
    // list; rafraichir relies on these keys to read them again when the push is repeated.
    QJsonObject result;
    // The ids and numbers the record really has on the server, for the device to put in place of
    // its own. Left empty by updates, for which push answers null.
    QJsonObject remap;
    // For a conflict this text serves twice: as the reason in the conflict row and as the error
    // given to the device.
    QString erreur;
    // For a conflict: the record concerned and the server's version of it.
    QString entiteId;
    QJsonObject serveur;
};

// One entry of the pushed list. Texts that are missing or of another type are read as empty, so
// handlers test for emptiness. clientEntityId is the id the device chose for a record it created,
// while updates name their record in the payload; deviceId is the same for the whole push.
struct Mutation {
    QString clientMutationId;
    QString entity;
    QString op;
    QString clientEntityId;
    QJsonObject payload;
    QString deviceId;
};

// Returned rather than thrown, on purpose for push: a thrown refusal is rolled back and leaves no
// trace, whereas a returned conflict is recorded with both versions and can be resolved later.
Issue conflit(const QString &entiteId, const QJsonObject &serveur, const QString &raison)
{
    Issue i;
    i.statut = u"conflict"_s;
    i.entiteId = entiteId;
    i.serveur = serveur;
    i.erreur = raison;
    return i;
}

// --- students -------------------------------------------------------------------------

// A creation whose id is already used (a device's online attempt went through before it fell back
// to its outbox) answers the record as it is now, whatever happened to it since, and writes nothing.
Issue dejaCree(QJsonObject result, QJsonObject remap = {})
{
    Issue i;
    i.statut = u"duplicate"_s;
    i.result = std::move(result);
    i.remap = std::move(remap);
    return i;
}

// Creates the student and the enrolment together. Before writing, it looks for the device's id
// among the existing students, then among the deletions; both cases are answered as duplicates,
// the deleted one with an empty result. Without a device id neither test can be made and a new
// student is created.
Issue eleveCreer(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::ecrireEleves);
    if (!m.clientEntityId.isEmpty()) {
        if (eleveExistant(ctx, m.clientEntityId)) {
            const QJsonObject eleve = eleveJson(ctx.db, m.clientEntityId);
            // The enrolment is looked up for the caller's year. A student who has none there is
            // answered without the inscription keys, instead of with an empty id.
            const QString inscriptionId = inscriptionAffichee(ctx.db, m.clientEntityId, ctx.caller.anneeId);
            QJsonObject result { { u"eleve"_s, eleve } };
            QJsonObject remap { { u"eleve_id"_s, m.clientEntityId }, { u"matricule"_s, eleve.value(u"matricule"_s) } };
            if (!inscriptionId.isEmpty()) {
                result.insert(u"inscription"_s, inscriptionJson(ctx.db, inscriptionId));
                remap.insert(u"inscription_id"_s, inscriptionId);
            }
            return dejaCree(result, remap);
        }
        // Deleted since: the pull carries the deletion; bringing the student back would undo it.
        if (ctx.db.exists(u"SELECT 1 FROM suppressions WHERE etablissement_id = ? AND entite = 'eleves' "
                          "AND entite_id = ?"_s,
                { ctx.etablissementId(), m.clientEntityId }))
            return dejaCree({});
    }
    // Both ids chosen by the device are passed on, but the remap below is built from the id
    // creerEleve returns and the enrolment found for it, so the device learns what was really
    // stored.
    NouvelEleve e = lireNouvelEleve(m.payload);
    e.eleveId = m.clientEntityId;
    e.inscriptionId = m.payload.value(u"client_inscription_id"_s).toString();
    // The child was admitted at the desk without a connection: the class capacity could not
    // be checked then, and refusing now would lose the enrolment.
    e.forcerCapacite = true;
    const QString id = creerEleve(ctx, e);
    const QString inscriptionId = inscriptionAffichee(ctx.db, id, ctx.caller.anneeId);
    const QJsonObject eleve = eleveJson(ctx.db, id);
    Issue i;
    i.result
        = QJsonObject { { u"eleve"_s, eleve }, { u"inscription"_s, inscriptionJson(ctx.db, inscriptionId) } };
    i.remap = QJsonObject { { u"eleve_id"_s, id }, { u"inscription_id"_s, inscriptionId },
        { u"matricule"_s, eleve.value(u"matricule"_s) } };
    return i;
}

// Refuses a stale edit before anything is written, then passes on the fields the device may
// change. The server's state is read once, so the version compared, the names in the message and
// the record kept in the conflict all agree.
Issue eleveModifier(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::ecrireEleves);
    const QString id = m.payload.value(u"id"_s).toString();
    exigerEleve(ctx, id);
    const QJsonObject actuel = eleveJson(ctx.db, id);
    // Both tests are needed. A device that creates a student at 09:00 and edits it at 09:05, then
    // pushes at 11:00, sends a base older than the server's 11:00 write; since that write was its
    // own, the edit is accepted. Had someone else written at 11:30, the stored time would differ
    // and the edit would be a conflict.
    if (copiePerimee(m.payload.value(u"base_updated_at"_s), actuel.value(u"updated_at"_s).toString())
        && !derniereEcritureDuPoste(ctx.db, ctx.etablissementId(), m.deviceId, u"eleve"_s, id,
            actuel.value(u"updated_at"_s).toString()))
        return conflit(id, actuel,
            u"L’élève %1 %2 a été modifié sur le serveur après votre modification hors ligne."_s.arg(
                actuel.value(u"prenom"_s).toString(), actuel.value(u"nom"_s).toString()));
    // Only the fields a device edits; its copy always clears the birth date, which it never
    // shows, so that key is left alone.
    QJsonObject champs;
    // A key missing from the payload is not passed on, which is different from a key sent empty:
    // the first asks for no change, the second goes to modifierEleve as a value.
    for (const auto &k :
        { u"nom"_s, u"prenom"_s, u"parent_nom"_s, u"parent_telephone"_s, u"parent_lien"_s, u"sexe"_s }) {
        if (m.payload.contains(k))
            champs.insert(k, m.payload.value(k));
    }
    Issue i;
    i.result = QJsonObject { { u"eleve"_s, modifierEleve(ctx, id, champs) } };
    return i;
}

// --- classes --------------------------------------------------------------------------

Issue classeCreer(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::ecrireClasses);
    // The device's id is handed over with the payload, and the remap returns the id creerClasse
    // gives back, whether or not the device had chosen one.
    const QString id = creerClasse(ctx, m.payload, m.clientEntityId, { { u"hors_ligne"_s, true } });
    Issue i;
    i.result = QJsonObject { { u"classe"_s, classeJson(ctx.db, id, ctx.services.aujourdhui()) } };
    i.remap = QJsonObject { { u"classe_id"_s, id } };
    return i;
}

// Same staleness rule as eleveModifier, with the record read under "classe". Here the payload goes
// whole to modifierClasse, without a filter on its fields.
Issue classeModifier(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::ecrireClasses);
    const QString id = m.payload.value(u"id"_s).toString();
    exigerClasse(ctx, id);
    const QJsonObject actuelle = classeJson(ctx.db, id, ctx.services.aujourdhui());
    if (copiePerimee(m.payload.value(u"base_updated_at"_s), actuelle.value(u"updated_at"_s).toString())
        && !derniereEcritureDuPoste(ctx.db, ctx.etablissementId(), m.deviceId, u"classe"_s, id,
            actuelle.value(u"updated_at"_s).toString()))
        return conflit(id, actuelle,
            u"La classe %1 a été modifiée sur le serveur après votre modification hors ligne."_s.arg(
                actuelle.value(u"nom"_s).toString()));
    const QJsonObject classe = modifierClasse(ctx, id, m.payload, { { u"hors_ligne"_s, true } });
    Issue i;
    i.result = QJsonObject { { u"classe"_s, classe } };
    return i;
}

// --- fee scales -----------------------------------------------------------------------

// The class's fee scale line of a type: the same choice as the fee scale endpoint.
QString ligneBareme(RequestContext &ctx, const QString &anneeId, const QString &type)
{
    return ligneBaremeClasse(ctx, anneeId, type);
}

// Ordered by the fee line's allocation order, then type, then rank, so the list is stable between
// calls. Each instalment is read by its own id, in the same form as elsewhere.
QJsonArray echeancesDeClasse(Database &db, const QString &classeId)
{
    Statement st = db.prepare(
        u"SELECT e.id FROM echeances e JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
        "WHERE e.classe_id = ? ORDER BY l.ordre_imputation, l.type, e.ordre"_s);
    st.bind(1, classeId);
    QJsonArray out;
    while (st.step())
        out.append(echeanceJson(db, st.columnText(0)));
    return out;
}

// Replaces a class's schedule one fee type at a time, then gives the new rows the ids the device
// already uses. Only types present in the list are touched: an empty list changes nothing and
// answers the current schedule, so it does not clear the class.
Issue echeancesRemplacer(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString classeId = m.payload.value(u"classe_id"_s).toString();
    exigerClasse(ctx, classeId);
    if (!m.payload.value(u"echeances"_s).isArray())
        throw ApiException::validation(u"La liste des échéances est obligatoire."_s);
    const QString anneeId
        = ctx.db.scalar(u"SELECT annee_id FROM classes WHERE id = ?"_s, { classeId }).toString();

    // Grouped by fee type, in the order each type first appears.
    QStringList types;
    // QHash keeps no order, so `types` holds the sequence in which the groups are handled.
    QHash<QString, QList<QJsonObject>> groupes;
    for (const QJsonValue &v : m.payload.value(u"echeances"_s).toArray()) {
        const QJsonObject e = v.toObject();
        QString type = e.value(u"type"_s).toString();
        // Any type other than these two, a missing one included, joins the single AUTRE group and
        // so ends up on one fee line.
        if (type != u"INSCRIPTION"_s && type != u"SCOLARITE"_s)
            type = u"AUTRE"_s;
        if (!types.contains(type))
            types << type;
        groupes[type].append(e);
    }
    for (const QString &type : types) {
        const QString ligneId = ligneBareme(ctx, anneeId, type);
        const QList<QJsonObject> &valeurs = groupes.value(type);
        QJsonArray liste;
        // Ranks are given afresh from 1 within each type, by position in the list; the device's
        // own ranks are ignored. Instalments sent as SCOLARITE, INSCRIPTION, SCOLARITE give
        // SCOLARITE ranks 1 and 2 and INSCRIPTION rank 1. The id matching below depends on this
        // numbering.
        for (qsizetype i = 0; i < valeurs.size(); ++i) {
            const QJsonObject &v = valeurs.at(i);
            liste.append(QJsonObject { { u"ordre"_s, i + 1 }, { u"libelle"_s, v.value(u"libelle"_s) },
                { u"montant"_s, v.value(u"montant"_s) }, { u"date_limite"_s, v.value(u"date_limite"_s) } });
        }
        // The ids present before the replacement. Comparing with them afterwards tells a row that
        // was kept, whose id must not change, from one just inserted.
        QSet<QString> avant;
        {
            Statement st = ctx.db.prepare(
                u"SELECT id FROM echeances WHERE ligne_facturation_id = ? AND classe_id = ?"_s);
            st.bindAll({ ligneId, classeId });
            while (st.step())
                avant.insert(st.columnText(0));
        }
        remplacerEcheances(ctx, ligneId, classeId, liste);
        // A new instalment takes the id the device gave it, so that its copy is replaced in place.
        Statement st = ctx.db.prepare(
            u"SELECT id, ordre FROM echeances WHERE ligne_facturation_id = ? AND classe_id = ? ORDER BY ordre"_s);
        st.bindAll({ ligneId, classeId });
        // The rows are collected before any id is changed, so the query is not still walking the
        // table that the updates modify.
        QList<std::pair<QString, int>> apres;
        while (st.step())
            apres.append({ st.columnText(0), int(st.columnInt64(1)) });
        for (const auto &[id, ordre] : apres) {
            // The rank leads back to the device's entry: rank 2 is valeurs.at(1). A rank outside
            // 1..size has no entry, and without this test the access would run past the list.
            if (avant.contains(id) || ordre < 1 || ordre > valeurs.size())
                continue;
            // The device's id is taken only if it is a non-null UUID that no instalment uses, in
            // the whole table and not just this class, as ids are looked up without the class.
            // Otherwise the row keeps the server's id and the device learns it from the list
            // returned.
            const QString voulu = valeurs.at(ordre - 1).value(u"id"_s).toString();
            if (voulu.isEmpty() || QUuid::fromString(voulu).isNull()
                || ctx.db.exists(u"SELECT 1 FROM echeances WHERE id = ?"_s, { voulu }))
                continue;
            ctx.db.exec(u"UPDATE echeances SET id = ? WHERE id = ?"_s, { voulu, id });
        }
    }
    Issue i;
    i.result = QJsonObject { { u"echeances"_s, echeancesDeClasse(ctx.db, classeId) } };
    return i;
}

// --- payments -------------------------------------------------------------------------

Issue paiementCreer(RequestContext &ctx, const Mutation &m)
{
    // Records money already received, so the handler bends where it can: a payment known under the
    // device's id is answered as it stands, before the payload is even read, and a targeted line
    // or a date that cannot be used is replaced instead of refused.
    ctx.exiger(droits::Action::encaisser);
    if (!m.clientEntityId.isEmpty()) {
        if (const auto deja = paiementDejaEnregistre(ctx.db, ctx.etablissementId(), m.clientEntityId))
            return dejaCree(paiementResultJson(ctx.db, *deja),
                { { u"paiement_id"_s, deja->id }, { u"numero_recu"_s, deja->numeroRecu } });
    }
    NouveauPaiement p = lireNouveauPaiement(m.payload);
    p.id = m.clientEntityId;
    p.sansImputationPermise = true;
    p.utilisateurId = ctx.caller.utilisateurId;
    p.clientMutationId = m.clientMutationId;
    // Kept outside the try below: a payment whose enrolment is refused here is rejected, since
    // there is nothing to fall back to, unlike a targeted line.
    exigerInscription(ctx.db, ctx.etablissementId(), p.inscriptionId);
    try {
        verifierLigneCiblee(ctx.db, ctx.etablissementId(), p.inscriptionId, p.ligneCibleeId);
    } catch (const ApiException &) {
        // The money was received: a line that no longer applies falls back to the automatic order.
        p.ligneCibleeId.clear();
    }
    // The day the money was collected, when the device tells it and it is not in the future.
    p.datePaiement = instantPaiement(ctx.services);
    // Starts from the server's own time, set above; the device's date replaces it only if it can
    // be read and passes the test below.
    const QString date = m.payload.value(u"date_paiement"_s).toString();
    if (!date.isEmpty()) {
        QDateTime dt = lireInstant(date);
        if (!dt.isValid() && date.size() == 10) {
            const QDate d = QDate::fromString(date, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, ctx.services.maintenant().time(), Qt::UTC);
        }
        // The 60 seconds absorb a device clock slightly ahead. At 10:00:00 on the server, 10:00:45
        // is kept and 10:02:00 is dropped for the server's time. What is kept is stored in UTC
        // with milliseconds.
        if (dt.isValid() && dt <= ctx.services.maintenant().addSecs(60))
            p.datePaiement = dt.toUTC().toString(Qt::ISODateWithMs);
    }
    const PaiementEnregistre e
        = enregistrerPaiement(ctx.db, ctx.etablissementId(), p, ctx.services.horodatage());
    // enregistrerPaiement can itself find the payment already recorded; the log entry is skipped
    // then, so one payment is not logged as collected twice.
    if (!e.dejaEnregistre)
        journaliser(ctx, u"PAIEMENT_ENCAISSE"_s, u"paiement"_s, e.id,
            { { u"numero_recu"_s, e.numeroRecu }, { u"montant"_s, p.montant }, { u"mode"_s, p.mode },
                { u"hors_ligne"_s, true } });
    Issue i;
    i.result = paiementResultJson(ctx.db, e);
    i.remap = QJsonObject { { u"paiement_id"_s, e.id }, { u"numero_recu"_s, e.numeroRecu } };
    return i;
}

Issue paiementAnnuler(RequestContext &ctx, const Mutation &m)
{
    ctx.exiger(droits::Action::annulerPaiement);
    const QString id = m.payload.value(u"id"_s).toString();
    exigerPaiement(ctx.db, ctx.etablissementId(), id);
    // Trimmed before it is measured, so surrounding spaces do not count: 300 characters pass, 301
    // are refused.
    QString motif = m.payload.value(u"motif"_s).toString().trimmed();
    if (motif.size() > kMaxMotif)
        throw ApiException::validation(u"Le motif ne doit pas dépasser %1 caractères."_s.arg(kMaxMotif),
            { { u"champs"_s, QJsonObject { { u"motif"_s, u"%1 caractères au plus."_s.arg(kMaxMotif) } } } });
    // Also reached by a reason made of spaces, which the trim has emptied. A cancellation made
    // offline is not refused for lack of one.
    if (motif.isEmpty())
        motif = u"Annulé hors ligne"_s;
    // Cancelling twice leaves the first cancellation as it was.
    if (annulerPaiement(ctx.db, ctx.etablissementId(), id, motif, ctx.services.horodatage()))
        journaliser(ctx, u"PAIEMENT_ANNULE"_s, u"paiement"_s, id,
            { { u"motif"_s, motif }, { u"hors_ligne"_s, true } });
    Issue i;
    i.result = QJsonObject { { u"paiement"_s, paiementJson(ctx.db, id) } };
    return i;
}

// Finds the handler by "entity/op", for instance "paiement/annuler". A pair not in the table gives
// a null pointer and is refused, which push reports as rejected for that mutation alone. A new
// operation needs its line here; its role check belongs in the handler, as none is made at this
// point.
Issue appliquer(RequestContext &ctx, const Mutation &m)
{
    using Fn = Issue (*)(RequestContext &, const Mutation &);
    static const QHash<QString, Fn> table {
        { u"eleve/create"_s, eleveCreer },
        { u"eleve/update"_s, eleveModifier },
        { u"classe/create"_s, classeCreer },
        { u"classe/update"_s, classeModifier },
        { u"echeances/replace"_s, echeancesRemplacer },
        { u"paiement/create"_s, paiementCreer },
        { u"paiement/annuler"_s, paiementAnnuler },
    };
    const Fn fn = table.value(m.entity + u'/' + m.op);
    if (!fn)
        throw ApiException::validation(u"Modification non prise en charge : %1 / %2."_s.arg(m.entity, m.op));
    return fn(ctx, m);
}

// The stored result with its records read again, so that a repeated push never brings back an
// older state (a payment cancelled since, a student renamed since).
QJsonObject rafraichir(RequestContext &ctx, QJsonObject result)
{
    // Does nothing when the key is absent or its record has no id, which is why the four calls
    // below can be made for any kind of result.
    const auto relire = [&](const QString &key, const std::function<QJsonObject(const QString &)> &lire) {
        const QJsonObject o = result.value(key).toObject();
        const QString id = o.value(u"id"_s).toString();
        if (id.isEmpty())
            return;
        try {
            result.insert(key, lire(id));
        } catch (const ApiException &) {
            // Deleted since: the stored copy stands.
        }
    };
    relire(u"paiement"_s, [&](const QString &id) { return paiementJson(ctx.db, id); });
    relire(u"eleve"_s, [&](const QString &id) { return eleveJson(ctx.db, id); });
    relire(u"inscription"_s, [&](const QString &id) { return inscriptionJson(ctx.db, id); });
    relire(u"classe"_s, [&](const QString &id) { return classeJson(ctx.db, id, ctx.services.aujourdhui()); });
    // An instalment that no longer exists keeps its stored copy at its place, so the list has the
    // same length and order as when it was first answered.
    if (result.value(u"echeances"_s).isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : result.value(u"echeances"_s).toArray()) {
            const QString id = v.toObject().value(u"id"_s).toString();
            try {
                out.append(echeanceJson(ctx.db, id));
            } catch (const ApiException &) {
                out.append(v);
            }
        }
        result.insert(u"echeances"_s, out);
    }
    return result;
}

// Gives every outcome the same five keys, with null for what does not apply, so the device can
// read them without testing for their presence. Rejections add a code and details to it.
QJsonObject resultat(const QString &cmid, const QString &statut, const QJsonValue &erreur = QJsonValue::Null,
    const QJsonValue &result = QJsonValue::Null, const QJsonValue &remap = QJsonValue::Null)
{
    return QJsonObject { { u"client_mutation_id"_s, cmid }, { u"status"_s, statut }, { u"error"_s, erreur },
        { u"remap"_s, remap }, { u"result"_s, result } };
}

// conflitJson reads these columns by position, so a change of order must be made in both places.
// The prefix obliges each query to name the table `c`; pull needs it because it joins
// sync_mutations, which has columns of the same names.
const QString kColonnesConflit
    = u"c.id, c.client_mutation_id, c.entite, c.entite_id, c.raison, c.payload, c.device_id, c.resolu, "
      "c.resolution, c.resolu_at, c.created_at, c.updated_at"_s;

// Expects a statement already on a row selected with kColonnesConflit. The stored payload holds
// both versions, which push wrote as "local" and "server"; they are split into two keys here.
QJsonObject conflitJson(Database &, const Statement &st)
{
    const QJsonObject payload = jsonObjet(st.columnText(5));
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"client_mutation_id"_s, st.columnText(1) },
        { u"entity"_s, st.columnText(2) }, { u"entity_id"_s, st.columnText(3) },
        { u"reason"_s, st.columnText(4) }, { u"local"_s, payload.value(u"local"_s) },
        { u"server"_s, payload.value(u"server"_s) }, { u"device_id"_s, texteOuNull(st, 6) },
        { u"resolved"_s, st.columnBool(7) }, { u"resolution"_s, texteOuNull(st, 8) },
        { u"resolved_at"_s, texteOuNull(st, 9) }, { u"created_at"_s, st.columnText(10) },
        { u"updated_at"_s, st.columnText(11) } };
}

// Applies the mutations in the order sent and answers one result for each, in the same order.
// Faults of the envelope (no list, too many entries, a bad device id) refuse the whole push before
// any write; after that, a fault in a mutation costs that mutation alone. Order matters to the
// device: an edit may rest on a creation earlier in the same list.
Response push(RequestContext &ctx)
{
    // Texts are checked per mutation below: one bad mutation is rejected, not the whole push.
    const QJsonObject body = ctx.req.jsonBodyNonVerifie();
    const QJsonValue mutations = body.value(u"mutations"_s);
    if (!mutations.isArray())
        throw ApiException::validation(u"La liste des modifications est obligatoire."_s,
            { { u"champs"_s, QJsonObject { { u"mutations"_s, u"Liste attendue."_s } } } });
    if (mutations.toArray().size() > kMaxMutations)
        throw ApiException::validation(
            u"Trop de modifications en un envoi (%1 au plus)."_s.arg(kMaxMutations));
    verifierTextes(body.value(u"device_id"_s), u"device_id"_s);
    const QString deviceId = body.value(u"device_id"_s).toString();
    if (deviceId.size() > kMaxDeviceId)
        throw ApiException::validation(
            u"L’identifiant du poste ne doit pas dépasser %1 caractères."_s.arg(kMaxDeviceId),
            { { u"champs"_s,
                QJsonObject { { u"device_id"_s, u"%1 caractères au plus."_s.arg(kMaxDeviceId) } } } });
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();

    QJsonArray results;
    for (const QJsonValue &v : mutations.toArray()) {
        const QJsonObject o = v.toObject();
        Mutation m;
        m.clientMutationId = o.value(u"client_mutation_id"_s).toString();
        m.entity = o.value(u"entity"_s).toString();
        m.op = o.value(u"op"_s).toString();
        m.clientEntityId = o.value(u"client_entity_id"_s).toString();
        m.payload = o.value(u"payload"_s).toObject();
        m.deviceId = deviceId;
        // The id is the key under which the outcome is remembered, so a mutation without a usable
        // one cannot be applied: a repeat could not be recognised.
        if (m.clientMutationId.isEmpty() || m.clientMutationId.size() > 64
            || !o.value(u"payload"_s).isObject()) {
            results.append(resultat(m.clientMutationId, u"rejected"_s, u"Modification illisible."_s));
            continue;
        }

        // Looked up afresh for each mutation, so an id that appears twice in one push is caught
        // too: the second finds the row the first has just stored.
        bool connue = false;
        QString statutConnu, resultatConnu, erreurConnue;
        {
            Statement deja = db.prepare(u"SELECT statut, resultat, erreur FROM sync_mutations "
                                        "WHERE etablissement_id = ? AND client_mutation_id = ?"_s);
            deja.bindAll({ etab, m.clientMutationId });
            if (deja.step()) {
                connue = true;
                statutConnu = deja.columnText(0);
                resultatConnu = deja.columnText(1);
                erreurConnue = deja.columnText(2);
            }
        }
        if (connue) {
            // A known conflict is answered as a conflict again, with its first reason, and adds no
            // second conflict row.
            if (statutConnu == u"conflict"_s) {
                results.append(resultat(m.clientMutationId, u"conflict"_s, erreurConnue));
            } else {
                // Whether the first outcome was "applied" or "duplicate", the repeat is answered
                // "duplicate", with the records as they are now and the remap as it was stored.
                const QJsonObject stocke = jsonObjet(resultatConnu);
                results.append(resultat(m.clientMutationId, u"duplicate"_s, QJsonValue::Null,
                    rafraichir(ctx, stocke.value(u"result"_s).toObject()), stocke.value(u"remap"_s)));
            }
            continue;
        }

        // Each mutation stands alone: a refusal undoes its own writes only.
        db.execScript(u"SAVEPOINT mutation"_s);
        try {
            // Inside the try, so a bad text rejects this mutation alone. Every earlier mutation
            // has added exactly one result, so results.size() is this one's index in the list,
            // from 0.
            verifierTextes(o, u"mutations[%1]"_s.arg(results.size()));
            Issue issue = appliquer(ctx, m);
            const QString at = ctx.services.horodatage();
            if (issue.statut == u"conflict"_s) {
                // A conflict must leave no change to the data. ROLLBACK TO undoes the handler's
                // writes but keeps the savepoint open, so the conflict row and the mutation row
                // that follow are still written inside it, and kept together by the RELEASE.
                db.execScript(u"ROLLBACK TO mutation"_s);
                const Stamp s = tamponner(ctx);
                db.exec(
                    u"INSERT INTO sync_conflits(id, etablissement_id, client_mutation_id, device_id, entite, "
                    "entite_id, raison, payload, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    { nouvelId(), etab, m.clientMutationId,
                        deviceId.isEmpty() ? QVariant() : QVariant(deviceId), m.entity, issue.entiteId,
                        issue.erreur,
                        jsonTexte(QJsonObject { { u"local"_s, m.payload }, { u"server"_s, issue.serveur } }),
                        s.seq, s.at, s.at });
            }
            // Written in the same savepoint as the handler's changes: both are kept or neither is.
            // Otherwise a repeat could apply a payment twice, or be told of one that was lost.
            // Refusals and errors leave no row here, so the device can send the same mutation id
            // again and have it tried anew.
            db.exec(u"INSERT INTO sync_mutations(etablissement_id, client_mutation_id, device_id, "
                    u"utilisateur_id, entite, "
                    "op, statut, resultat, erreur, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                { etab, m.clientMutationId, deviceId.isEmpty() ? QVariant() : QVariant(deviceId),
                    ctx.caller.utilisateurId, m.entity, m.op, issue.statut,
                    jsonTexte(QJsonObject { { u"result"_s, issue.result }, { u"remap"_s, issue.remap } }),
                    issue.erreur.isEmpty() ? QVariant() : QVariant(issue.erreur), at });
            velaro::pointDeCrash("serveur.push.commit");
            db.execScript(u"RELEASE mutation"_s);
            if (issue.statut == u"conflict"_s)
                results.append(resultat(m.clientMutationId, u"conflict"_s, issue.erreur));
            else
                results.append(resultat(m.clientMutationId, issue.statut, QJsonValue::Null, issue.result,
                    issue.remap.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(issue.remap)));
        } catch (const ApiException &e) {
            // ROLLBACK TO alone would leave the savepoint on the stack, and the next mutation's
            // would be nested in it; the RELEASE removes it.
            db.execScript(u"ROLLBACK TO mutation; RELEASE mutation"_s);
            QJsonObject r = resultat(m.clientMutationId, u"rejected"_s, e.message());
            r.insert(u"code"_s, e.code());
            r.insert(u"details"_s, e.details());
            results.append(r);
        } catch (const std::exception &) {
            // Reported as "error", apart from "rejected", which is a refusal with a reason. The
            // device gets a fixed sentence and not the exception's own text.
            db.execScript(u"ROLLBACK TO mutation; RELEASE mutation"_s);
            results.append(resultat(m.clientMutationId, u"error"_s, u"Une erreur interne est survenue."_s));
        }
    }
    velaro::pointDeCrash("serveur.push.reponse");
    return Response::json(QJsonObject { { u"results"_s, results } });
}

// --- pull -----------------------------------------------------------------------------

struct TablePull {
    // Also compared with `entite` in `suppressions`, which is how deletions are filtered by the
    // caller's rights.
    QString cle; // the pull key and the table name
    // The right needed to read the table. A caller without it still gets the key, with an empty
    // array.
    droits::Action action;
    // "SELECT … FROM <cle> x …" and the row it reads: the rows since the cursor come in one query.
    QString select;
    // Called with the statement on a row; it must read the columns in the order in which `select`
    // names them.
    std::function<QJsonObject(Database &, const Statement &)> lire;
};

// The tables whose rows need reads of their own (a few per school): their ids, each read by id.
TablePull parId(const QString &cle, droits::Action action,
    std::function<QJsonObject(Database &, const QString &)> lire)
{
    // The outer query selects ids and `lire` then reads each record with queries of its own, hence
    // at least one more query per row. The alias x is required by the condition pull appends.
    return { cle, action, u"SELECT x.id FROM "_s + cle + u" x"_s,
        [lire = std::move(lire)](Database &d, const Statement &st) { return lire(d, st.columnText(0)); } };
}

// `select` must name its main table x and have no WHERE, as pull appends its own. Taking a plain
// function pointer lets the compiler choose the Statement overload of names such as eleveJson; a
// std::function parameter would leave them ambiguous.
TablePull parLigne(const QString &cle, droits::Action action, const QString &select,
    QJsonObject (*lire)(const Statement &))
{
    return { cle, action, select, [lire](Database &, const Statement &st) { return lire(st); } };
}

// Prepares everything that depends on the caller, then returns a response whose rows are read
// while it is being sent. The window is fixed first: since < seq <= curseur, for the rows and the
// deletions alike. An absent cursor means 0, a full pull; one that is negative or not a number is
// refused.
Response pull(RequestContext &ctx)
{
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();
    const QString sinceTexte = ctx.req.queryValue(u"since"_s).trimmed();
    qint64 since = 0;
    if (!sinceTexte.isEmpty()) {
        bool ok = false;
        since = sinceTexte.toLongLong(&ok);
        if (!ok || since < 0)
            throw ApiException::badRequest(u"Curseur de synchronisation invalide."_s);
    }
    const QString deviceId = ctx.req.queryValue(u"device_id"_s);
    // Read before the rows, and used as their upper bound. With since = 40 and a counter at 57,
    // the device gets the rows stamped 41 to 57 and the cursor 57; a row stamped 58 meanwhile is
    // left for the next pull instead of being skipped.
    const qint64 curseur
        = db.scalar(u"SELECT valeur FROM compteurs WHERE etablissement_id = ? AND cle = 'seq'"_s, { etab })
              .toLongLong();
    // A cursor from another database (the server was reset): start over.
    if (since > curseur)
        since = 0;

    // Captured by value by the class reader below, which runs after this function has returned.
    const QDate today = ctx.services.aujourdhui();
    std::vector<TablePull> tables {
        parId(u"annees"_s, droits::Action::lireAnnees, [](Database &d, const QString &id) { return anneeJson(d, id); }),
        parId(u"classes"_s, droits::Action::lireClasses,
            [today](Database &d, const QString &id) { return classeJson(d, id, today); }),
        parLigne(u"eleves"_s, droits::Action::lireEleves, selectEleves(), eleveJson),
        parLigne(u"inscriptions"_s, droits::Action::lireEleves, selectInscriptions(), inscriptionJson),
        parLigne(u"echeances"_s, droits::Action::lireEleves, selectEcheances(), echeanceJson),
        parLigne(u"paiements"_s, droits::Action::encaisser, selectPaiements(), paiementJson),
        parLigne(u"imputations"_s, droits::Action::encaisser, selectImputations(), imputationJson),
        parId(u"lignes_facturation"_s, droits::Action::lireEleves,
            [](Database &d, const QString &id) { return ligneJson(d, id); }),
        parLigne(u"lignes_facturation_classes"_s, droits::Action::lireEleves, selectLignesClasses(),
            ligneClasseJson),
        parLigne(u"souscriptions_frais"_s, droits::Action::lireEleves, selectSouscriptions(), souscriptionJson),
    };

    // Deletions carry just an entity name and an id, so this list is what keeps a caller from
    // receiving those of tables they may not read.
    QStringList lisibles;
    std::vector<std::pair<TablePull, bool>> parTable; // with whether the caller may read it
    for (TablePull &t : tables) {
        const bool lisible = ctx.aLeRole(t.action);
        if (lisible)
            lisibles << t.cle;
        parTable.emplace_back(std::move(t), lisible);
    }

    QJsonArray suppressions;
    {
        Statement st
            = db.prepare(u"SELECT entite, entite_id FROM suppressions WHERE etablissement_id = ? AND seq > ? "
                         "AND seq <= ? ORDER BY seq"_s);
        st.bindAll({ etab, since, curseur });
        while (st.step()) {
            if (lisibles.contains(st.columnText(0)))
                suppressions.append(
                    QJsonObject { { u"entity"_s, st.columnText(0) }, { u"id"_s, st.columnText(1) } });
        }
    }

    // The open conflicts of this device or of this user's pushes.
    QJsonArray conflits;
    {
        // Open conflicts are not bounded by the cursor: each pull brings them all until they are
        // resolved. The outer join keeps a conflict that matches by device even if no mutation row
        // goes with it; the user test finds those that the same person pushed from another device.
        Statement st = db.prepare(u"SELECT "_s + kColonnesConflit
            + u" FROM sync_conflits c LEFT JOIN sync_mutations m "
              "ON m.etablissement_id = c.etablissement_id AND m.client_mutation_id = c.client_mutation_id "
              "WHERE c.etablissement_id = ? AND c.resolu = 0 AND (c.device_id = ? OR m.utilisateur_id = ?) "
              "ORDER BY c.created_at, c.rowid"_s);
        st.bindAll({ etab, deviceId, ctx.caller.utilisateurId });
        while (st.step())
            conflits.append(conflitJson(db, st));
    }

    // The rows are written one by one as they are read, in the bytes a whole compact JSON object
    // would give: its keys in their sorted order, each row as QJsonDocument writes it.
    Response r;
    // Everything is captured by value because this runs once pull has returned, when its locals
    // are gone; for the same reason it reads through the Database it is given and not through ctx.
    r.flux = [parTable = std::move(parTable), etab, since, curseur, suppressions, conflits](
                 Database &d, const Response::Envoyer &envoyer) {
        // std::map walks its keys in sorted order, which gives the key order described above
        // whatever the order of insertion. The writers run in the final loop, not as they are
        // added.
        std::map<QString, std::function<void()>> cles;
        const auto tableau = [&](const QJsonArray &a) {
            envoyer(QJsonDocument(a).toJson(QJsonDocument::Compact));
        };
        cles[u"suppressions"_s] = [&] { tableau(suppressions); };
        cles[u"conflicts"_s] = [&] { tableau(conflits); };
        cles[u"cursor"_s] = [&] {
            // Sent as a JSON string, for instance "57", which the device gives back as `since`.
            envoyer('"' + QByteArray::number(curseur) + '"');
        };
        for (const auto &[t, lisible] : parTable) {
            cles[t.cle] = [&, lisible = lisible] {
                envoyer(QByteArrayLiteral("["));
                if (lisible) {
                    // The table names are the literals above, never outside input.
                    Statement st = d.prepare(
                        t.select + u" WHERE x.etablissement_id = ? AND x.seq > ? AND x.seq <= ? ORDER BY x.seq"_s);
                    st.bindAll({ etab, since, curseur });
                    bool premier = true;
                    while (st.step()) {
                        QByteArray ligne = QJsonDocument(t.lire(d, st)).toJson(QJsonDocument::Compact);
                        // The comma goes before each row but the first, since while streaming it
                        // is not known whether another row follows.
                        envoyer(premier ? ligne : QByteArrayLiteral(",") + ligne);
                        premier = false;
                    }
                }
                envoyer(QByteArrayLiteral("]"));
            };
        }
        // The rows of every table as of one moment.
        d.execScript("BEGIN");
        // Ends the transaction even when `envoyer` or a read throws halfway. Errors of the COMMIT
        // are swallowed because an exception leaving a guard's destructor would terminate the
        // program.
        const auto fin = qScopeGuard([&d] {
            try {
                if (d.inTransaction())
                    d.execScript("COMMIT");
            } catch (...) { }
        });
        envoyer(QByteArrayLiteral("{"));
        bool premiere = true;
        for (const auto &[cle, ecrire] : cles) {
            envoyer((premiere ? QByteArray() : QByteArrayLiteral(",")) + '"' + cle.toUtf8() + "\":");
            premiere = false;
            ecrire();
        }
        envoyer(QByteArrayLiteral("}"));
    };
    return r;
}

// Closes a conflict and makes the next pull deliver the server's record again. The conflict is
// looked up within the caller's school, the right is checked for the kind of record concerned, and
// the resolution is validated before anything is written.
Response resoudre(RequestContext &ctx)
{
    const QString id = ctx.req.param(u"id"_s);
    Database &db = ctx.db;
    QString entite, entiteId;
    bool dejaResolu = false;
    {
        Statement st = db.prepare(
            u"SELECT entite, entite_id, resolu FROM sync_conflits WHERE id = ? AND etablissement_id = ?"_s);
        st.bindAll({ id, ctx.etablissementId() });
        if (!st.step())
            throw ApiException::introuvable(u"Conflit introuvable."_s);
        entite = st.columnText(0);
        entiteId = st.columnText(1);
        dejaResolu = st.columnBool(2);
    }
    // The right asked is the one the original edit needed, so it can be checked only once the
    // conflict is read. These are the two entities for which handlers return conflicts.
    if (entite == u"eleve"_s)
        ctx.exiger(droits::Action::ecrireEleves);
    else if (entite == u"classe"_s)
        ctx.exiger(droits::Action::ecrireClasses);

    BodyReader r(ctx.req.jsonBody());
    // Required, and limited to 40 characters. Errors are gathered in the reader and `verifier`
    // raises them, so no write below happens with an unknown resolution.
    const QString resolution = r.texte(u"resolution"_s, u"La résolution"_s, true, 40);
    if (!resolution.isEmpty() && resolution != u"keep_server"_s && resolution != u"discard_local"_s)
        r.erreur(u"resolution"_s, u"Résolution non reconnue : « keep_server » ou « discard_local »."_s);
    r.verifier();

    // Resolving twice keeps the first resolution and its time: the second request writes and logs
    // nothing, and answers the conflict as it is stored.
    if (!dejaResolu) {
        // Either way the server's version stands; it is stamped again so that the next pull
        // brings it back to the device over its local copy.
        Stamp s = tamponner(ctx);
        db.exec(
            u"UPDATE sync_conflits SET resolu = 1, resolution = ?, resolu_at = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
            { resolution, s.at, s.seq, s.at, id });
        // A second stamp, so the record gets a seq of its own after the conflict's. Only seq is
        // changed: updated_at stays as it was, so a device holding the server's current version is
        // not found stale because of the resolution.
        s = tamponner(ctx);
        if (entite == u"eleve"_s)
            db.exec(u"UPDATE eleves SET seq = ? WHERE id = ? AND etablissement_id = ?"_s,
                { s.seq, entiteId, ctx.etablissementId() });
        else if (entite == u"classe"_s)
            db.exec(u"UPDATE classes SET seq = ? WHERE id = ? AND etablissement_id = ?"_s,
                { s.seq, entiteId, ctx.etablissementId() });
        journaliser(ctx, u"CONFLIT_RESOLU"_s, entite, entiteId, { { u"resolution"_s, resolution } });
    }
    // Read again after the writes, so the answer shows what is stored in both cases, just resolved
    // or resolved earlier.
    Statement apres = db.prepare(u"SELECT "_s + kColonnesConflit + u" FROM sync_conflits c WHERE c.id = ?"_s);
    apres.bind(1, id);
    apres.step();
    return Response::json(conflitJson(db, apres));
}

} // namespace

// Shared by the read by id and by pull, which each append their own WHERE to it; it must therefore
// end at the table and keep the alias x. souscriptionJson reads the columns by position.
const QString &selectSouscriptions()
{
    static const QString sql = u"SELECT x.id, x.inscription_id, x.ligne_facturation_id, x.actif, x.date_debut, "
                               "x.date_fin, x.updated_at FROM souscriptions_frais x"_s;
    return sql;
}

// Runs the shared query for one id and throws "introuvable" when there is no such row. The search
// is by id alone, so a caller that must stay within one school has to check that itself.
QJsonObject souscriptionJson(Database &db, const QString &id)
{
    Statement st = db.prepareCached(selectSouscriptions() + u" WHERE x.id = ?"_s);
    st.bind(1, id);
    if (!st.step())
        throw ApiException::introuvable();
    return souscriptionJson(st);
}

// Expects a statement on a row of selectSouscriptions. date_fin may be null in the database and
// stays null in the JSON, whereas the other dates are given as text.
QJsonObject souscriptionJson(const Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"inscription_id"_s, st.columnText(1) },
        { u"ligne_facturation_id"_s, st.columnText(2) }, { u"actif"_s, st.columnBool(3) },
        { u"date_debut"_s, st.columnText(4) }, { u"date_fin"_s, texteOuNull(st, 5) },
        { u"updated_at"_s, st.columnText(6) } };
}

// The name in braces is the one resoudre asks for with param("id"); the two must stay the same.
void registerSyncRoutes(Router &router)
{
    router.post(u"/sync/push"_s, push);
    router.get(u"/sync/pull"_s, pull);
    router.post(u"/sync/conflicts/{id}/resolve"_s, resoudre);
}

} // namespace velaro::server
