/*
 * Keeps figures derived from enrolments, payments and students in tables of their own, so that
 * they can be read without being worked out each time. `marquerManquants` puts into the
 * `_a_recalculer` tables whatever is missing or was computed under another version or time zone.
 * `recalculerTenues` then works through these queues: balances and arrears first, then the
 * students' keys, then the money received per local day, emptying each queue once its rows are
 * written. The arrears also depend on the day, so each balance carries the dates between which its
 * figure holds. The `AJour` functions tell a reader whether the kept rows can be used as they
 * stand.
 */
#include "store/tenues.h"

#include "common/database.h"
#include "common/texte_recherche.h"
#include "paiements/situation.h"
#include "recherche/recherche.h"
#include "store/jours_locaux.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Raised when the computation of the kept rows changes: every row is then recomputed at start.
constexpr qint64 kVersionTenues = 1;

// Up to this many enrolments of a year, each is read on its own (a payment's one enrolment);
// beyond, the year is read in a handful of set-based queries (a scale change, the first start).
constexpr qsizetype kSeuilLectureAnnee = 40;

// One enrolment whose balance is to be rewritten, filled in the column order of the query in
// `recalculerSoldes`. When `lisible` is false only `inscriptionId` is used, to remove the rows it
// left.
struct Cible {
    QString inscriptionId;
    QString etablissementId;
    QString anneeId;
    QString classeId;
    QString statut;
    bool lisible = false; // the enrolment, its student and its class exist
    QString nom; // the student's first name and name
};

// One instalment reduced to what the arrears need, so that `echuDu` serves both a fresh
// computation and rows read back from `soldes_echeances`.
struct EcheanceTenue {
    qint64 montant = 0;
    qint64 paye = 0;
    QString dateLimite; // as `dateComparable` gives it
};

// The arrears on `jour` and the days around it that share them: past due and unpaid, less what was
// paid beyond the allocations (as `SituationInscrit::echu`).
struct Echu {
    // Holds for each day after `apres` and up to `jusqua` included; a null bound leaves that side
    // open.
    qint64 montant = 0;
    QVariant apres; // the latest due date before the day of an instalment not paid off; null: none
    QVariant jusqua; // the earliest one from the day on; null: none
};

// For example, on 2025-02-01, with 100 due 2025-01-10 of which 40 is paid, and 100 due 2025-03-10
// unpaid: `montant` is 60, `apres` 2025-01-10 and `jusqua` 2025-03-10. The figure is still 60 on
// 2025-03-10 and becomes 160 the day after. Dates are ISO texts, whose alphabetical order is that
// of the calendar.
Echu echuDu(const QList<EcheanceTenue> &echeances, qint64 nonImpute, const QString &jour)
{
    Echu e;
    qint64 du = 0;
    for (const EcheanceTenue &x : echeances) {
        // An instalment paid off adds nothing on any day, so its date must not bound the period
        // either.
        if (x.paye >= x.montant)
            continue;
        // Strict: an instalment due on `jour` itself is not in arrears yet and goes to `jusqua`
        // instead.
        if (x.dateLimite < jour) {
            du += x.montant - x.paye;
            if (e.apres.isNull() || x.dateLimite > e.apres.toString())
                e.apres = x.dateLimite;
        } else if (e.jusqua.isNull() || x.dateLimite < e.jusqua.toString()) {
            e.jusqua = x.dateLimite;
        }
    }
    // Money not allocated to an instalment lowers the arrears but cannot turn them negative: 60
    // past due with 25 unallocated gives 35, with 80 it gives 0. A negative `nonImpute` counts as
    // 0 and does not add to the arrears.
    e.montant = std::max<qint64>(0, du - std::max<qint64>(0, nonImpute));
    return e;
}

// A due date as the arrears compare it: an unreadable one counts as past, as QDate's comparison of
// an invalid date does.
QString dateComparable(const QString &dateLimite)
{
    // The empty text sorts before every date, so such an instalment is past due on any day. As
    // `apres` it is below every day too, so it does not make the kept figure stale.
    return QDate::fromString(dateLimite, Qt::ISODate).isValid() ? dateLimite : QString(u""_s);
}

