/*
 * Answers the dashboard request with one JSON object: counts of classes and enrolments, money
 * collected and owed, the next step to suggest, a to-do list, recent payments and the largest
 * arrears. The handler fixes the caller's school, role, financial right and active year first, and
 * the rest of the answer depends on them. Figures come from kept totals when those are current and
 * are otherwise recomputed from the enrolments or payments. The same access table that maps client
 * paths to roles filters the links and to-do entries, so the reader is not sent to a page closed
 * to them.
 */
#include "dashboard/dashboard.h"

#include "dashboard/retards.h"

#include "common/money_format.h"
#include "facturation/annees.h"
#include "http/router.h"
#include "paiements/situation.h"
#include "store/jours_locaux.h"
#include "store/tenues.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace velaro::server {

// The first section whose prefix starts the path decides, so "/classes/12" follows the rule for
// "/classes". A path that matches no section is open to every role: "/sync-conflits" gives true
// for a Surveillant, while "/parametres" gives false.
bool routeOuvertePour(Role role, const QString &chemin)
{
    using enum Role;
    struct Section {
        QString prefixe;
        QList<Role> roles;
    };
    // Built once, on the first call. No prefix here begins another one; if a narrower path such as
    // "/eleves/x" were added, it would have to come before "/eleves" to have any effect.
    static const QList<Section> sections {
        { u"/eleves"_s, { Admin, Gerant, Secretaire, DirecteurEtudes, Surveillant } },
        { u"/classes"_s, { Admin, Gerant } },
        { u"/frais"_s, { Admin, Gerant } },
        { u"/utilisateurs"_s, { Admin, Gerant } },
        { u"/parametres"_s, { Admin, Gerant } },
        { u"/retards"_s, { Admin, Secretaire } },
        { u"/rapports"_s, { Admin, Secretaire } },
        { u"/audit"_s, { Admin, Gerant } },
    };
    for (const Section &s : sections) {
        if (chemin.startsWith(s.prefixe))
            return s.roles.contains(role);
    }
    return true;
}

