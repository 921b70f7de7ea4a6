/*
 * Serves the classes of a school and computes the figures shown with them: headcount, free places,
 * yearly fees and money still due. Handlers check the caller's right first, then that the class
 * belongs to the caller's establishment, and only then read or write. Creation and update are
 * separate functions that take a plain body, so they can run without the HTTP handlers. Writes
 * validate everything before taking a stamp, then change the row and add an audit entry. Apart
 * from deletion, answers go through the same JSON builder, which reads the database again.
 */
#include "classes/classes.h"

#include "common/ordre_classes.h"

#include "http/router.h"
#include "paiements/situation.h"
#include "store/changes.h"
#include "store/colonnes.h"
#include "store/tenues.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

// Other enrolment statuses are left out here, although supprimer refuses to delete a class that
// has an enrolment of any status.
qint64 effectifClasse(Database &db, const QString &classeId)
{
    return db.count(
        u"SELECT count(*) FROM inscriptions WHERE classe_id = ? AND statut = 'INSCRIT'"_s, { classeId });
}

// A class of another establishment gives the same 404 as an unknown id, so the answer does not
// reveal that it exists.
void exigerClasse(RequestContext &ctx, const QString &classeId)
{
    if (!ctx.db.exists(u"SELECT 1 FROM classes WHERE id = ? AND etablissement_id = ?"_s,
            { classeId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Classe introuvable."_s);
}

// Looks the class up by id alone. The establishment is not checked here, so a caller must have
// done it, as the handlers below do with exigerClasse or a filtered query.
QJsonObject classeJson(Database &db, const QString &classeId, const QDate &aujourdhui)
{
    Statement st
        = db.prepare(u"SELECT id, annee_id, nom, niveau, capacite, updated_at FROM classes WHERE id = ?"_s);
    st.bind(1, classeId);
    if (!st.step())
        throw ApiException::introuvable(u"Classe introuvable."_s);
    const std::optional<qint64> capacite = st.columnOptInt64(4);
    const qint64 effectif = effectifClasse(db, classeId);

    // The class's fee scale for the year: what a student enrolled in it owes by default.
    Statement bareme = db.prepare(uR"SQL(
        SELECT COALESCE(SUM(e.montant), 0), count(e.id),
               COALESCE(SUM(l.type = 'INSCRIPTION'), 0)
        FROM classes c
        JOIN lignes_facturation l ON l.annee_id = c.annee_id AND l.actif = 1 AND l.obligatoire = 1
        JOIN echeances e ON e.ligne_facturation_id = l.id
        WHERE c.id = ?1
          AND ((l.differencie_par_classe = 1 AND e.classe_id = c.id)
               OR (l.differencie_par_classe = 0 AND e.classe_id IS NULL
                   AND (l.portee = 'ETABLISSEMENT'
                        OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc
                                   WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = c.id))))
    )SQL"_s);
    bareme.bind(1, classeId);
    // An aggregate without GROUP BY returns one row even when nothing matches, and COALESCE turns
    // the null sums into 0, so the result of step needs no test.
    bareme.step();
    const qint64 totalAnnee = bareme.columnInt64(0);
    // Readiness rests on the number of instalments, not on their amount: a single instalment of 0
    // is enough.
    const bool baremePret = bareme.columnInt64(1) > 0;
    const bool fraisInscriptionOk = bareme.columnInt64(2) > 0;

    qint64 enRetard = 0;
    qint64 resteARecouvrer = 0;
    // With up-to-date balances one query gives both sums. Otherwise the situation of each enrolled
    // student is computed in turn, which costs more as the class grows. A change to what counts as
    // late must be made on both paths.
    if (soldesAJour(db)) {
        // Late: an instalment not paid off whose due date is past.
        Statement s = db.prepareCached(
            u"SELECT COALESCE(SUM(CASE WHEN premier_impaye < ?2 THEN 1 ELSE 0 END), 0), "
            "COALESCE(SUM(reste_a_payer), 0) FROM soldes_inscriptions WHERE classe_id = ?1 AND statut = 'INSCRIT'"_s);
        // ISO dates sort as text in calendar order, which the < of the query relies on. An
        // instalment due today is not late, and a null premier_impaye falls into ELSE 0.
        s.bindAll({ classeId, aujourdhui.toString(Qt::ISODate) });
        if (s.step()) {
            enRetard = s.columnInt64(0);
            resteARecouvrer = s.columnInt64(1);
        }
    } else {
        Statement ins = db.prepare(u"SELECT id FROM inscriptions WHERE classe_id = ? AND statut = 'INSCRIT'"_s);
        ins.bind(1, classeId);
        while (ins.step()) {
            const Situation s = situationInscription(db, ins.columnText(0), aujourdhui);
            if (s.enRetard)
                ++enRetard;
            resteARecouvrer += s.resteAPayer;
        }
    }

    // Without a capacity the class is never full and its free places are null, not 0. With a
    // capacity of 30 and 32 students it is full, and the free places stop at 0 instead of showing
    // -2.
    return QJsonObject {
        { u"id"_s, st.columnText(0) },
        { u"annee_id"_s, st.columnText(1) },
        { u"nom"_s, st.columnText(2) },
        { u"niveau"_s, texteOuNull(st, 3) },
        { u"capacite"_s, capacite ? QJsonValue(*capacite) : QJsonValue(QJsonValue::Null) },
        { u"effectif"_s, effectif },
        { u"est_pleine"_s, capacite.has_value() && effectif >= *capacite },
        { u"places_restantes"_s,
            capacite ? QJsonValue(qMax<qint64>(0, *capacite - effectif)) : QJsonValue(QJsonValue::Null) },
        { u"total_annee"_s, totalAnnee },
        { u"bareme_pret"_s, baremePret },
        { u"frais_inscription_ok"_s, fraisInscriptionOk },
        { u"nb_eleves_en_retard"_s, enRetard },
        { u"reste_a_recouvrer"_s, resteARecouvrer },
        { u"updated_at"_s, st.columnText(5) },
    };
}

namespace {

// "capacite": a positive number, or 0 / null for no limit.
std::optional<qint64> lireCapacite(BodyReader &r)
{
    // An empty result means no limit, but also a refused value, so callers must run r.verifier()
    // before using it.
    const std::optional<qint64> c = r.entier(u"capacite"_s, u"La capacité"_s, false);
    if (c && *c < 0) {
        r.erreur(u"capacite"_s, u"La capacité ne peut pas être négative."_s);
        return std::nullopt;
    }
    if (c && *c > 10000) {
        r.erreur(u"capacite"_s, u"La capacité est trop grande."_s);
        return std::nullopt;
    }
    // Zero is stored as null; kept as 0, it would make an empty class count as full, since 0 >= 0.
    if (c && *c == 0)
        return std::nullopt;
    return c;
}

void verifierNomLibre(RequestContext &ctx, const QString &anneeId, const QString &nom, const QString &saufId)
{
    // IS NOT also works when saufId is null, as on creation: every class of the year is then
    // compared, whereas <> against NULL would match no row.
    Statement st = ctx.db.prepare(u"SELECT id, nom FROM classes WHERE annee_id = ? AND id IS NOT ?"_s);
    st.bindAll({ anneeId, saufId });
    while (st.step()) {
        // Compared in Qt because SQLite's built-in case folding covers only ASCII letters, so
        // names differing by the case of an accented letter would pass as distinct.
        if (st.columnText(1).compare(nom, Qt::CaseInsensitive) == 0)
            throw ApiException::conflit(
                u"CLASSE_DUPLIQUEE"_s, u"Une classe porte déjà ce nom pour cette année."_s);
    }
}

Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireClasses);
    QString anneeId = ctx.req.queryValue(u"annee_id"_s);
    if (anneeId.isEmpty())
        anneeId = ctx.caller.anneeId;
    struct Rangee {
        QString id, nom, niveau;
    };
    // Only the sort keys are loaded at first; the costlier figures are computed after sorting,
    // class by class. A year of another establishment gives an empty list, as the query filters on
    // both.
    QList<Rangee> rangees;
    Statement st = ctx.db.prepare(u"SELECT id, nom, COALESCE(niveau, '') FROM classes "
                                  "WHERE etablissement_id = ? AND annee_id = ? ORDER BY created_at, rowid"_s);
    st.bindAll({ ctx.etablissementId(), anneeId });
    while (st.step())
        rangees.append({ st.columnText(0), st.columnText(1), st.columnText(2) });
    // The sort must be stable: classes that ordre_classes::avant does not separate keep the
    // creation order of the query.
    std::stable_sort(rangees.begin(), rangees.end(), [](const Rangee &a, const Rangee &b) {
        return ordre_classes::avant(a.nom, a.niveau, b.nom, b.niveau);
    });
    QJsonArray out;
    for (const Rangee &r : std::as_const(rangees))
        out.append(classeJson(ctx.db, r.id, ctx.services.aujourdhui()));
    return Response::json(out);
}

Response obtenir(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireClasses);
    const QString id = ctx.req.param(u"id"_s);
    exigerClasse(ctx, id);
    return Response::json(classeJson(ctx.db, id, ctx.services.aujourdhui()));
}