// Replaces the kept rows of one enrolment: the old ones go first, so running it again leaves no
// duplicates. For an enrolment that is not `lisible` the removal is all there is to do, and `s` is
// not read.
void ecrireSolde(Database &db, const Cible &c, const Situation &s, const QString &jour)
{
    {
        Statement st = db.prepareCached(u"DELETE FROM soldes_echeances WHERE inscription_id = ?"_s);
        st.bind(1, c.inscriptionId);
        st.exec();
    }
    {
        Statement st = db.prepareCached(u"DELETE FROM soldes_inscriptions WHERE inscription_id = ?"_s);
        st.bind(1, c.inscriptionId);
        st.exec();
    }
    if (!c.lisible)
        return;
    qint64 alloue = 0;
    QString premierImpaye;
    // A separate flag, because an empty `premierImpaye` is a real value here: the date of an
    // unpaid instalment whose due date is unreadable.
    bool impaye = false;
    QList<EcheanceTenue> tenues;
    Statement ech = db.prepareCached(u"INSERT INTO soldes_echeances(inscription_id, echeance_id, montant, paye, "
                                     "date_limite) VALUES (?, ?, ?, ?, ?)"_s);
    for (const EcheanceDue &e : s.echeances) {
        alloue += e.paye;
        const QString date = dateComparable(e.dateLimite);
        // The earliest date with something left to pay, whether past or still to come; unlike
        // `echu` it does not depend on `jour`.
        if (e.reste() > 0 && (!impaye || date < premierImpaye)) {
            premierImpaye = date;
            impaye = true;
        }
        tenues.append({ e.montant, e.paye, date });
        ech.bindAll({ c.inscriptionId, e.id, e.montant, e.paye, date });
        ech.exec();
        ech.reset();
    }
    // What was paid beyond the allocations: 500 paid with 450 allocated to instalments leaves 50
    // to take off the arrears.
    const Echu echu = echuDu(tenues, s.totalPaye - alloue, jour);
    Statement st = db.prepareCached(
        u"INSERT INTO soldes_inscriptions(inscription_id, etablissement_id, annee_id, classe_id, statut, "
        "total_du, total_paye, reste_a_payer, trop_percu, frais_inscription_payes, non_impute, premier_impaye, "
        "nom, echu, echu_apres, echu_jusqua) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // `non_impute` is stored as computed, before the clamp of `echuDu`, so that `rafraichirEchus`
    // can pass it back and get the same result. The registration fee flag is stored as 1 or 0
    // because `totaux_annees` sums it to count the enrolments that paid it.
    st.bindAll({ c.inscriptionId, c.etablissementId, c.anneeId, c.classeId, c.statut, s.totalDu, s.totalPaye,
        s.resteAPayer, s.tropPercu, s.fraisInscriptionPayes ? 1 : 0, s.totalPaye - alloue,
        impaye ? QVariant(premierImpaye) : QVariant(), c.nom, echu.montant, echu.apres, echu.jusqua });
    st.exec();
}

// Rewrites the balances of the queued enrolments, and of every enrolment of a queued year. The
// targets are read in full before the first write, then grouped by year so that a large year can
// be loaded at once.
void recalculerSoldes(Database &db, const QString &jour)
{
    if (soldesAJour(db))
        return;
    QHash<QString, QList<Cible>> parAnnee;
    QList<Cible> disparues;
    {
        // The UNION lists an enrolment once even when it is queued several times or also comes in
        // through its year. The LEFT JOIN keeps the ids whose enrolment is gone, since their old
        // rows still have to be removed.
        Statement st = db.prepare(uR"SQL(
            SELECT n.id, i.etablissement_id, i.annee_id, i.classe_id, i.statut,
                   i.id IS NOT NULL AND EXISTS (SELECT 1 FROM eleves el WHERE el.id = i.eleve_id)
                   AND EXISTS (SELECT 1 FROM classes c WHERE c.id = i.classe_id),
                   (SELECT el.prenom || ' ' || el.nom FROM eleves el WHERE el.id = i.eleve_id)
            FROM (SELECT inscription_id AS id FROM soldes_a_recalculer WHERE inscription_id IS NOT NULL
                  UNION
                  SELECT id FROM inscriptions WHERE annee_id IN
                      (SELECT annee_id FROM soldes_a_recalculer WHERE annee_id IS NOT NULL)) n
            LEFT JOIN inscriptions i ON i.id = n.id
        )SQL"_s);
        while (st.step()) {
            Cible c { st.columnText(0), st.columnText(1), st.columnText(2), st.columnText(3), st.columnText(4),
                st.columnBool(5), st.columnText(6) };
            // Those without an enrolment, student or class are set apart: they have no balance to
            // compute, and their year may be empty.
            if (c.lisible)
                parAnnee[c.anneeId].append(c);
            else
                disparues.append(c);
        }
    }
    for (const Cible &c : std::as_const(disparues))
        ecrireSolde(db, c, {}, jour);
    for (auto it = parAnnee.cbegin(); it != parAnnee.cend(); ++it) {
        const QList<Cible> &cibles = it.value();
        // The count is that of the year's enrolments to recompute, not of all those it holds: 40
        // are still read one by one, 41 go through the grouped read. Both ways must yield the same
        // inputs, or a balance would depend on how many were queued with it.
        if (cibles.size() <= kSeuilLectureAnnee) {
            for (const Cible &c : cibles)
                ecrireSolde(db, c, situation_compte::situation(entreesSituation(db, c.inscriptionId), {}), jour);
            continue;
        }
        QList<InscriptionClasse> cles;
        cles.reserve(cibles.size());
        for (const Cible &c : cibles)
            cles.append({ c.inscriptionId, c.classeId });
        const QHash<QString, situation_compte::Entrees> entrees = entreesSituationsAnnee(db, it.key(), cles);
        // An enrolment absent from `entrees` gets default inputs here, and its row is still
        // written.
        for (const Cible &c : cibles)
            ecrireSolde(db, c, situation_compte::situation(entrees.value(c.inscriptionId), {}), jour);
    }
    // Emptied last: a pass that stops before this point leaves its work queued for the next one.
    db.exec(u"DELETE FROM soldes_a_recalculer"_s);
}

// The arrears of the enrolments whose kept figure is not the day's any more (a due date passed).
void rafraichirEchus(Database &db, const QString &jour)
{
    // Collected before any update, because the updates change the very columns this query selects
    // on.
    QList<std::pair<QString, qint64>> perimes;
    {
        // The first half finds the rows whose next due date has passed, the second those computed
        // for a later day than `jour`. A null bound satisfies neither comparison, so a row without
        // one is not picked on that side.
        Statement st = db.prepare(u"SELECT inscription_id, non_impute FROM soldes_inscriptions "
                                  "WHERE echu_jusqua < ?1 UNION SELECT inscription_id, non_impute "
                                  "FROM soldes_inscriptions WHERE echu_apres >= ?1"_s);
        st.bind(1, jour);
        while (st.step())
            perimes.append({ st.columnText(0), st.columnInt64(1) });
    }
    for (const auto &[id, nonImpute] : std::as_const(perimes)) {
        QList<EcheanceTenue> echeances;
        Statement st = db.prepareCached(
            u"SELECT montant, paye, date_limite FROM soldes_echeances WHERE inscription_id = ?"_s);
        st.bind(1, id);
        while (st.step())
            echeances.append({ st.columnInt64(0), st.columnInt64(1), st.columnText(2) });
        // Works from the kept instalments alone, without reading the payments again; this is right
        // only once the queued balances have been rewritten.
        const Echu e = echuDu(echeances, nonImpute, jour);
        Statement maj = db.prepareCached(u"UPDATE soldes_inscriptions SET echu = ?, echu_apres = ?, "
                                         "echu_jusqua = ? WHERE inscription_id = ?"_s);
        maj.bindAll({ e.montant, e.apres, e.jusqua, id });
        maj.exec();
    }
}

// Rebuilds the sort and search texts of the queued students, each handled once however often it
// was queued.
void recalculerClesEleves(Database &db)
{
    if (clesElevesAJour(db))
        return;
    Statement st = db.prepare(
        u"SELECT n.eleve_id, e.id IS NOT NULL, e.etablissement_id, e.nom, e.prenom, e.matricule "
        "FROM (SELECT DISTINCT eleve_id FROM eleves_a_recalculer) n LEFT JOIN eleves e ON e.id = n.eleve_id"_s);
    Statement efface = db.prepareCached(u"DELETE FROM eleves_cles WHERE eleve_id = ?"_s);
    Statement ajoute = db.prepareCached(
        u"INSERT INTO eleves_cles(eleve_id, etablissement_id, nom_tri, prenom_tri, matricule, liste_nom_prenom, "
        "liste_prenom_nom, recherche_nom, recherche_prenom, recherche_matricule, recherche_tout) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    while (st.step()) {
        const QString id = st.columnText(0);
        efface.bind(1, id);
        efface.exec();
        efface.reset();
        // The student no longer exists: its old keys were removed just above and none are written.
        if (!st.columnBool(1))
            continue;
        const QString nom = st.columnText(3);
        const QString prenom = st.columnText(4);
        const QString matricule = st.columnText(5);
        // As the students list folds them (its search) and as the global search does.
        const QString nomPlie = plierPourRecherche(nom);
        const QString prenomPlie = plierPourRecherche(prenom);
        const QString rechercheNom = texteRecherche(nom);
        const QString recherchePrenom = texteRecherche(prenom);
        const QString rechercheMatricule = texteRecherche(matricule);
        // The list texts hold both orders of the names, so that a search can match either; the
        // registration number is part of the first only. The two foldings are kept apart because
        // the students list and the global search each compare with their own.
        ajoute.bindAll({ id, st.columnText(2), nom.toLower(), prenom.toLower(), matricule,
            QString(nomPlie + u' ' + prenomPlie + u' ' + plierPourRecherche(matricule)),
            QString(prenomPlie + u' ' + nomPlie), rechercheNom, recherchePrenom, rechercheMatricule,
            QString(rechercheNom + u' ' + recherchePrenom + u' ' + rechercheMatricule) });
        ajoute.exec();
        ajoute.reset();
    }
    db.exec(u"DELETE FROM eleves_a_recalculer"_s);
}

// What the local days depend on: the server's time zone and where its days begin.
QString empreinteFuseau()
{
    const int annee = QDate::currentDate().year();
    return QString::fromUtf8(QTimeZone::systemTimeZoneId()) + u' '
        + instantsDesJours(QDate(annee, 1, 1), QDate(annee, 7, 1)).debut + u' '
        + instantsDesJours(QDate(annee, 7, 1), QDate(annee, 7, 1)).debut;
}

// Every day holding a noted instant, summed again for every year from that day's payments.
void recalculerEncaissements(Database &db)
{
    if (encaissementsAJour(db))
        return;
    // A set, since many instants fall on the same day of the same establishment, which needs
    // summing only once.
    QSet<std::pair<QString, QDate>> jours;
    {
        Statement st
            = db.prepare(u"SELECT DISTINCT etablissement_id, instant FROM encaissements_a_recalculer"_s);
        while (st.step()) {
            const QDate jour = jourDuTexte(st.columnText(1));
            // An instant that gives no valid day cannot be attached to a row and is left out.
            if (jour.isValid())
                jours.insert({ st.columnText(0), jour });
        }
    }
    Statement efface
        = db.prepareCached(u"DELETE FROM encaissements_jours WHERE etablissement_id = ? AND jour = ?"_s);
    // As the dashboard summed a period before these rows were kept.
    Statement somme = db.prepareCached(
        u"SELECT i.annee_id, SUM(p.montant) FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id "
        "WHERE p.etablissement_id = ? AND p.statut = 'VALIDE' AND p.date_paiement >= ? "
        "AND p.date_paiement < ? GROUP BY i.annee_id"_s);
    Statement ajoute = db.prepareCached(
        u"INSERT INTO encaissements_jours(etablissement_id, jour, annee_id, montant) VALUES (?, ?, ?, ?)"_s);
    for (const auto &[etab, jour] : std::as_const(jours)) {
        const QString texte = jour.toString(Qt::ISODate);
        // Done before summing, so a day left without any valid payment ends up with no row rather
        // than its former total.
        efface.bindAll({ etab, texte });
        efface.exec();
        efface.reset();
        const InstantsUtc instants = instantsDesJours(jour, jour);
        somme.bindAll({ etab, instants.debut, instants.fin });
        // The sums are read to the end and the statement reset before the inserts begin.
        QList<std::pair<QString, qint64>> parAnnee;
        while (somme.step()) {
            if (!somme.isNull(0) && !somme.isNull(1))
                parAnnee.append({ somme.columnText(0), somme.columnInt64(1) });
        }
        somme.reset();
        for (const auto &[annee, montant] : std::as_const(parAnnee)) {
            ajoute.bindAll({ etab, texte, annee, montant });
            ajoute.exec();
            ajoute.reset();
        }
    }
    db.exec(u"DELETE FROM encaissements_a_recalculer"_s);
}

} // namespace