namespace {

// "1 classe" / "3 classes".
QString nombre(qint64 n, const QString &singulier, const QString &pluriel)
{
    // French keeps the singular for zero, hence n > 1 and not n != 1: 0 gives "0 classe", 1 gives
    // "1 classe", 2 gives "2 classes".
    return u"%1 %2"_s.arg(n).arg(n > 1 ? pluriel : singulier);
}

// A hidden figure goes out as JSON null and not as 0, so the client can tell "not for you" from a
// real zero. The key itself stays in the answer.
QJsonValue ouNull(bool visible, qint64 valeur)
{
    return visible ? QJsonValue(valeur) : QJsonValue(QJsonValue::Null);
}

Response synthese(RequestContext &ctx)
{
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();
    const Role role = ctx.caller.role;
    // Every money figure, list and to-do about payments is left out for the other roles.
    const bool finances = ctx.aLeRole(droits::Action::voirFinance);
    // Read once, so that the arrears and the day, week and month sums all speak of the same day
    // even if midnight passes during the request.
    const QDate today = ctx.services.aujourdhui();
    const QString devise
        = db.scalar(u"SELECT devise FROM etablissements WHERE id = ?"_s, { etab }).toString();
    const QString anneeId = ctx.caller.anneeId;

    QJsonObject out;
    QJsonArray aFaire;
    // Drops an entry with nothing to do or whose page the role may not open. It appends to aFaire
    // by reference, so the calls must come before aFaire is inserted into out: the insertion takes
    // the array as it is then.
    const auto tache = [&](const QString &type, const QString &label, qint64 count, const QString &path) {
        if (count > 0 && routeOuvertePour(role, path))
            aFaire.append(QJsonObject {
                { u"type"_s, type }, { u"label"_s, label }, { u"count"_s, count }, { u"path"_s, path } });
    };
    // The message is kept whatever the role. The link and its label become null together when
    // there is no path or the role may not open it, so the client never gets a button without a
    // target.
    const auto guidance
        = [&](const QString &code, const QString &message, const QString &path, const QString &label) {
              const bool cta = !path.isEmpty() && routeOuvertePour(role, path);
              return QJsonObject { { u"code"_s, code }, { u"message"_s, message },
                  { u"cta_path"_s, cta ? QJsonValue(path) : QJsonValue(QJsonValue::Null) },
                  { u"cta_label"_s, cta ? QJsonValue(label) : QJsonValue(QJsonValue::Null) } };
          };

    // Counts unresolved conflicts from the caller's own mutations. The conflict row is tied to its
    // mutation by school and client id together, and the user is read from the mutation.
    const qint64 conflits = db.count(
        u"SELECT count(*) FROM sync_conflits c JOIN sync_mutations m ON m.etablissement_id = "
        u"c.etablissement_id "
        "AND m.client_mutation_id = c.client_mutation_id WHERE c.etablissement_id = ? AND c.resolu = 0 "
        "AND m.utilisateur_id = ?"_s,
        { etab, ctx.caller.utilisateurId });

    // This branch must fill the same keys as the full answer below, since the client reads one
    // shape. A figure added to one belongs in the other too.
    if (anneeId.isEmpty()) {
        // Nothing to count without an active year: the banner says what to do first.
        out.insert(u"annee"_s,
            QJsonObject { { u"id"_s, QString() }, { u"libelle"_s, u"Aucune année active"_s },
                { u"date_debut"_s, QString() }, { u"date_fin"_s, QString() } });
        for (const auto &k : { u"nb_inscrits"_s, u"nb_classes"_s, u"nb_classes_sans_bareme"_s })
            out.insert(k, 0);
        // With no year to measure, these are null even for a reader with the financial right.
        for (const auto &k : { u"inscriptions_payees"_s, u"inscriptions_dues"_s, u"encaisse_jour"_s,
                 u"encaisse_semaine"_s, u"encaisse_mois"_s, u"encaisse_annee"_s, u"reste_global"_s,
                 u"taux_recouvrement_pct"_s, u"nb_eleves_en_retard"_s, u"montant_retard_total"_s })
            out.insert(k, QJsonValue::Null);
        out.insert(u"guidance"_s,
            guidance(u"ANNEE_A_OUVRIR"_s,
                u"Aucune année scolaire n’est active : ouvrez l’année en cours dans les "
                "paramètres pour commencer."_s,
                u"/parametres"_s, u"Ouvrir les paramètres"_s));
        tache(u"CONFLITS_SYNC"_s,
            u"Régler %1 de synchronisation"_s.arg(nombre(conflits, u"conflit"_s, u"conflits"_s)), conflits,
            u"/sync-conflits"_s);
        out.insert(u"a_faire"_s, aFaire);
        out.insert(u"derniers_paiements"_s, QJsonArray());
        out.insert(u"top_retards"_s, QJsonArray());
        return Response::json(out);
    }

    const QJsonObject annee = anneeJson(db, anneeId);
    out.insert(u"annee"_s,
        QJsonObject { { u"id"_s, annee.value(u"id"_s) }, { u"libelle"_s, annee.value(u"libelle"_s) },
            { u"date_debut"_s, annee.value(u"date_debut"_s) },
            { u"date_fin"_s, annee.value(u"date_fin"_s) } });

    const qint64 nbClasses = db.count(
        u"SELECT count(*) FROM classes WHERE etablissement_id = ? AND annee_id = ?"_s, { etab, anneeId });
    // A class is ready to collect when at least one mandatory instalment applies to it.
    const qint64 sansBareme = db.count(uR"SQL(
        SELECT count(*) FROM classes c
        WHERE c.etablissement_id = ?1 AND c.annee_id = ?2 AND NOT EXISTS (
            SELECT 1 FROM lignes_facturation l JOIN echeances e ON e.ligne_facturation_id = l.id
            WHERE l.annee_id = c.annee_id AND l.actif = 1 AND l.obligatoire = 1
              AND ((l.differencie_par_classe = 1 AND e.classe_id = c.id)
                   OR (l.differencie_par_classe = 0 AND e.classe_id IS NULL
                       AND (l.portee = 'ETABLISSEMENT'
                            OR EXISTS (SELECT 1 FROM lignes_facturation_classes lc
                                       WHERE lc.ligne_facturation_id = l.id AND lc.classe_id = c.id)))))
    )SQL"_s,
        { etab, anneeId });

    // Both branches below fill these same variables, so everything after them works without
    // knowing where the figures came from.
    qint64 nbInscrits = 0, payees = 0, dues = 0, totalDu = 0, resteGlobal = 0, montantRetard = 0, enRetard = 0;
    QList<Retard> retards; // the first five
    if (soldesAJour(db)) {
        // A handful of aggregates over the kept balances.
        const TotauxAnnee t = totauxTenus(db, etab, anneeId);
        nbInscrits = t.inscrits;
        payees = t.inscriptionsPayees;
        // An enrolment has its registration fee either settled or not, so the unpaid ones are the
        // remainder: 150 enrolled with 120 settled leaves 30. The other branch counts both sides
        // one by one.
        dues = t.inscrits - t.inscriptionsPayees;
        totalDu = t.totalDu;
        resteGlobal = t.resteAPayer;
        // The limit of 5 cuts only the items; total and montantTotal still cover every late
        // enrolment of the year.
        const PageRetards r = retardsTenus(db, etab, anneeId, today, {}, 5, 0);
        enRetard = r.total;
        montantRetard = r.montantTotal;
        retards = r.items;
    } else {
        // Balances changed behind the server's back: computed here, until its next write.
        const QList<SituationInscrit> inscrits = situationsAnnee(db, etab, anneeId, today);
        nbInscrits = inscrits.size();
        for (const SituationInscrit &i : inscrits) {
            const Situation &s = i.situation;
            if (s.fraisInscriptionPayes)
                ++payees;
            else
                ++dues;
            totalDu += s.totalDu;
            resteGlobal += s.resteAPayer;
        }
        // Here the list holds every late enrolment, not five, because the count and the sum are
        // taken from it. The cut to five happens where top_retards is built.
        retards = retardsDe(inscrits);
        enRetard = retards.size();
        for (const Retard &r : std::as_const(retards))
            montantRetard += r.montant;
    }

