/*
 * Computes the figures of two finance charts as JSON, for the active year of the caller's
 * establishment. The yearly chart rests on kDues, a set of SQL subqueries that parMois and
 * parClasse put at the head of their own query, so both count the same instalments as owed; its ?1
 * and ?2 must stay the establishment and the year. The period chart leaves dues aside and splits
 * valid payments by mode and by cashier. Amounts are summed in the database, while the order of
 * classes and the percentages are worked out here.
 */
#include "rapports/graphiques.h"

#include "rapports/encaissements_csv.h"

#include "common/mode_paiement_libelle.h"
#include "common/ordre_classes.h"
#include "facturation/annees.h"
#include "http/router.h"
#include "store/jours_locaux.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// The instalments owed by the year's current enrolments, with what valid payments allocated to
// each: the rule of the account situation (its class's instalments, a line for the whole school or
// for that class, active and compulsory or subscribed, or already partly paid), as one set.
// ?1 the establishment, ?2 the year.
const QString kDues = uR"SQL(
    ins AS (
        SELECT id, classe_id FROM inscriptions
        WHERE etablissement_id = ?1 AND annee_id = ?2 AND statut = 'INSCRIT'),
    imputes AS (
        SELECT p.inscription_id, im.echeance_id, SUM(im.montant_impute) AS paye
        FROM imputations im JOIN paiements p ON p.id = im.paiement_id
        JOIN ins ON ins.id = p.inscription_id
        WHERE p.statut = 'VALIDE'
        GROUP BY p.inscription_id, im.echeance_id),
    dues AS (
        SELECT ins.id AS inscription_id, ins.classe_id, e.montant, e.date_limite
        FROM ins
        JOIN lignes_facturation l ON l.annee_id = ?2 AND l.etablissement_id = ?1
        JOIN echeances e ON e.ligne_facturation_id = l.id
        LEFT JOIN imputes pa ON pa.inscription_id = ins.id AND pa.echeance_id = e.id
        WHERE ((l.differencie_par_classe = 1 AND e.classe_id = ins.classe_id)
               OR (l.differencie_par_classe = 0 AND e.classe_id IS NULL
                   AND (l.portee = 'ETABLISSEMENT'
                        OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc
                                   WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = ins.classe_id))))
          AND ((l.actif = 1 AND (l.obligatoire = 1
                                 OR EXISTS (SELECT 1 FROM souscriptions_frais s
                                            WHERE s.inscription_id = ins.id
                                              AND s.ligne_facturation_id = l.id AND s.actif = 1)))
               OR COALESCE(pa.paye, 0) > 0))
)SQL"_s;

