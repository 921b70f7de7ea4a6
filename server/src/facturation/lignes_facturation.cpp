/*
 * Manages the billing lines of a school year, the classes each line targets and the instalments
 * that make up its amount. Handlers check the right, then that the year or line belongs to the
 * caller's establishment, read the body through a BodyReader, and write only once verifier() has
 * passed. A line either has one shared set of instalments, with a NULL classe_id, or one set per
 * class when differencie_par_classe is set. remplacerEcheances replaces such a set as a whole
 * while protecting instalments that payments refer to. Rows that are written take a stamp, and
 * deleted rows are recorded with enregistrerSuppression.
 */
#include "facturation/lignes_facturation.h"

#include "classes/bareme.h"
#include "classes/classes.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

QJsonValue entierOuNull(const Statement &st, int col)
{
    return st.isNull(col) ? QJsonValue(QJsonValue::Null) : QJsonValue(st.columnInt64(col));
}

const QStringList kTypes { u"INSCRIPTION"_s, u"SCOLARITE"_s, u"AUTRE"_s };
const QStringList kPortees { u"ETABLISSEMENT"_s, u"CLASSES"_s };
const QStringList kRecurrences { u"AUCUNE"_s, u"MENSUELLE"_s };

// What later checks need from a line: its year, to validate classes, whether its instalments are
// per class, and whether it can still receive a schedule.
struct LigneInfo {
    QString anneeId;
    bool differencie = false;
    bool actif = true;
};

// The establishment is part of the query, so another establishment's line gives the same 404 as an
// unknown id. The JSON readers below do not check this, so handlers given a line id call this
// first.
LigneInfo exigerLigne(RequestContext &ctx, const QString &id)
{
    Statement st = ctx.db.prepare(u"SELECT annee_id, differencie_par_classe, actif FROM lignes_facturation "
                                  "WHERE id = ? AND etablissement_id = ?"_s);
    st.bindAll({ id, ctx.etablissementId() });
    if (!st.step())
        throw ApiException::introuvable(u"Ligne de facturation introuvable."_s);
    return LigneInfo { st.columnText(0), st.columnBool(1), st.columnBool(2) };
}

// Absent and null both give defaut: a fixed value on creation, the stored value on a change. An
// unknown value records an error and still returns defaut, so that reading goes on and the
// remaining fields can be checked before verifier() throws.
QString lireEnum(BodyReader &r, const QString &key, const QStringList &valeurs, const QString &defaut)
{
    const QJsonValue v = r.body().value(key);
    if (v.isUndefined() || v.isNull())
        return defaut;
    if (!v.isString() || !valeurs.contains(v.toString())) {
        r.erreur(key, u"Valeur non reconnue\u202F: choisissez parmi %1."_s.arg(valeurs.join(u", "_s)));
        return defaut;
    }
    return v.toString();
}