    // Local days against payments stored in UTC: from the days kept, or the payments themselves
    // when a write behind the server's back left days to recompute.
    const bool joursTenus = encaissementsAJour(db);
    // Sums the valid payments of the active year's enrolments from debut to fin, both days
    // included. An invalid date rules out the kept days and leads to the query on payments, which
    // is how the whole year is asked for below.
    const auto encaisse = [&](const QDate &debut, const QDate &fin) {
        if (joursTenus && debut.isValid() && fin.isValid())
            return encaisseTenu(db, etab, anneeId, debut, fin);
        // The local days become two UTC instants, compared as a half-open range: a payment made
        // exactly at the end instant belongs to the next day and is not counted twice.
        const InstantsUtc instants = instantsDesJours(debut, fin);
        return db
            .scalar(u"SELECT COALESCE(SUM(p.montant), 0) FROM paiements p JOIN inscriptions i ON i.id = "
                    u"p.inscription_id "
                    "WHERE p.etablissement_id = ? AND i.annee_id = ? AND p.statut = 'VALIDE' "
                    "AND p.date_paiement >= ? AND p.date_paiement < ?"_s,
                { etab, anneeId, instants.debut, instants.fin })
            .toLongLong();
    };
    // Qt numbers the days from Monday = 1 to Sunday = 7. On a Wednesday this adds 1 - 3 = -2 days,
    // on a Sunday -6, and on a Monday 0.
    const QDate lundi = today.addDays(1 - today.dayOfWeek());
    const QDate premierDuMois(today.year(), today.month(), 1);

    out.insert(u"nb_inscrits"_s, nbInscrits);
    out.insert(u"nb_classes"_s, nbClasses);
    out.insert(u"nb_classes_sans_bareme"_s, sansBareme);
    out.insert(u"inscriptions_payees"_s, ouNull(finances, payees));
    out.insert(u"inscriptions_dues"_s, ouNull(finances, dues));
    out.insert(u"encaisse_jour"_s, ouNull(finances, encaisse(today, today)));
    out.insert(u"encaisse_semaine"_s, ouNull(finances, encaisse(lundi, today)));
    out.insert(u"encaisse_mois"_s, ouNull(finances, encaisse(premierDuMois, today)));
    // The year's valid payments are the sum of its enrolments' paid totals, kept with their balances.
    const auto encaisseAnnee = [&] {
        if (!soldesAJour(db))
            return encaisse(QDate(), QDate());
        // No filter on statut, unlike totauxTenus: money received from an enrolment that is no
        // longer current was still collected. The payments query above does not look at the
        // enrolment's status either, so both ways count the same set.
        Statement st = db.prepareCached(u"SELECT COALESCE(SUM(total_paye), 0) FROM totaux_annees "
                                        "WHERE annee_id = ? AND etablissement_id = ?"_s);
        st.bindAll({ anneeId, etab });
        return st.step() ? st.columnInt64(0) : qint64(0);
    };
    out.insert(u"encaisse_annee"_s, ouNull(finances, encaisseAnnee()));
    out.insert(u"reste_global"_s, ouNull(finances, resteGlobal));
    // Whole percent, rounded down: 300000 due with 100000 left gives 200000 * 100 / 300000 = 66.
    // Multiplying before dividing matters, as the integer ratio alone would be 0 until all is
    // paid. With nothing due the rate is null, which also avoids a division by zero.
    out.insert(u"taux_recouvrement_pct"_s,
        finances && totalDu > 0 ? QJsonValue((totalDu - resteGlobal) * 100 / totalDu)
                                : QJsonValue(QJsonValue::Null));
    out.insert(u"nb_eleves_en_retard"_s, ouNull(finances, enRetard));
    out.insert(u"montant_retard_total"_s, ouNull(finances, montantRetard));