// moisDeLAnnee needs the first day as its starting point: stepping month by month from a 15th or a
// 31st could miss the last month.
QDate premierDuMois(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// The months from the year's first to its last, widened to any month that has a due date or a
// payment outside them, so that the months add up to the year.
QList<QDate> moisDeLAnnee(RequestContext &ctx, const QString &anneeId)
{
    // The year's own dates are only a starting range; either may be missing or invalid, and
    // elargir then fills it from the dues and payments.
    const QJsonObject annee = anneeJson(ctx.db, anneeId);
    QDate debut = QDate::fromString(annee.value(u"date_debut"_s).toString(), Qt::ISODate);
    QDate fin = QDate::fromString(annee.value(u"date_fin"_s).toString(), Qt::ISODate);
    // Stretches the range to take in one day. An invalid date is ignored, and the first valid one
    // serves for whichever end is still unknown.
    const auto elargir = [&](const QDate &d) {
        if (!d.isValid())
            return;
        if (!debut.isValid() || d < debut)
            debut = d;
        if (!fin.isValid() || d > fin)
            fin = d;
    };
    // Without any dues the aggregate still returns one row, made of NULLs, so stepping
    // successfully doesn't mean that there are dates: elargir has to cope with none.
    Statement bornesDues = ctx.db.prepare(u"WITH "_s + kDues + u" SELECT MIN(date_limite), MAX(date_limite) FROM dues"_s);
    bornesDues.bindAll({ ctx.etablissementId(), anneeId });
    if (bornesDues.step()) {
        elargir(QDate::fromString(bornesDues.columnText(0), Qt::ISODate));
        elargir(QDate::fromString(bornesDues.columnText(1), Qt::ISODate));
    }
    // Payments carry a UTC instant, so their day goes through jourLocal before it widens the
    // range: one made on 31 December at 23:30 UTC belongs to January in Paris. This query must
    // select the same payments as the monthly sum in parMois, or some would fall in a month
    // without a row.
    Statement bornesPaiements = ctx.db.prepare(
        u"SELECT MIN(p.date_paiement), MAX(p.date_paiement) FROM paiements p "
        "JOIN inscriptions i ON i.id = p.inscription_id "
        "WHERE p.etablissement_id = ?1 AND i.annee_id = ?2 AND p.statut = 'VALIDE'"_s);
    bornesPaiements.bindAll({ ctx.etablissementId(), anneeId });
    if (bornesPaiements.step()) {
        elargir(jourLocal(bornesPaiements.columnText(0)));
        elargir(jourLocal(bornesPaiements.columnText(1)));
    }
    QList<QDate> mois;
    if (!debut.isValid() || !fin.isValid())
        return mois;
    // For 15 September 2026 to 3 July 2027 this gives 11 months, July included since 1 July is not
    // after 3 July. Starting from the 15th, the loop would stop at June.
    for (QDate m = premierDuMois(debut); m <= fin; m = m.addMonths(1))
        mois.append(m);
    return mois;
}

// Gives one object per month, in order, with what was collected and what fell due, at 0 when there
// is nothing. The two sides differ in scope: collections include payments of the year's enrolments
// whatever their status, while dues count only those still 'INSCRIT'.
QJsonArray parMois(RequestContext &ctx, const QString &anneeId)
{
    const QList<QDate> mois = moisDeLAnnee(ctx, anneeId);
    QJsonArray out;
    // Without months the VALUES list below would be empty, which is not valid SQL.
    if (mois.isEmpty())
        return out;

    // One row per month with its UTC bounds, all bound: payments are stored in UTC, months are local.
    QStringList valeurs;
    // These two must come first: kDues refers to them as ?1 and ?2, and the months' values are
    // numbered after them.
    QVariantList params { ctx.etablissementId(), anneeId };
    for (const QDate &m : mois) {
        // The last day is found by stepping back from the next month's first: 1 March 2027 less
        // one day is 28 February.
        const InstantsUtc instants = instantsDesJours(m, m.addMonths(1).addDays(-1));
        // Counted before this month's values are added: the first month sees 2 and takes ?3 to ?5,
        // the second sees 5 and takes ?6 to ?8.
        const int n = int(params.size());
        valeurs << u"(?%1, ?%2, ?%3)"_s.arg(n + 1).arg(n + 2).arg(n + 3);
        params << m.toString(u"yyyy-MM"_s) << instants.debut << instants.fin;
    }
    // A due date is a plain local day, so its first seven characters give its month, whereas a
    // payment is compared with the month's UTC instants. Both sums are subqueries rather than
    // joins, so that several dues and payments in one month don't multiply each other.
    Statement st = ctx.db.prepare(u"WITH "_s + kDues + u", mois(m, debut, fin) AS (VALUES "_s
        + valeurs.join(u", "_s) + uR"SQL()
        SELECT mois.m,
               (SELECT COALESCE(SUM(p.montant), 0) FROM paiements p
                JOIN inscriptions i ON i.id = p.inscription_id
                WHERE p.etablissement_id = ?1 AND i.annee_id = ?2 AND p.statut = 'VALIDE'
                  AND p.date_paiement >= mois.debut AND p.date_paiement < mois.fin),
               (SELECT COALESCE(SUM(d.montant), 0) FROM dues d WHERE substr(d.date_limite, 1, 7) = mois.m)
        FROM mois ORDER BY mois.m
    )SQL"_s);
    st.bindAll(params);
    while (st.step())
        out.append(QJsonObject { { u"mois"_s, st.columnText(0) }, { u"encaisse"_s, st.columnInt64(1) },
            { u"du"_s, st.columnInt64(2) } });
    return out;
}

// The cap applies to each enrolment before the class is summed, so one family's advance doesn't
// hide another's debt. With two pupils owing 300 each who paid 500 and 100, the class recovers 300
// + 100 = 400 of 600, not 600. Dues and payments are totalled per enrolment before the join, which
// would otherwise repeat amounts. An enrolment that owes nothing adds nothing, even if it paid,
// and a class without enrolments still appears, with zeros.
QJsonArray parClasse(RequestContext &ctx, const QString &anneeId)
{
    // A class recovers what its enrolments paid up to what each owes, as the dashboard's rate counts.
    Statement st = ctx.db.prepare(u"WITH "_s + kDues + uR"SQL(,
        du_ins AS (SELECT inscription_id, SUM(montant) AS du FROM dues GROUP BY inscription_id),
        paye_ins AS (
            SELECT p.inscription_id, SUM(p.montant) AS paye FROM paiements p
            JOIN ins ON ins.id = p.inscription_id WHERE p.statut = 'VALIDE' GROUP BY p.inscription_id)
        SELECT c.id, c.nom, COALESCE(c.niveau, ''), COALESCE(SUM(d.du), 0),
               COALESCE(SUM(MIN(d.du, COALESCE(pi.paye, 0))), 0)
        FROM classes c
        LEFT JOIN ins ON ins.classe_id = c.id
        LEFT JOIN du_ins d ON d.inscription_id = ins.id
        LEFT JOIN paye_ins pi ON pi.inscription_id = ins.id
        WHERE c.etablissement_id = ?1 AND c.annee_id = ?2
        GROUP BY c.id
    )SQL"_s);
    st.bindAll({ ctx.etablissementId(), anneeId });
    struct Rangee {
        QString id, nom, niveau;
        qint64 du = 0, recouvre = 0;
    };
    QList<Rangee> rangees;
    while (st.step())
        rangees.append({ st.columnText(0), st.columnText(1), st.columnText(2), st.columnInt64(3), st.columnInt64(4) });
    // The query gives no order: it comes from ordre_classes::avant, which compares both name and
    // level.
    std::stable_sort(rangees.begin(), rangees.end(), [](const Rangee &a, const Rangee &b) {
        return ordre_classes::avant(a.nom, a.niveau, b.nom, b.niveau);
    });
    QJsonArray out;
    // The rate is a whole percentage rounded down: 400 of 600 gives 40000 / 600 = 66. Multiplying
    // first matters, as 400 / 600 would already be 0. A class that owes nothing gets null rather
    // than 0, which would read as nothing recovered.
    for (const Rangee &r : std::as_const(rangees))
        out.append(QJsonObject { { u"classe_id"_s, r.id }, { u"classe"_s, r.nom }, { u"du"_s, r.du },
            { u"recouvre"_s, r.recouvre },
            { u"taux_pct"_s, r.du > 0 ? QJsonValue(r.recouvre * 100 / r.du) : QJsonValue(QJsonValue::Null) } });
    return out;
}

// Asks for the right to see finances, whereas the period chart below asks for the right to export
// reports. The year is resolved once, so both halves of the answer describe the same one.
Response annee(RequestContext &ctx)
{
    ctx.exiger(droits::Action::voirFinance);
    const QString anneeId = ctx.anneeActive();
    return Response::json(QJsonObject { { u"mois"_s, parMois(ctx, anneeId) }, { u"classes"_s, parClasse(ctx, anneeId) } });
}

// Takes the same period words, default and right as the CSV export, but counts only valid
// payments: its totals differ from the sum of the CSV's amounts as soon as one payment is
// cancelled.
Response encaissements(RequestContext &ctx)
{
    ctx.exiger(droits::Action::exporterRapports);
    const QString periode = ctx.req.hasQuery(u"periode"_s) ? ctx.req.queryValue(u"periode"_s) : u"mois"_s;
    const std::optional<BornesPeriode> bornes = bornesPeriode(periode, ctx.services.aujourdhui());
    if (!bornes)
        throw ApiException::badRequest(u"Période inconnue : choisissez jour, semaine, mois ou annee."_s);
    const QString anneeId = ctx.anneeActive();
    const InstantsUtc instants = instantsDesJours(bornes->debut, bornes->fin);
    const QVariantList params { ctx.etablissementId(), anneeId, instants.debut, instants.fin };
    // Shared by both queries below, so that the split by mode and the split by cashier add up to
    // the same total. It ends with the WHERE clause, to which each query appends its grouping.
    const QString valides = uR"SQL(
        FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id
        LEFT JOIN utilisateurs u ON u.id = p.utilisateur_id
        WHERE p.etablissement_id = ?1 AND i.annee_id = ?2 AND p.statut = 'VALIDE'
          AND p.date_paiement >= ?3 AND p.date_paiement < ?4
    )SQL"_s;

    QJsonArray modes;
    Statement parMode = ctx.db.prepare(u"SELECT p.mode, SUM(p.montant), COUNT(*) "_s + valides
        + u" GROUP BY p.mode ORDER BY SUM(p.montant) DESC, p.mode"_s);
    parMode.bindAll(params);
    while (parMode.step())
        modes.append(QJsonObject { { u"mode"_s, parMode.columnText(0) },
            { u"libelle"_s, libelleModePaiement(parMode.columnText(0)) }, { u"montant"_s, parMode.columnInt64(1) },
            { u"nombre"_s, parMode.columnInt64(2) } });

    QJsonArray caissiers;
    // Grouping on the payment's own column gathers all those without a user into a single entry,
    // since SQL groups NULLs together.
    Statement parCaissier = ctx.db.prepare(
        u"SELECT COALESCE(p.utilisateur_id, ''), COALESCE(u.nom_complet, ''), SUM(p.montant), COUNT(*) "_s + valides
        + u" GROUP BY p.utilisateur_id ORDER BY SUM(p.montant) DESC, u.nom_complet"_s);
    parCaissier.bindAll(params);
    while (parCaissier.step()) {
        // The COALESCE above turned a missing user into an empty text; it goes out as a JSON null,
        // so that clients don't take it for an id.
        const QString id = parCaissier.columnText(0);
        const QString nom = parCaissier.columnText(1);
        caissiers.append(QJsonObject { { u"utilisateur_id"_s, id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(id) },
            // A deleted account leaves its payments without a cashier.
            { u"nom"_s, nom.isEmpty() ? u"Compte supprimé"_s : nom }, { u"montant"_s, parCaissier.columnInt64(2) },
            { u"nombre"_s, parCaissier.columnInt64(3) } });
    }
    return Response::json(
        QJsonObject { { u"periode"_s, periode }, { u"par_mode"_s, modes }, { u"par_caissier"_s, caissiers } });
}

} // namespace

void registerGraphiquesRoutes(Router &router)
{
    router.get(u"/rapports/graphiques/annee"_s, annee);
    router.get(u"/rapports/graphiques/encaissements"_s, encaissements);
}

} // namespace velaro::server