// Class ids of a body, each a class of the year in the caller's establishment.
QStringList lireClasses(RequestContext &ctx, BodyReader &r, const QString &anneeId)
{
    // Absent, null and an empty list all return no ids; a caller that must tell them apart asks
    // r.has("classe_ids").
    const QJsonValue v = r.body().value(u"classe_ids"_s);
    QStringList ids;
    if (v.isUndefined() || v.isNull())
        return ids;
    if (!v.isArray()) {
        r.erreur(u"classe_ids"_s, u"Les classes doivent être une liste."_s);
        return ids;
    }
    for (const QJsonValue &c : v.toArray()) {
        const QString id = c.toString();
        // A value that is not a string becomes an empty id and is refused here. One bad class
        // discards the whole list, which matters little since the recorded error stops the request
        // at verifier().
        if (id.isEmpty()
            || !ctx.db.exists(
                u"SELECT 1 FROM classes WHERE id = ? AND etablissement_id = ? AND annee_id = ?"_s,
                { id, ctx.etablissementId(), anneeId })) {
            r.erreur(u"classe_ids"_s, u"Une des classes choisies est introuvable pour cette année."_s);
            return {};
        }
        // Repeats are dropped, which definirClasses relies on: it would insert a class named twice
        // two times.
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

// Only active lines count, so the label of an archived line can be used again. IS NOT also holds
// against NULL, where <> would give no match, so a creation can pass an empty saufId while a
// change passes its own id.
void verifierLibelleLibre(
    RequestContext &ctx, const QString &anneeId, const QString &libelle, const QString &saufId)
{
    if (ctx.db.exists(
            u"SELECT 1 FROM lignes_facturation WHERE annee_id = ? AND libelle = ? AND actif = 1 AND id IS NOT ?"_s,
            { anneeId, libelle, saufId }))
        throw ApiException::conflit(u"LIGNE_DUPLIQUEE"_s,
            u"Une ligne de facturation active porte déjà ce libellé pour cette année."_s);
}

// Sets the targeted classes of a line to exactly `ids`.
void definirClasses(RequestContext &ctx, const QString &ligneId, const QStringList &ids)
{
    // Works by difference so that unchanged targets keep their row id and stamp. With classes A
    // and B stored and B and C wanted, A is deleted and recorded, B is not touched, and C gets a
    // new row.
    QHash<QString, QString> actuels; // classe_id -> row id
    {
        Statement st = ctx.db.prepare(
            u"SELECT id, classe_id FROM lignes_facturation_classes WHERE ligne_facturation_id = ?"_s);
        st.bind(1, ligneId);
        while (st.step())
            actuels.insert(st.columnText(1), st.columnText(0));
    }
    for (auto it = actuels.cbegin(); it != actuels.cend(); ++it) {
        if (!ids.contains(it.key())) {
            ctx.db.exec(u"DELETE FROM lignes_facturation_classes WHERE id = ?"_s, { it.value() });
            // The row is gone after the DELETE and can carry no stamp itself, so its removal has
            // to be recorded apart.
            enregistrerSuppression(ctx, u"lignes_facturation_classes"_s, it.value());
        }
    }
    for (const QString &classeId : ids) {
        if (actuels.contains(classeId))
            continue;
        const Stamp s = tamponner(ctx);
        ctx.db.exec(u"INSERT INTO lignes_facturation_classes(id, etablissement_id, ligne_facturation_id, "
                    u"classe_id, seq, "
                    "updated_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
            { nouvelId(), ctx.etablissementId(), ligneId, classeId, s.seq, s.at });
    }
}

Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireFrais);
    const QString anneeId = ctx.req.param(u"annee_id"_s);
    // This check is what limits the list to the caller's establishment; the next query filters by
    // year alone.
    if (!ctx.db.exists(u"SELECT 1 FROM annees WHERE id = ? AND etablissement_id = ?"_s,
            { anneeId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
    // Archived lines are listed too. created_at, then rowid, settle lines with the same display
    // order, so the list does not shuffle between calls.
    Statement st = ctx.db.prepare(u"SELECT id FROM lignes_facturation WHERE annee_id = ? "
                                  "ORDER BY ordre_affichage, created_at, rowid"_s);
    st.bind(1, anneeId);
    QJsonArray out;
    while (st.step())
        out.append(ligneJson(ctx.db, st.columnText(0)));
    return Response::json(out);
}

Response creer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString anneeId = ctx.req.param(u"annee_id"_s);
    if (!ctx.db.exists(u"SELECT 1 FROM annees WHERE id = ? AND etablissement_id = ?"_s,
            { anneeId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
    BodyReader r(ctx.req.jsonBody());
    const QString libelle = r.texte(u"libelle"_s, u"Le libellé"_s, true, 120);
    const std::optional<QString> code = r.texteOptionnel(u"code"_s, u"Le code"_s, 40);
    const QString type = lireEnum(r, u"type"_s, kTypes, u"AUTRE"_s);
    const QString portee = lireEnum(r, u"portee"_s, kPortees, u"ETABLISSEMENT"_s);
    const QString recurrence = lireEnum(r, u"recurrence"_s, kRecurrences, u"AUCUNE"_s);
    const std::optional<qint64> jour = r.entier(u"recurrence_jour"_s, u"Le jour de récurrence"_s, false);
    const bool differencie = r.booleen(u"differencie_par_classe"_s, false);
    const bool obligatoire = r.booleen(u"obligatoire"_s, true);
    const std::optional<qint64> ordreImputation
        = r.entier(u"ordre_imputation"_s, u"L’ordre d’imputation"_s, false);
    const qint64 ordreAffichage = r.entier(u"ordre_affichage"_s, u"L’ordre d’affichage"_s, false).value_or(1);
    // The classes are checked even when the scope is the whole establishment: an unknown id is
    // still an error, though valid ids are then not stored.
    const QStringList classes = lireClasses(ctx, r, anneeId);
    if (portee == u"CLASSES"_s && classes.isEmpty() && !r.has(u"classe_ids"_s))
        r.erreur(u"classe_ids"_s, u"Choisissez au moins une classe."_s);
    else if (portee == u"CLASSES"_s && classes.isEmpty())
        r.erreur(u"classe_ids"_s, u"Choisissez au moins une classe."_s);
    // 28 is the last day that every month has, so a monthly date exists in February too.
    if (jour && (*jour < 1 || *jour > 28))
        r.erreur(u"recurrence_jour"_s, u"Le jour de récurrence doit être compris entre 1 et 28."_s);
    if (recurrence == u"MENSUELLE"_s && !jour)
        r.erreur(u"recurrence_jour"_s, u"Indiquez le jour du mois de la récurrence."_s);
    r.verifier();
    // Runs after verifier() so that a missing label is reported as a field error and not searched
    // for as a duplicate.
    verifierLibelleLibre(ctx, anneeId, libelle, {});

    const QString id = nouvelId();
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"INSERT INTO lignes_facturation(id, etablissement_id, annee_id, libelle, code, type, portee, "
        "differencie_par_classe, obligatoire, recurrence, recurrence_jour, ordre_imputation, "
        "ordre_affichage, "
        "actif, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"_s,
        { id, ctx.etablissementId(), anneeId, libelle, code ? QVariant(*code) : QVariant(), type, portee,
            differencie, obligatoire, recurrence, jour ? QVariant(*jour) : QVariant(),
            ordreImputation ? QVariant(*ordreImputation) : QVariant(), ordreAffichage, s.seq, s.at, s.at });
    // Comes after the INSERT because the target rows refer to the line's id.
    if (portee == u"CLASSES"_s)
        definirClasses(ctx, id, classes);
    journaliser(ctx, u"LIGNE_CREEE"_s, u"ligne_facturation"_s, id, { { u"libelle"_s, libelle } });
    return Response::json(ligneJson(ctx.db, id), 201);
}

// Keys absent from the body keep their stored value, since the UPDATE writes all the editable
// columns. "type" and "differencie_par_classe" are not read: they stay as set at creation, so
// existing instalments keep their shared or per-class meaning.
Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString id = ctx.req.param(u"id"_s);
    const LigneInfo info = exigerLigne(ctx, id);
    const QJsonObject actuelle = ligneJson(ctx.db, id);
    BodyReader r(ctx.req.jsonBody());
    const QString libelle = r.has(u"libelle"_s) ? r.texte(u"libelle"_s, u"Le libellé"_s, true, 120)
                                                : actuelle.value(u"libelle"_s).toString();
    // A stored JSON null turns into a null QVariant, the same state as a cleared field, so the
    // tests and the UPDATE below need no separate case.
    QVariant code = actuelle.value(u"code"_s).toVariant();
    if (r.has(u"code"_s)) {
        const auto c = r.texteOptionnel(u"code"_s, u"Le code"_s, 40);
        code = c ? QVariant(*c) : QVariant();
    }
    const QString portee = lireEnum(r, u"portee"_s, kPortees, actuelle.value(u"portee"_s).toString());
    const QString recurrence
        = lireEnum(r, u"recurrence"_s, kRecurrences, actuelle.value(u"recurrence"_s).toString());
    QVariant jour = actuelle.value(u"recurrence_jour"_s).toVariant();
    if (r.has(u"recurrence_jour"_s)) {
        const auto j = r.entier(u"recurrence_jour"_s, u"Le jour de récurrence"_s, false);
        if (j && (*j < 1 || *j > 28))
            r.erreur(u"recurrence_jour"_s, u"Le jour de récurrence doit être compris entre 1 et 28."_s);
        jour = j ? QVariant(*j) : QVariant();
    }
    // Tests the merged values. Sending only "recurrence" as MENSUELLE passes when day 5 is already
    // stored, while clearing the day of a monthly line is refused.
    if (recurrence == u"MENSUELLE"_s && jour.isNull())
        r.erreur(u"recurrence_jour"_s, u"Indiquez le jour du mois de la récurrence."_s);
    const bool obligatoire = r.booleen(u"obligatoire"_s, actuelle.value(u"obligatoire"_s).toBool());
    QVariant ordreImputation = actuelle.value(u"ordre_imputation"_s).toVariant();
    if (r.has(u"ordre_imputation"_s)) {
        const auto o = r.entier(u"ordre_imputation"_s, u"L’ordre d’imputation"_s, false);
        ordreImputation = o ? QVariant(*o) : QVariant();
    }
    // A key sent without a value falls back to 1, as on creation; an absent key keeps the stored
    // order.
    const qint64 ordreAffichage = r.has(u"ordre_affichage"_s)
        ? r.entier(u"ordre_affichage"_s, u"L’ordre d’affichage"_s, false).value_or(1)
        : actuelle.value(u"ordre_affichage"_s).toInteger();
    // Separates "not mentioned", which keeps the stored targets, from an empty list, which is
    // refused for the scope CLASSES.
    const bool changeClasses = r.has(u"classe_ids"_s);
    // Classes are checked against the line's own year, which a change cannot move.
    const QStringList classes = lireClasses(ctx, r, info.anneeId);
    if (portee == u"CLASSES"_s && changeClasses && classes.isEmpty())
        r.erreur(u"classe_ids"_s, u"Choisissez au moins une classe."_s);
    r.verifier();
    verifierLibelleLibre(ctx, info.anneeId, libelle, id);

    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE lignes_facturation SET libelle = ?, code = ?, portee = ?, recurrence = ?, recurrence_jour = "
        u"?, "
        "obligatoire = ?, ordre_imputation = ?, ordre_affichage = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
        { libelle, code, portee, recurrence, jour, obligatoire, ordreImputation, ordreAffichage, s.seq, s.at,
            id });
    // A line for the whole establishment keeps no targets, so going back to that scope removes
    // them all, whatever "classe_ids" says.
    if (portee == u"ETABLISSEMENT"_s)
        definirClasses(ctx, id, {});
    else if (changeClasses)
        definirClasses(ctx, id, classes);
    journaliser(ctx, u"LIGNE_MODIFIEE"_s, u"ligne_facturation"_s, id, { { u"libelle"_s, libelle } });
    return Response::json(ligneJson(ctx.db, id));
}

// Archiving keeps the row with its targets and instalments, so what refers to them still finds
// them. The line stays in lister, its label becomes free for another line, and remplacerEcheances
// refuses it from then on.
Response archiver(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString id = ctx.req.param(u"id"_s);
    exigerLigne(ctx, id);
    const Stamp s = tamponner(ctx);
    ctx.db.exec(u"UPDATE lignes_facturation SET actif = 0, seq = ?, updated_at = ? WHERE id = ?"_s,
        { s.seq, s.at, id });
    journaliser(ctx, u"LIGNE_ARCHIVEE"_s, u"ligne_facturation"_s, id);
    return Response::json(ligneJson(ctx.db, id));
}

Response listerEcheances(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireFrais);
    const QString id = ctx.req.param(u"id"_s);
    const LigneInfo info = exigerLigne(ctx, id);
    const QString classeId = ctx.req.queryValue(u"classe_id"_s);
    // Without "classe_id" all the line's instalments are returned, shared or per class. Each
    // condition added below brings exactly one placeholder, and its argument must be appended in
    // the same order.
    QString sql = u"SELECT e.id FROM echeances e WHERE e.ligne_facturation_id = ?"_s;
    QVariantList args { id };
    if (!classeId.isEmpty()) {
        exigerClasse(ctx, classeId);
        if (info.differencie) {
            sql += u" AND e.classe_id = ?"_s;
            args << classeId;
        } else {
            // Shared instalments, when the line applies to that class.
            sql += u" AND e.classe_id IS NULL AND EXISTS (SELECT 1 FROM lignes_facturation l WHERE l.id = "
                   u"e.ligne_facturation_id "
                   "AND (l.portee = 'ETABLISSEMENT' OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc "
                   "WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = ?)))"_s;
            args << classeId;
        }
    }
    // NULL sorts first in SQLite; within a class the instalments follow their order.
    sql += u" ORDER BY e.classe_id, e.ordre"_s;
    Statement st = ctx.db.prepare(sql);
    st.bindAll(args);
    QJsonArray out;
    while (st.step())
        out.append(echeanceJson(ctx.db, st.columnText(0)));
    return Response::json(out);
}

Response definirEcheances(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString id = ctx.req.param(u"id"_s);
    const QJsonObject body = ctx.req.jsonBody();
    // Refused up front because toArray() turns anything else into an empty list, and an empty list
    // asks for the whole set to be deleted.
    if (!body.value(u"echeances"_s).isArray())
        throw ApiException::validation(u"La liste des échéances est obligatoire."_s,
            { { u"champs"_s, QJsonObject { { u"echeances"_s, u"Liste attendue."_s } } } });
    // Absent or null gives an empty id, which means the shared set; remplacerEcheances decides
    // whether the line allows that.
    const QString classeId = body.value(u"classe_id"_s).toString();
    return Response::json(remplacerEcheances(ctx, id, classeId, body.value(u"echeances"_s).toArray()));
}

} // namespace