Response creer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireClasses);
    const QString id = creerClasse(ctx, ctx.req.jsonBody());
    return Response::json(classeJson(ctx.db, id, ctx.services.aujourdhui()), 201);
}

Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireClasses);
    const QString id = ctx.req.param(u"id"_s);
    exigerClasse(ctx, id);
    return Response::json(modifierClasse(ctx, id, ctx.req.jsonBody()));
}

Response supprimer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireClasses);
    const QString id = ctx.req.param(u"id"_s);
    exigerClasse(ctx, id);
    // Both refusals come before any write: first enrolments of whatever status, then payments
    // already allotted to the class's own instalments.
    if (ctx.db.exists(u"SELECT 1 FROM inscriptions WHERE classe_id = ?"_s, { id }))
        throw ApiException::conflit(
            u"CLASSE_NON_VIDE"_s, u"Impossible de supprimer une classe qui a des élèves inscrits."_s);
    if (ctx.db.exists(
            u"SELECT 1 FROM imputations i JOIN echeances e ON e.id = i.echeance_id WHERE e.classe_id = ?"_s,
            { id }))
        throw ApiException::conflit(u"BAREME_VERROUILLE"_s,
            u"Ce barème a déjà des paiements\u202F; la classe ne peut pas être supprimée."_s);
    // The ids of the dependent rows are read before the class is deleted, because their removals
    // are recorded one by one afterwards. The inner block ends both statements before the DELETE
    // runs.
    QStringList echeances, liens;
    {
        Statement st = ctx.db.prepare(u"SELECT id FROM echeances WHERE classe_id = ?"_s);
        st.bind(1, id);
        while (st.step())
            echeances << st.columnText(0);
        Statement lc = ctx.db.prepare(u"SELECT id FROM lignes_facturation_classes WHERE classe_id = ?"_s);
        lc.bind(1, id);
        while (lc.step())
            liens << lc.columnText(0);
    }
    ctx.db.exec(u"DELETE FROM classes WHERE id = ?"_s, { id });
    for (const QString &e : echeances)
        enregistrerSuppression(ctx, u"echeances"_s, e);
    for (const QString &l : liens)
        enregistrerSuppression(ctx, u"lignes_facturation_classes"_s, l);
    enregistrerSuppression(ctx, u"classes"_s, id);
    journaliser(ctx, u"CLASSE_SUPPRIMEE"_s, u"classe"_s, id);
    return Response::noContent();
}

} // namespace