// Only fills the queues and rebuilds the years' totals; `recalculerTenues` has to follow for the
// missing rows to exist. The removals come before the searches for missing rows, which is how a
// change of version ends up queuing everything.
void marquerManquants(Database &db)
{
    // On an empty table `max` gives null, which is treated like a different version.
    const QVariant version = db.scalar(u"SELECT max(version) FROM tenues_version"_s);
    if (version.isNull() || version.toLongLong() != kVersionTenues) {
        // Computed by another version: every kept row is recomputed.
        db.exec(u"DELETE FROM soldes_echeances"_s);
        db.exec(u"DELETE FROM soldes_inscriptions"_s);
        db.exec(u"DELETE FROM eleves_cles"_s);
        db.exec(u"DELETE FROM tenues_version"_s);
        db.exec(u"INSERT INTO tenues_version(version) VALUES (?)"_s, { kVersionTenues });
    }
    // May queue an enrolment that is already there; `recalculerSoldes` merges the repeats.
    db.exec(u"INSERT INTO soldes_a_recalculer(inscription_id) SELECT i.id FROM inscriptions i "
            "WHERE NOT EXISTS (SELECT 1 FROM soldes_inscriptions s WHERE s.inscription_id = i.id)"_s);
    db.exec(u"INSERT INTO eleves_a_recalculer(eleve_id) SELECT e.id FROM eleves e "
            "WHERE NOT EXISTS (SELECT 1 FROM eleves_cles k WHERE k.eleve_id = e.id)"_s);
    // The years' totals follow the balances through triggers; rebuilt here so that they start exact
    // (a store from before them, or one whose kept rows were edited by hand).
    db.exec(u"DELETE FROM totaux_annees"_s);
    // There is no column list, so the order of the values must follow that of the columns of
    // `totaux_annees`. `SUM(echu > 0)` counts the enrolments in arrears, as the comparison gives 1
    // or 0. After a change of version the balances are empty and so is this result, until they are
    // written again.
    db.exec(u"INSERT INTO totaux_annees SELECT etablissement_id, annee_id, statut, count(*), "
            "SUM(frais_inscription_payes), SUM(total_du), SUM(total_paye), SUM(reste_a_payer), SUM(echu > 0), "
            "SUM(CASE WHEN echu > 0 THEN echu ELSE 0 END) FROM soldes_inscriptions "
            "GROUP BY etablissement_id, annee_id, statut"_s);
    // Days are the server's local days: kept in another time zone (or never), they are all summed again.
    const QString fuseau = empreinteFuseau();
    // `version` still holds the value read at the top, not the one just stored, so a change of
    // version also restarts the days. A table without a row gives an empty text, which differs
    // from any `empreinteFuseau`.
    if (db.scalar(u"SELECT max(fuseau) FROM encaissements_fuseau"_s).toString() != fuseau
        || version.isNull() || version.toLongLong() != kVersionTenues) {
        db.exec(u"DELETE FROM encaissements_jours"_s);
        db.exec(u"DELETE FROM encaissements_fuseau"_s);
        db.exec(u"INSERT INTO encaissements_fuseau(fuseau) VALUES (?)"_s, { fuseau });
        // Queues every instant at which a payment exists; `recalculerEncaissements` reduces them
        // to days.
        db.exec(u"INSERT INTO encaissements_a_recalculer(etablissement_id, instant) "
                "SELECT DISTINCT etablissement_id, date_paiement FROM paiements"_s);
    }
}