// Replaces the set of one line and class, matching old and new instalments by "ordre". The work
// goes in stages: check the line and class, read the new rows, compare them with what payments
// already use, then write. All its own refusals come before the first write. An empty list clears
// the set unless a payment refers to one of its instalments.
QJsonArray remplacerEcheances(
    RequestContext &ctx, const QString &ligneId, const QString &classeId, const QJsonArray &echeances)
{
    const LigneInfo info = exigerLigne(ctx, ligneId);
    if (!info.actif)
        throw ApiException::conflit(u"LIGNE_ARCHIVEE"_s, u"Cette ligne de facturation est archivée."_s);
    // The class must be given exactly when the line is differentiated. Otherwise shared and
    // per-class instalments could mix on one line, and the total in ligneJson, which counts only
    // shared rows, would be wrong.
    if (info.differencie) {
        if (classeId.isEmpty())
            throw ApiException::validation(u"Indiquez la classe de ce barème."_s,
                { { u"champs"_s, QJsonObject { { u"classe_id"_s, u"Obligatoire."_s } } } });
        exigerClasse(ctx, classeId);
        // The class must also be in the line's year, not just in the establishment.
        if (!ctx.db.exists(
                u"SELECT 1 FROM classes WHERE id = ? AND annee_id = ?"_s, { classeId, info.anneeId }))
            throw ApiException::validation(u"Cette classe n’appartient pas à l’année de la ligne."_s);
    } else if (!classeId.isEmpty()) {
        throw ApiException::validation(u"Cette ligne n’est pas différenciée par classe."_s);
    }

    struct Nouvelle {
        int ordre;
        QString libelle;
        qint64 montant;
        QString date;
    };
    QList<Nouvelle> nouvelles;
    QSet<int> ordres;
    // Field errors are keyed by position in the list. If the first and third rows are bad, the
    // keys are "0" and "2", so the client can mark both at once.
    QJsonObject erreurs;
    for (qsizetype i = 0; i < echeances.size(); ++i) {
        // An element that is not an object is read as an empty one, so its missing fields are
        // reported like any others.
        BodyReader r(echeances.at(i).toObject());
        const auto ordre = r.entier(u"ordre"_s, u"L’ordre"_s);
        const QString libelle = r.texte(u"libelle"_s, u"Le libellé"_s, true, 120);
        const auto montant = r.entier(u"montant"_s, u"Le montant"_s);
        const QString date = r.date(u"date_limite"_s, u"La date limite"_s);
        if (ordre && *ordre < 1)
            r.erreur(u"ordre"_s, u"L’ordre doit être supérieur ou égal à 1."_s);
        if (montant && *montant <= 0)
            r.erreur(u"montant"_s, u"Le montant doit être supérieur à 0."_s);
        // verifier() throws for one row; catching it here lets the next rows be checked. The
        // dereferences of ordre and montant below rely on having passed this point.
        try {
            r.verifier();
        } catch (const ApiException &e) {
            erreurs.insert(QString::number(i), e.details().value(u"champs"_s));
            continue;
        }
        // Orders must be unique because they are the key for matching. Unlike field errors, a
        // repeat ends the request at once, with a 422.
        if (ordres.contains(int(*ordre)))
            throw ApiException(422, u"ECHEANCE_ORDRE_DUPLIQUE"_s,
                u"Cet ordre est déjà utilisé dans la classe."_s, { { u"ordre"_s, *ordre } });
        ordres.insert(int(*ordre));
        nouvelles.append(Nouvelle { int(*ordre), libelle, *montant, date });
    }
    if (!erreurs.isEmpty())
        throw ApiException::validation(
            u"Certaines échéances sont invalides."_s, { { u"echeances"_s, erreurs } });

    // impute is the amount already covered by payments; above 0 it locks the instalment against
    // deletion and is the lowest amount it may take.
    struct Existante {
        QString id;
        qint64 impute;
    };
    QHash<int, Existante> existantes;
    {
        // The sum counts VALIDE payments only, while the EXISTS column sees an allocation of
        // whatever status. ifnull turns the NULL of shared rows into '' so that one comparison
        // serves both kinds of set.
        Statement st = ctx.db.prepare(
            u"SELECT e.id, e.ordre, COALESCE((SELECT SUM(i.montant_impute) FROM imputations i "
            "JOIN paiements p ON p.id = i.paiement_id WHERE i.echeance_id = e.id AND p.statut = 'VALIDE'), "
            "0), "
            "EXISTS (SELECT 1 FROM imputations i WHERE i.echeance_id = e.id) "
            "FROM echeances e WHERE e.ligne_facturation_id = ? AND ifnull(e.classe_id, '') = ?"_s);
        st.bindAll({ ligneId, classeId });
        // An instalment whose allocations all belong to payments that are not VALIDE has a sum of
        // 0 but gets 1, so it still cannot be deleted from under those rows. With 5000 in valid
        // payments it gets 5000, and with no allocation 0.
        while (st.step())
            existantes.insert(int(st.columnInt64(1)),
                Existante { st.columnText(0), st.columnInt64(3) ? qMax<qint64>(1, st.columnInt64(2)) : 0 });
    }
    // Looks for instalments that the new list leaves out although payments refer to them.
    for (auto it = existantes.cbegin(); it != existantes.cend(); ++it) {
        if (!ordres.contains(it.key()) && it.value().impute > 0)
            throw ApiException::conflit(u"BAREME_VERROUILLE"_s,
                u"Ce barème a déjà des paiements\u202F; certaines périodes ne peuvent pas être "
                "supprimées."_s,
                { { u"ordre"_s, it.key() } });
    }
    // With 40000 already allocated, a new amount of 40000 passes and 30000 is refused. Orders not
    // stored yet have nothing to compare with.
    for (const Nouvelle &n : nouvelles) {
        const auto it = existantes.constFind(n.ordre);
        if (it != existantes.cend() && n.montant < it->impute)
            throw ApiException::conflit(u"BAREME_VERROUILLE"_s,
                u"Ce barème a déjà des paiements\u202F: le montant de «\u202F%1\u202F» ne peut pas descendre "
                "sous ce qui a été payé."_s.arg(n.libelle),
                { { u"ordre"_s, n.ordre }, { u"deja_impute"_s, it->impute } });
    }

    for (auto it = existantes.cbegin(); it != existantes.cend(); ++it) {
        if (!ordres.contains(it.key())) {
            ctx.db.exec(u"DELETE FROM echeances WHERE id = ?"_s, { it.value().id });
            enregistrerSuppression(ctx, u"echeances"_s, it.value().id);
        }
    }
    // A known order is updated in place and keeps its id, so the allocations that point to it stay
    // attached; deleting and inserting again would cut that link.
    for (const Nouvelle &n : nouvelles) {
        const Stamp s = tamponner(ctx);
        const auto it = existantes.constFind(n.ordre);
        if (it != existantes.cend()) {
            ctx.db.exec(
                u"UPDATE echeances SET libelle = ?, montant = ?, date_limite = ?, seq = ?, updated_at = ? "
                "WHERE id = ?"_s,
                { n.libelle, n.montant, n.date, s.seq, s.at, it->id });
        } else {
            ctx.db.exec(
                u"INSERT INTO echeances(id, etablissement_id, ligne_facturation_id, classe_id, ordre, "
                u"libelle, "
                "montant, date_limite, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                { nouvelId(), ctx.etablissementId(), ligneId,
                    classeId.isEmpty() ? QVariant() : QVariant(classeId), n.ordre, n.libelle, n.montant,
                    n.date, s.seq, s.at, s.at });
        }
    }
    // The line's own stamp moves too: its totals changed.
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE lignes_facturation SET seq = ?, updated_at = ? WHERE id = ?"_s, { s.seq, s.at, ligneId });
    journaliser(ctx, u"ECHEANCES_DEFINIES"_s, u"ligne_facturation"_s, ligneId,
        { { u"classe_id"_s, classeId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(classeId) },
            { u"nombre"_s, nouvelles.size() } });

    // Read back from the table so that the answer carries the stored ids and stamps, sorted by
    // order whatever the order of the request.
    QJsonArray out;
    Statement st = ctx.db.prepare(
        u"SELECT id FROM echeances WHERE ligne_facturation_id = ? AND ifnull(classe_id, '') = ? ORDER BY ordre"_s);
    st.bindAll({ ligneId, classeId });
    while (st.step())
        out.append(echeanceJson(ctx.db, st.columnText(0)));
    return out;
}

