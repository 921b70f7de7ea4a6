/*
 * Lists, creates, changes and activates the school years of an establishment. The handlers that
 * take a year id first call exigerAnnee, because anneeJson looks a year up by id alone. Input
 * errors are gathered in a BodyReader and thrown together by verifier(), before the rule of a
 * single active year is checked and before a write. Creation and change refuse a second active
 * year with a 409, while activer moves the flag from one year to the other. Each write carries a
 * stamp from tamponner.
 */
#include "facturation/annees.h"

#include "http/router.h"
#include "store/changes.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Reads by position, in the order of kColonnes; the two must change together.
QJsonObject lireAnnee(Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"etablissement_id"_s, st.columnText(1) },
        { u"libelle"_s, st.columnText(2) }, { u"date_debut"_s, st.columnText(3) },
        { u"date_fin"_s, st.columnText(4) }, { u"active"_s, st.columnBool(5) },
        { u"updated_at"_s, st.columnText(6) } };
}

const QString kColonnes = u"id, etablissement_id, libelle, date_debut, date_fin, active, updated_at"_s;

// The year if it belongs to the caller's establishment; 404 otherwise.
void exigerAnnee(RequestContext &ctx, const QString &id)
{
    if (!ctx.db.exists(
            u"SELECT 1 FROM annees WHERE id = ? AND etablissement_id = ?"_s, { id, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
}

ApiException anneeActiveUnique()
{
    return ApiException::conflit(u"ANNEE_ACTIVE_UNIQUE"_s, u"Une seule année scolaire peut être active."_s);
}

// The comparison is on text, which follows the calendar for year-month-day dates: "2025-06-30"
// comes after "2024-09-01". Equal dates are refused. An empty date is skipped, so that it does not
// bring a second, misleading error on "date_fin".
void verifierDates(BodyReader &r, const QString &debut, const QString &fin)
{
    if (!debut.isEmpty() && !fin.isEmpty() && fin <= debut)
        r.erreur(u"date_fin"_s, u"La date de fin doit suivre la date de début."_s);
}

Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireAnnees);
    Statement st = ctx.db.prepare(
        u"SELECT "_s + kColonnes + u" FROM annees WHERE etablissement_id = ? ORDER BY date_debut DESC"_s);
    st.bind(1, ctx.etablissementId());
    QJsonArray out;
    while (st.step())
        out.append(lireAnnee(st));
    return Response::json(out);
}

Response creer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireAnnees);
    BodyReader r(ctx.req.jsonBody());
    const QString libelle = r.texte(u"libelle"_s, u"Le libellé"_s, true, 60);
    const QString debut = r.date(u"date_debut"_s, u"La date de début"_s);
    const QString fin = r.date(u"date_fin"_s, u"La date de fin"_s);
    const bool active = r.booleen(u"active"_s, false);
    verifierDates(r, debut, fin);
    r.verifier();
    // Only a year created as active can break the rule. The current year is not switched off here;
    // that is what activer is for.
    if (active
        && ctx.db.exists(
            u"SELECT 1 FROM annees WHERE etablissement_id = ? AND active = 1"_s, { ctx.etablissementId() }))
        throw anneeActiveUnique();
    const QString id = nouvelId();
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"INSERT INTO annees(id, etablissement_id, libelle, date_debut, date_fin, active, seq, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { id, ctx.etablissementId(), libelle, debut, fin, active, s.seq, s.at, s.at });
    journaliser(ctx, u"ANNEE_CREEE"_s, u"annee"_s, id, { { u"libelle"_s, libelle } });
    return Response::json(anneeJson(ctx.db, id), 201);
}

Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireAnnees);
    const QString id = ctx.req.param(u"id"_s);
    exigerAnnee(ctx, id);
    // The UPDATE below writes all the editable columns, so keys absent from the body are filled
    // from this current state.
    const QJsonObject actuelle = anneeJson(ctx.db, id);
    BodyReader r(ctx.req.jsonBody());
    const QString libelle = r.has(u"libelle"_s) ? r.texte(u"libelle"_s, u"Le libellé"_s, true, 60)
                                                : actuelle.value(u"libelle"_s).toString();
    const QString debut = r.has(u"date_debut"_s) ? r.date(u"date_debut"_s, u"La date de début"_s)
                                                 : actuelle.value(u"date_debut"_s).toString();
    const QString fin = r.has(u"date_fin"_s) ? r.date(u"date_fin"_s, u"La date de fin"_s)
                                             : actuelle.value(u"date_fin"_s).toString();
    const bool active = r.booleen(u"active"_s, actuelle.value(u"active"_s).toBool());
    // Checks the merged dates, not just those sent. For a year stored as 2024-09-01 to 2025-06-30,
    // a body with only "date_debut" 2025-07-01 is refused on "date_fin".
    verifierDates(r, debut, fin);
    r.verifier();
    // The year itself is left out of the search, so changing the label of the active year passes.
    // Sending "active" false for it is accepted too and leaves no active year.
    if (active
        && ctx.db.exists(u"SELECT 1 FROM annees WHERE etablissement_id = ? AND active = 1 AND id IS NOT ?"_s,
            { ctx.etablissementId(), id }))
        throw anneeActiveUnique();
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE annees SET libelle = ?, date_debut = ?, date_fin = ?, active = ?, seq = ?, updated_at = ? "
        "WHERE id = ?"_s,
        { libelle, debut, fin, active, s.seq, s.at, id });
    return Response::json(anneeJson(ctx.db, id));
}

// Makes a year the active one, ending the previous one in the same transaction.
Response activer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireAnnees);
    const QString id = ctx.req.param(u"id"_s);
    exigerAnnee(ctx, id);
    const Stamp s1 = tamponner(ctx);
    // The old year is switched off before the new one is switched on, so two rows are never active
    // at once. If the chosen year is already active, this touches no row for it and the second
    // UPDATE only renews its stamp.
    ctx.db.exec(
        u"UPDATE annees SET active = 0, seq = ?, updated_at = ? WHERE etablissement_id = ? AND active = 1 "
        "AND id IS NOT ?"_s,
        { s1.seq, s1.at, ctx.etablissementId(), id });
    // A second stamp, so that the year switched on does not share the one written to the year
    // switched off.
    const Stamp s2 = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE annees SET active = 1, seq = ?, updated_at = ? WHERE id = ?"_s, { s2.seq, s2.at, id });
    journaliser(ctx, u"ANNEE_ACTIVEE"_s, u"annee"_s, id);
    return Response::json(anneeJson(ctx.db, id));
}

} // namespace

// Does not look at the establishment: a caller holding an id from a request must have passed
// exigerAnnee first.
QJsonObject anneeJson(Database &db, const QString &anneeId)
{
    Statement st = db.prepare(u"SELECT "_s + kColonnes + u" FROM annees WHERE id = ?"_s);
    st.bind(1, anneeId);
    if (!st.step())
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
    return lireAnnee(st);
}

void registerAnneesRoutes(Router &router)
{
    router.get(u"/annees"_s, lister);
    router.post(u"/annees"_s, creer);
    router.patch(u"/annees/{id}"_s, modifier);
    router.post(u"/annees/{id}/activer"_s, activer);
}

} // namespace velaro::server
