/*
 * Exports the payments of a period as a CSV with French headings, one line per payment of the
 * active year, cancelled ones included and marked. The handler checks the right, lets
 * bornesPeriode turn the period word into days, converts those days to UTC instants and feeds the
 * ordered rows to the CSV. The charts call bornesPeriode too, so a change to a period's meaning
 * reaches both.
 */
#include "rapports/encaissements_csv.h"

#include "common/mode_paiement_libelle.h"
#include "http/csv.h"
#include "http/router.h"
#include "store/jours_locaux.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// "2026-12-15T23:30:00.000Z" → "16/12/2026" in Paris: the local day the period filter counted the
// payment in.
QString jourFrancais(const QString &iso)
{
    const QDate d = jourLocal(iso);
    return d.isValid() ? d.toString(u"dd/MM/yyyy"_s) : iso;
}

Response encaissements(RequestContext &ctx)
{
    ctx.exiger(droits::Action::exporterRapports);
    const QString periode = ctx.req.hasQuery(u"periode"_s) ? ctx.req.queryValue(u"periode"_s) : u"mois"_s;
    const std::optional<BornesPeriode> bornes = bornesPeriode(periode, ctx.services.aujourdhui());
    if (!bornes)
        throw ApiException::badRequest(u"Période inconnue\u202F: choisissez jour, semaine, mois ou annee."_s);
    const QString anneeId = ctx.anneeActive();

    // "annee" arrives here with two null days and the query has no branch for it, so the open
    // range has to come from these instants.
    const InstantsUtc instants = instantsDesJours(bornes->debut, bornes->fin);
    // The upper instant is excluded, so adjoining periods don't count a payment twice. The LEFT
    // JOIN keeps payments that have no matching user.
    Statement st = ctx.db.prepare(uR"SQL(
        SELECT p.date_paiement, p.numero_recu, el.matricule, el.prenom || ' ' || el.nom, c.nom, p.mode,
               p.montant, COALESCE(p.reference_externe, ''), COALESCE(u.nom_complet, ''), p.statut,
               COALESCE(p.motif_annulation, '')
        FROM paiements p
        JOIN inscriptions i ON i.id = p.inscription_id
        JOIN eleves el ON el.id = i.eleve_id
        JOIN classes c ON c.id = i.classe_id
        LEFT JOIN utilisateurs u ON u.id = p.utilisateur_id
        WHERE p.etablissement_id = ?1 AND i.annee_id = ?2
          AND p.date_paiement >= ?3 AND p.date_paiement < ?4
        ORDER BY p.date_paiement, p.numero_recu
    )SQL"_s);
    st.bindAll({ ctx.etablissementId(), anneeId, instants.debut, instants.fin });

    CsvFrancais csv({ u"Date"_s, u"N° reçu"_s, u"Matricule"_s, u"Élève"_s, u"Classe"_s, u"Mode"_s,
        u"Montant"_s, u"Référence"_s, u"Caissier"_s, u"Annulé"_s, u"Motif d’annulation"_s });
    while (st.step()) {
        // A cancelled payment keeps its amount on its line: a total of the column must leave out
        // the lines marked "Oui".
        const bool annule = st.columnText(9) == u"ANNULE"_s;
        csv.ajouter({ jourFrancais(st.columnText(0)), st.columnText(1), st.columnText(2), st.columnText(3),
            st.columnText(4), libelleModePaiement(st.columnText(5)), st.columnInt64(6), st.columnText(7),
            st.columnText(8), annule ? u"Oui"_s : u"Non"_s, st.columnText(10) });
    }
    return Response::bytes(csv.octets(), "text/csv; charset=utf-8", u"encaissements-%1.csv"_s.arg(periode));
}

} // namespace

std::optional<BornesPeriode> bornesPeriode(const QString &periode, const QDate &aujourdhui)
{
    if (periode == u"jour"_s)
        return BornesPeriode { aujourdhui, aujourdhui };
    // From Monday to today: on a Thursday (day 4) it goes back 3 days, on a Monday none.
    if (periode == u"semaine"_s)
        return BornesPeriode { aujourdhui.addDays(1 - aujourdhui.dayOfWeek()), aujourdhui };
    if (periode == u"mois"_s)
        return BornesPeriode { QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui };
    // Present but with null days, which callers must tell apart from the nullopt of an unknown
    // word.
    if (periode == u"annee"_s)
        return BornesPeriode {};
    return std::nullopt;
}

void registerEncaissementsCsvRoutes(Router &router)
{
    router.get(u"/rapports/encaissements.csv"_s, encaissements);
}

} // namespace velaro::server