QString ligneBaremeId(RequestContext &ctx, const QString &anneeId, const QString &type)
{
    return ligneBaremeClasse(ctx, anneeId, type);
}

// Finds the line by id alone, so a caller must have checked its establishment. The columns are
// read by position and not in output order: updated_at is column 13, the count 14 and the sum 15.
QJsonObject ligneJson(Database &db, const QString &ligneId)
{
    Statement st = db.prepare(
        u"SELECT l.id, l.annee_id, l.libelle, l.code, l.type, l.portee, l.differencie_par_classe, "
        u"l.obligatoire, "
        "l.recurrence, l.recurrence_jour, l.ordre_imputation, l.ordre_affichage, l.actif, l.updated_at, "
        "(SELECT count(*) FROM echeances e WHERE e.ligne_facturation_id = l.id), "
        "(SELECT SUM(e.montant) FROM echeances e WHERE e.ligne_facturation_id = l.id AND e.classe_id IS "
        "NULL) "
        "FROM lignes_facturation l WHERE l.id = ?"_s);
    st.bind(1, ligneId);
    if (!st.step())
        throw ApiException::introuvable(u"Ligne de facturation introuvable."_s);
    QJsonArray classes;
    Statement c
        = db.prepare(u"SELECT classe_id FROM lignes_facturation_classes WHERE ligne_facturation_id = ? "
                     "ORDER BY rowid"_s);
    c.bind(1, ligneId);
    while (c.step())
        classes.append(c.columnText(0));
    // The count covers all classes while the sum covers shared rows only. Three shared instalments
    // of 20000 give 3 and 60000; a differentiated line with three for each of two classes gives 6
    // and a null amount. A shared line without instalments also gives null, since SUM over no rows
    // is NULL.
    const bool differencie = st.columnBool(6);
    return QJsonObject {
        { u"id"_s, st.columnText(0) },
        { u"annee_id"_s, st.columnText(1) },
        { u"libelle"_s, st.columnText(2) },
        { u"code"_s, texteOuNull(st, 3) },
        { u"type"_s, st.columnText(4) },
        { u"portee"_s, st.columnText(5) },
        { u"differencie_par_classe"_s, differencie },
        { u"obligatoire"_s, st.columnBool(7) },
        { u"recurrence"_s, st.columnText(8) },
        { u"recurrence_jour"_s, entierOuNull(st, 9) },
        { u"ordre_imputation"_s, entierOuNull(st, 10) },
        { u"ordre_affichage"_s, st.columnInt64(11) },
        { u"actif"_s, st.columnBool(12) },
        { u"classe_ids"_s, classes },
        { u"total_echeances"_s, st.columnInt64(14) },
        // Per-class amounts differ: no single indicative total for those lines.
        { u"montant_total_indicatif"_s, differencie ? QJsonValue(QJsonValue::Null) : entierOuNull(st, 15) },
        { u"updated_at"_s, st.columnText(13) },
    };
}