// The balances go first: they are written for the same `jour`, so `rafraichirEchus` then finds
// only the rows that were not queued and whose day has passed.
void recalculerTenues(Database &db, const QDate &aujourdhui)
{
    const QString jour = aujourdhui.toString(Qt::ISODate);
    recalculerSoldes(db, jour);
    rafraichirEchus(db, jour);
    recalculerClesEleves(db);
    recalculerEncaissements(db);
}

// One queued row is enough to answer, hence the LIMIT.
bool encaissementsAJour(Database &db)
{
    Statement st = db.prepareCached(u"SELECT 1 FROM encaissements_a_recalculer LIMIT 1"_s);
    return !st.step();
}

// Looks at the queues only: arrears that went stale because the day changed do not show here, and
// `echusAJour` is the one to ask.
bool tenuesAJour(Database &db)
{
    return soldesAJour(db) && clesElevesAJour(db) && encaissementsAJour(db);
}

// Both days are included, and a period without rows gives 0. The queue is not looked at, so a
// caller who needs exact sums checks `encaissementsAJour` first.
qint64 encaisseTenu(Database &db, const QString &etablissementId, const QString &anneeId, const QDate &premier,
    const QDate &dernier)
{
    Statement st = db.prepareCached(u"SELECT COALESCE(SUM(montant), 0) FROM encaissements_jours "
                                    "WHERE etablissement_id = ? AND jour >= ? AND jour <= ? AND annee_id = ?"_s);
    st.bindAll({ etablissementId, premier.toString(Qt::ISODate), dernier.toString(Qt::ISODate), anneeId });
    return st.step() ? st.columnInt64(0) : qint64(0);
}

// The same two conditions as in `rafraichirEchus`, limited to one year. The queue check is not
// limited: a balance waiting in any year gives false.
bool echusAJour(Database &db, const QString &anneeId, const QDate &aujourdhui)
{
    if (!soldesAJour(db))
        return false;
    Statement st = db.prepareCached(
        u"SELECT 1 WHERE EXISTS (SELECT 1 FROM soldes_inscriptions WHERE annee_id = ?1 AND echu_jusqua < ?2) "
        "OR EXISTS (SELECT 1 FROM soldes_inscriptions WHERE annee_id = ?1 AND echu_apres >= ?2)"_s);
    st.bindAll({ anneeId, aujourdhui.toString(Qt::ISODate) });
    return !st.step();
}

bool soldesAJour(Database &db)
{
    Statement st = db.prepareCached(u"SELECT 1 FROM soldes_a_recalculer LIMIT 1"_s);
    return !st.step();
}

bool clesElevesAJour(Database &db)
{
    Statement st = db.prepareCached(u"SELECT 1 FROM eleves_a_recalculer LIMIT 1"_s);
    return !st.step();
}

} // namespace velaro::server