// Checks run in a fixed order: the fields, the year, the name, then the chosen id. No row is
// written until all have passed.
QString creerClasse(
    RequestContext &ctx, const QJsonObject &body, const QString &classeId, const QJsonObject &auditEnPlus)
{
    BodyReader r(body);
    const QString nom = r.texte(u"nom"_s, u"Le nom de la classe"_s, true, 60);
    const std::optional<QString> niveau = r.texteOptionnel(u"niveau"_s, u"Le niveau"_s, 60);
    const std::optional<qint64> capacite = lireCapacite(r);
    QString anneeId = r.texte(u"annee_id"_s, u"L’année scolaire"_s, false);
    r.verifier();
    // An empty year means the active one. A year given by the caller must belong to the
    // establishment, or the class would be attached to another school's year.
    if (anneeId.isEmpty())
        anneeId = ctx.anneeActive();
    else if (!ctx.db.exists(u"SELECT 1 FROM annees WHERE id = ? AND etablissement_id = ?"_s,
                 { anneeId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
    verifierNomLibre(ctx, anneeId, nom, {});
    if (!classeId.isEmpty()) {
        if (QUuid::fromString(classeId).isNull())
            throw ApiException::validation(u"Identifiant invalide."_s);
        // The search is not limited to the establishment, since the id must be free among all
        // classes.
        if (ctx.db.exists(u"SELECT 1 FROM classes WHERE id = ?"_s, { classeId }))
            throw ApiException::conflit(
                u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s);
    }

    const QString id = classeId.isEmpty() ? nouvelId() : classeId;
    const Stamp s = tamponner(ctx);
    ctx.db.exec(u"INSERT INTO classes(id, etablissement_id, annee_id, nom, niveau, capacite, seq, "
                u"created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { id, ctx.etablissementId(), anneeId, nom, niveau ? QVariant(*niveau) : QVariant(),
            capacite ? QVariant(*capacite) : QVariant(), s.seq, s.at, s.at });
    QJsonObject audit = auditEnPlus;
    // Inserted last, so the real name replaces any "nom" key in auditEnPlus.
    audit.insert(u"nom"_s, nom);
    journaliser(ctx, u"CLASSE_CREEE"_s, u"classe"_s, id, audit);
    return id;
}

// Absent keys keep their current value, taken from classeJson, which also throws a 404 if the id
// is unknown. The year is not read from the body, so a class stays in its year.
QJsonObject modifierClasse(
    RequestContext &ctx, const QString &id, const QJsonObject &body, const QJsonObject &auditEnPlus)
{
    const QJsonObject actuelle = classeJson(ctx.db, id, ctx.services.aujourdhui());
    BodyReader r(body);
    const QString nom = r.has(u"nom"_s) ? r.texte(u"nom"_s, u"Le nom de la classe"_s, true, 60)
                                        : actuelle.value(u"nom"_s).toString();
    QVariant niveau = actuelle.value(u"niveau"_s).toVariant();
    // Testing for the key separates "not sent", which keeps the level, from a key sent without a
    // value, which clears it.
    if (r.has(u"niveau"_s)) {
        const auto n = r.texteOptionnel(u"niveau"_s, u"Le niveau"_s, 60);
        niveau = n ? QVariant(*n) : QVariant();
    }
    QVariant capacite = actuelle.value(u"capacite"_s).toVariant();
    if (r.has(u"capacite"_s)) {
        const auto c = lireCapacite(r);
        capacite = c ? QVariant(*c) : QVariant();
    }
    // Must come before the UPDATE: a refused capacity was returned as empty, which would otherwise
    // be stored as no limit.
    r.verifier();
    // The class's own id is left out, so sending the same name again or changing only its case is
    // accepted.
    verifierNomLibre(ctx, actuelle.value(u"annee_id"_s).toString(), nom, id);
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE classes SET nom = ?, niveau = ?, capacite = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
        { nom, niveau, capacite, s.seq, s.at, id });
    QJsonObject audit = auditEnPlus;
    audit.insert(u"nom"_s, nom);
    journaliser(ctx, u"CLASSE_MODIFIEE"_s, u"classe"_s, id, audit);
    // Computed anew, because "actuelle" predates the UPDATE and a new capacity changes est_pleine
    // and places_restantes.
    return classeJson(ctx.db, id, ctx.services.aujourdhui());
}

void registerClassesRoutes(Router &router)
{
    router.get(u"/classes"_s, lister);
    router.get(u"/classes/{id}"_s, obtenir);
    router.post(u"/classes"_s, creer);
    router.patch(u"/classes/{id}"_s, modifier);
    router.del(u"/classes/{id}"_s, supprimer);
}

} // namespace velaro::server