// The column order is a contract with echeanceJson(const Statement &), which reads by position.
// The type is not stored on the instalment but comes from its line through the join. The text
// stops before WHERE so that callers can add their own condition on x.
const QString &selectEcheances()
{
    static const QString sql = u"SELECT x.id, x.ligne_facturation_id, x.classe_id, x.ordre, l.type, x.libelle, "
                               "x.montant, x.date_limite, x.updated_at FROM echeances x "
                               "JOIN lignes_facturation l ON l.id = x.ligne_facturation_id"_s;
    return sql;
}

// Looks up by id without checking the establishment; the callers here pass ids that come from a
// line already checked.
QJsonObject echeanceJson(Database &db, const QString &echeanceId)
{
    Statement st = db.prepareCached(selectEcheances() + u" WHERE x.id = ?"_s);
    st.bind(1, echeanceId);
    if (!st.step())
        throw ApiException::introuvable(u"Échéance introuvable."_s);
    return echeanceJson(st);
}

// Needs a statement already placed on a row of selectEcheances(). A null "classe_id" marks a
// shared instalment.
QJsonObject echeanceJson(const Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"ligne_facturation_id"_s, st.columnText(1) },
        { u"classe_id"_s, texteOuNull(st, 2) }, { u"ordre"_s, st.columnInt64(3) },
        { u"type"_s, st.columnText(4) }, { u"libelle"_s, st.columnText(5) },
        { u"montant"_s, st.columnInt64(6) }, { u"date_limite"_s, st.columnText(7) },
        { u"updated_at"_s, st.columnText(8) } };
}