    // Guidance: the first thing to do, in the order a new school year is set up.
    const QString libelleAnnee = annee.value(u"libelle"_s).toString();
    QJsonObject g;
    // The first case that holds wins. With 8 classes of which 2 have no fee scale, the reader is
    // told about those 2 classes even when pupils are late, because the earlier setup steps come
    // first.
    if (nbClasses == 0)
        g = guidance(u"CREER_CLASSES"_s, u"Commencez l’année %1 en créant vos classes."_s.arg(libelleAnnee),
            u"/classes"_s, u"Créer les classes"_s);
    else if (sansBareme > 0)
        g = guidance(u"DEFINIR_BAREMES"_s,
            u"%1 encore sans barème : définissez-le pour pouvoir encaisser."_s.arg(
                nombre(sansBareme, u"classe est"_s, u"classes sont"_s)),
            u"/classes"_s, u"Définir les barèmes"_s);
    else if (nbInscrits == 0)
        g = guidance(u"INSCRIRE_ELEVES"_s,
            u"Aucun élève n’est encore inscrit cette année : inscrivez vos premiers élèves."_s, u"/eleves"_s,
            u"Inscrire des élèves"_s);
    else if (finances && enRetard > 0)
        g = guidance(u"RELANCER_RETARDS"_s,
            u"%1 en retard de paiement, pour %2 au total."_s.arg(
                nombre(enRetard, u"élève est"_s, u"élèves sont"_s),
                money_format::formatMontant(montantRetard, devise)),
            u"/retards"_s, u"Voir les retards"_s);
    else if (!finances)
        // Whether payments are up to date is not this reader's to know.
        g = guidance(
            u"ANNEE_EN_COURS"_s, u"L’année %1 est en cours. Bonne journée !"_s.arg(libelleAnnee), {}, {});
    else
        g = guidance(u"TOUT_EST_A_JOUR"_s,
            u"Tout est à jour pour l’année %1. Bonne journée !"_s.arg(libelleAnnee), {}, {});
    out.insert(u"guidance"_s, g);

    tache(u"CLASSES_SANS_BAREME"_s,
        u"Définir le barème de %1"_s.arg(nombre(sansBareme, u"classe"_s, u"classes"_s)), sansBareme,
        u"/classes"_s);
    // The financial right is tested apart from the route, since access to a page does not imply
    // the right to see payment figures.
    if (finances)
        tache(u"ELEVES_EN_RETARD"_s,
            u"Relancer %1 en retard"_s.arg(nombre(enRetard, u"élève"_s, u"élèves"_s)), enRetard,
            u"/retards"_s);
    // "/eleves" is open to roles such as Surveillant, so the route check in tache would not be
    // enough to withhold this count.
    if (finances)
        tache(u"FRAIS_INSCRIPTION_DUS"_s,
            u"%1 avec des frais d’inscription à régler"_s.arg(nombre(dues, u"élève"_s, u"élèves"_s)), dues,
            u"/eleves"_s);
    tache(u"CONFLITS_SYNC"_s,
        u"Régler %1 de synchronisation"_s.arg(nombre(conflits, u"conflit"_s, u"conflits"_s)), conflits,
        u"/sync-conflits"_s);
    // Inserted after the last call to tache; an entry added later would not reach the answer.
    out.insert(u"a_faire"_s, aFaire);

    QJsonArray derniers;
    // Filtered by school and not by year, so just after a new year opens the list still shows
    // payments of the previous one. The receipt number settles the order of payments with the same
    // date.
    if (finances) {
        Statement st = db.prepare(
            u"SELECT p.id, el.prenom || ' ' || el.nom, p.montant, p.numero_recu, p.date_paiement "
            "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id "
            "JOIN eleves el ON el.id = i.eleve_id "
            "WHERE p.etablissement_id = ? AND p.statut = 'VALIDE' "
            "ORDER BY p.date_paiement DESC, p.numero_recu DESC LIMIT 8"_s);
        st.bind(1, etab);
        while (st.step())
            derniers.append(QJsonObject { { u"id"_s, st.columnText(0) }, { u"eleve_nom"_s, st.columnText(1) },
                { u"montant"_s, st.columnInt64(2) }, { u"numero_recu"_s, st.columnText(3) },
                { u"date"_s, st.columnText(4) } });
    }
    // Without the financial right this is an empty array, not null, so the client can loop over it
    // in either case.
    out.insert(u"derniers_paiements"_s, derniers);

    QJsonArray top;
    if (finances) {
        // The bound of 5 matters for the recomputed list, which is complete; the one read from the
        // kept balances already holds five at most.
        for (qsizetype i = 0; i < retards.size() && i < 5; ++i) {
            const Retard &r = retards.at(i);
            top.append(QJsonObject { { u"eleve_id"_s, r.eleveId }, { u"nom"_s, r.nom },
                { u"classe"_s, r.classe }, { u"reste"_s, r.montant }, { u"parent_tel"_s, r.parentTel } });
        }
    }
    out.insert(u"top_retards"_s, top);
    return Response::json(out);
}

} // namespace

void registerDashboardRoutes(Router &router)
{
    router.get(u"/dashboard/synthese"_s, synthese);
}

} // namespace velaro::server
