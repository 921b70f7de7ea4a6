/*
 * Serves the routes through which a super administrator lists, creates, suspends, reactivates and
 * changes the subscription of establishments. The routes are registered with Acces::Connecte, so
 * the role is checked inside the handlers: a new one has to call exigerSuperAdmin before anything
 * else. Handlers that change an existing establishment then resolve its id, write only real
 * differences, log them, and answer with the row read again from the store.
 */
#include "plateforme/plateforme.h"

#include "common/etablissement_wire.h"
#include "http/router.h"
#include "plateforme/provision.h"
#include "store/changes.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// The right is checked first, so the demand to change the password concerns only callers who hold
// it.
void exigerSuperAdmin(const RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererPlateforme);
    if (ctx.caller.doitChangerMdp)
        throw ApiException(
            403, u"CHANGEMENT_MDP_REQUIS"_s, u"Vous devez changer votre mot de passe avant de continuer."_s);
}

// The establishment the route names; 404 when unknown.
QString exigerEtablissement(RequestContext &ctx)
{
    const QString id = ctx.req.param(u"id"_s);
    if (!ctx.db.exists(u"SELECT 1 FROM etablissements WHERE id = ?"_s, { id }))
        throw ApiException::introuvable(u"Établissement introuvable."_s);
    return id;
}

// The establishment is passed twice: as the owner of the log entry and as the object acted on. The
// author is the caller.
void journaliserPlateforme(
    RequestContext &ctx, const QString &etab, const QString &action, const QJsonObject &details)
{
    journaliser(ctx.services, etab, ctx.caller.utilisateurId, action, u"etablissement"_s, etab, details);
}

Response lister(RequestContext &ctx)
{
    exigerSuperAdmin(ctx);
    // The ids are collected before any JSON is built, since each establishment then runs its own
    // query. The id as second key keeps the order stable between equal names.
    Statement st = ctx.db.prepare(u"SELECT id FROM etablissements ORDER BY nom COLLATE NOCASE, id"_s);
    QStringList ids;
    while (st.step())
        ids << st.columnText(0);
    QJsonArray out;
    for (const QString &id : ids)
        out.append(etablissementPlateformeJson(ctx.services, id));
    return Response::json(out);
}

Response provisionner(RequestContext &ctx)
{
    exigerSuperAdmin(ctx);
    // The options make the new administrator change the password chosen here, and name the caller
    // as author of the log entry.
    const QJsonObject resultat = provisionnerEtablissement(ctx.services, ctx.req.jsonBody(),
        OptionsProvision { true, ctx.caller.utilisateurId, u"plateforme"_s });
    return Response::json(resultat, 201);
}

// The condition `actif IS NOT ?` makes a repeated call harmless: suspending an establishment that
// is already suspended matches no row, so suspendu_at keeps the time of the first suspension.
// Reactivating sets it back to NULL.
Response changerActivite(RequestContext &ctx, bool actif)
{
    exigerSuperAdmin(ctx);
    const QString id = exigerEtablissement(ctx);
    // Tokens are kept: they are refused while the establishment is suspended and serve again after.
    const int change = ctx.db.exec(u"UPDATE etablissements SET actif = ?, suspendu_at = ?, updated_at = ? "
                                   "WHERE id = ? AND actif IS NOT ?"_s,
        { actif, actif ? QVariant() : QVariant(ctx.services.horodatage()), ctx.services.horodatage(), id,
            actif });
    // No row changed means the establishment was already in that state, and the log gets no entry.
    if (change > 0)
        journaliserPlateforme(ctx, id, actif ? u"ETABLISSEMENT_REACTIVE"_s : u"ETABLISSEMENT_SUSPENDU"_s, {});
    return Response::json(etablissementPlateformeJson(ctx.services, id));
}

Response suspendre(RequestContext &ctx)
{
    return changerActivite(ctx, false);
}

Response reactiver(RequestContext &ctx)
{
    return changerActivite(ctx, true);
}

Response modifierAbonnement(RequestContext &ctx)
{
    exigerSuperAdmin(ctx);
    const QString id = exigerEtablissement(ctx);
    BodyReader r(ctx.req.jsonBody());
    // Presence is kept apart from the value: an absent field is left unchanged, while a present
    // one that is not a string reads as empty and still goes through the list check.
    const bool avecPlan = r.has(u"plan"_s);
    const bool avecStatut = r.has(u"statut_abonnement"_s);
    const QString plan = r.body().value(u"plan"_s).toString();
    const QString statut = r.body().value(u"statut_abonnement"_s).toString();
    if (avecPlan && !etablissementWire::contient(etablissementWire::plans(), plan))
        r.erreur(u"plan"_s, u"Plan d’abonnement inconnu."_s);
    if (avecStatut && !etablissementWire::contient(etablissementWire::statutsAbonnement(), statut))
        r.erreur(u"statut_abonnement"_s, u"Statut d’abonnement inconnu."_s);
    if (!avecPlan && !avecStatut)
        r.erreur(u"plan"_s, u"Indiquez le plan ou le statut de l’abonnement."_s);
    // Refusals gathered above must be raised before the first UPDATE, so that a valid plan is not
    // saved alongside an unknown status.
    r.verifier();

    // The stored values are needed for comparison. If the plan sent is the current one and only
    // the status differs, only the status is updated and logged.
    const QJsonObject avant = etablissementPlateformeJson(ctx.services, id);
    QJsonObject details;
    if (avecPlan && plan != avant.value(u"plan"_s).toString()) {
        ctx.db.exec(u"UPDATE etablissements SET plan = ? WHERE id = ?"_s, { plan, id });
        details.insert(u"plan"_s, etablissementWire::libelle(etablissementWire::plans(), plan));
    }
    if (avecStatut && statut != avant.value(u"statut_abonnement"_s).toString()) {
        ctx.db.exec(u"UPDATE etablissements SET statut_abonnement = ? WHERE id = ?"_s, { statut, id });
        details.insert(u"statut_abonnement"_s,
            etablissementWire::libelle(etablissementWire::statutsAbonnement(), statut));
    }
    if (!details.isEmpty()) {
        ctx.db.exec(
            u"UPDATE etablissements SET updated_at = ? WHERE id = ?"_s, { ctx.services.horodatage(), id });
        journaliserPlateforme(ctx, id, u"ABONNEMENT_MODIFIE"_s, details);
    }
    return Response::json(etablissementPlateformeJson(ctx.services, id));
}

} // namespace

void registerPlateformeRoutes(Router &router)
{
    router.get(u"/plateforme/etablissements"_s, lister, Acces::Connecte);
    router.post(u"/plateforme/etablissements"_s, provisionner, Acces::Connecte);
    router.post(u"/plateforme/etablissements/{id}/suspendre"_s, suspendre, Acces::Connecte);
    router.post(u"/plateforme/etablissements/{id}/reactiver"_s, reactiver, Acces::Connecte);
    router.patch(u"/plateforme/etablissements/{id}/abonnement"_s, modifierAbonnement, Acces::Connecte);
}

} // namespace velaro::server