// Same arrangement as selectEcheances(): the alias x and the column order are what ligneClasseJson
// depends on.
const QString &selectLignesClasses()
{
    static const QString sql
        = u"SELECT x.id, x.ligne_facturation_id, x.classe_id, x.updated_at FROM lignes_facturation_classes x"_s;
    return sql;
}

QJsonObject ligneClasseJson(Database &db, const QString &id)
{
    Statement st = db.prepareCached(selectLignesClasses() + u" WHERE x.id = ?"_s);
    st.bind(1, id);
    if (!st.step())
        throw ApiException::introuvable();
    return ligneClasseJson(st);
}

// The statement must stand on a row; step() is left to the caller, so one query can serve a single
// row or a whole table.
QJsonObject ligneClasseJson(const Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"ligne_facturation_id"_s, st.columnText(1) },
        { u"classe_id"_s, st.columnText(2) }, { u"updated_at"_s, st.columnText(3) } };
}

// The PUT on instalments replaces the full set for a line and class, so a client must send the
// rows it wants to keep as well.
void registerLignesFacturationRoutes(Router &router)
{
    router.get(u"/annees/{annee_id}/lignes-facturation"_s, lister);
    router.post(u"/annees/{annee_id}/lignes-facturation"_s, creer);
    router.patch(u"/lignes-facturation/{id}"_s, modifier);
    router.post(u"/lignes-facturation/{id}/archiver"_s, archiver);
    router.get(u"/lignes-facturation/{id}/echeances"_s, listerEcheances);
    router.put(u"/lignes-facturation/{id}/echeances"_s, definirEcheances);
}

} // namespace velaro::server
