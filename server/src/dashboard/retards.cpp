/*
 * Works out which current enrolments are behind on payments, and serves them as a paged list and
 * as a CSV file. There are two ways to the same result: situationsAnnee and retardsDe recompute it
 * from each enrolment's situation, while retardsTenus reads it from the kept balances. The request
 * handlers share retardsDemandes, which checks the right, takes the active year and picks the way
 * according to whether the balances are current. Both ways sort by amount, name and enrolment, so
 * a change of source does not reshuffle the pages.
 */
#include "dashboard/retards.h"

#include "common/database.h"
#include "http/csv.h"
#include "http/router.h"
#include "store/tenues.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

// Reads the enrolments first, then fetches the entries for all of them in one call and computes
// each situation in memory.
QList<SituationInscrit> situationsAnnee(Database &db, const QString &etablissementId, const QString &anneeId,
    const QDate &aujourdhui, const QString &classeId)
{
    QList<SituationInscrit> out;
    {
        // The statement lives in its own block so that it is finished before the next read of the
        // database. ?3 appears twice on purpose: bound to NULL it switches the class filter off.
        Statement st = db.prepare(
            u"SELECT i.id, el.id, el.prenom || ' ' || el.nom, el.matricule, c.id, c.nom, el.parent_nom, "
            "el.parent_telephone FROM inscriptions i JOIN eleves el ON el.id = i.eleve_id "
            "JOIN classes c ON c.id = i.classe_id "
            "WHERE i.etablissement_id = ?1 AND i.annee_id = ?2 AND i.statut = 'INSCRIT' "
            "AND (?3 IS NULL OR i.classe_id = ?3)"_s);
        // An empty id has to become NULL; bound as an empty string it would be compared with
        // classe_id and would not mean "all classes".
        st.bindAll({ etablissementId, anneeId, classeId.isEmpty() ? QVariant() : QVariant(classeId) });
        while (st.step()) {
            SituationInscrit s;
            s.inscriptionId = st.columnText(0);
            s.eleveId = st.columnText(1);
            s.nom = st.columnText(2);
            s.matricule = st.columnText(3);
            s.classeId = st.columnText(4);
            s.classe = st.columnText(5);
            s.parentNom = st.columnText(6);
            s.parentTel = st.columnText(7);
            out.append(s);
        }
    }
    QList<InscriptionClasse> cles;
    cles.reserve(out.size());
    for (const SituationInscrit &i : std::as_const(out))
        cles.append({ i.inscriptionId, i.classeId });
    // The entries are keyed by enrolment id. An enrolment absent from the hash gets default
    // entries from value() and still stays in the result.
    const QHash<QString, situation_compte::Entrees> entrees = entreesSituationsAnnee(db, anneeId, cles);
    for (SituationInscrit &i : out) {
        i.situation = situation_compte::situation(entrees.value(i.inscriptionId), aujourdhui);
        qint64 echu = 0;
        // Starts at everything paid and loses what each instalment received, due or not; what
        // remains is money not allocated to any instalment. With 50000 paid, 45000 of it
        // allocated, and 30000 past due and unpaid, 5000 remains and the arrears are 25000. Both
        // qMax calls stop at zero, so a negative remainder cannot raise the arrears and a large
        // credit cannot make them negative.
        qint64 nonImpute = i.situation.totalPaye;
        for (const EcheanceDue &e : std::as_const(i.situation.echeances)) {
            if (e.etat(aujourdhui) == situation_compte::Etat::Echue)
                echu += e.reste();
            nonImpute -= e.paye;
        }
        // Money paid beyond the allocations (an overpayment kept for later) lowers the arrears.
        i.echu = qMax<qint64>(0, echu - qMax<qint64>(0, nonImpute));
    }
    return out;
}

QList<Retard> retardsDe(const QList<SituationInscrit> &situations)
{
    QList<Retard> out;
    for (const SituationInscrit &s : situations) {
        // An enrolment whose unallocated money covers its overdue instalments has echu = 0 and is
        // not late.
        if (s.echu > 0)
            out.append({ s.eleveId, s.inscriptionId, s.nom, s.matricule, s.classeId, s.classe, s.parentNom,
                s.parentTel, s.echu });
    }
    // The enrolment id makes the order total: two pupils with the same name and amount always come
    // out in the same order, which pages cut from this list rely on.
    std::sort(out.begin(), out.end(), [](const Retard &a, const Retard &b) {
        if (a.montant != b.montant)
            return a.montant > b.montant;
        if (a.nom != b.nom)
            return a.nom < b.nom;
        return a.inscriptionId < b.inscriptionId;
    });
    return out;
}

namespace {

// Each current enrolment with something past due (its earliest unpaid due date says so, read
// through an index), with the unpaid part of its past-due instalments less what was paid beyond
// the allocations: the same figure as `SituationInscrit::echu`.
const QString kRetardsTenus = uR"SQL(
    WITH echus AS (
        SELECT s.inscription_id, s.non_impute, SUM(se.montant - se.paye) AS echu
        FROM soldes_inscriptions s
        JOIN soldes_echeances se ON se.inscription_id = s.inscription_id
        WHERE s.annee_id = ?2 AND s.premier_impaye < ?4 AND s.statut = 'INSCRIT'
          AND s.etablissement_id = ?1 AND (?3 IS NULL OR s.classe_id = ?3)
          AND se.paye < se.montant AND se.date_limite < ?4
        GROUP BY s.inscription_id, s.non_impute),
    retards AS (
        SELECT inscription_id, echu - CASE WHEN non_impute > 0 THEN non_impute ELSE 0 END AS montant
        FROM echus)
)SQL"_s;

} // namespace

namespace {

// The same from the arrears kept for the day: the page read in the order of an index.
PageRetards retardsDuJour(Database &db, const QString &etablissementId, const QString &anneeId,
    const QString &classeId, qint64 limite, qint64 debut)
{
    const QVariantList args { etablissementId, anneeId, classeId.isEmpty() ? QVariant() : QVariant(classeId) };
    // Shared by the class count and the page query, so the total and the rows describe the same
    // enrolments. Its ?1 to ?3 follow the order of args.
    const QString filtre = u" WHERE s.annee_id = ?2 AND s.statut = 'INSCRIT' AND s.echu > 0 "
                           "AND s.etablissement_id = ?1 AND (?3 IS NULL OR s.classe_id = ?3)"_s;
    PageRetards out;
    // The totals row exists per year and not per class, so a class filter has to sum its own
    // balances.
    if (classeId.isEmpty()) {
        // The whole year's: kept with its totals.
        Statement st = db.prepareCached(u"SELECT en_retard, echu FROM totaux_annees "
                                        "WHERE etablissement_id = ? AND annee_id = ? AND statut = 'INSCRIT'"_s);
        st.bindAll({ etablissementId, anneeId });
        if (st.step()) {
            out.total = st.columnInt64(0);
            out.montantTotal = st.columnInt64(1);
        }
    } else {
        Statement st = db.prepareCached(
            u"SELECT count(*), COALESCE(SUM(s.echu), 0) FROM soldes_inscriptions s"_s + filtre);
        st.bindAll(args);
        if (st.step()) {
            out.total = st.columnInt64(0);
            out.montantTotal = st.columnInt64(1);
        }
    }
    // The totals are already filled in: a limit of 0 asks for nothing more, and with no one late
    // the page query would find no row.
    if (limite == 0 || out.total == 0)
        return out;
    // The limits are numbers of ours; only their presence changes the text.
    QString sql = u"SELECT s.inscription_id, el.id, s.nom, el.matricule, c.id, c.nom, el.parent_nom, "
                  "el.parent_telephone, s.echu FROM soldes_inscriptions s "
                  "JOIN inscriptions i ON i.id = s.inscription_id JOIN eleves el ON el.id = i.eleve_id "
                  "JOIN classes c ON c.id = i.classe_id"_s
        + filtre + u" ORDER BY s.echu DESC, s.nom, s.inscription_id"_s;
    QVariantList page = args;
    // A negative limit means all rows and adds no LIMIT clause. Zero has already returned above.
    if (limite > 0) {
        sql += u" LIMIT ?4 OFFSET ?5"_s;
        page << limite << debut;
    }
    Statement st = db.prepareCached(sql);
    st.bindAll(page);
    // The query gives the enrolment id first and the pupil id second, while Retard begins with the
    // pupil, hence column 1 before column 0. The fields are filled by position, so a change in the
    // SELECT or in Retard must be carried over here.
    while (st.step())
        out.items.append({ st.columnText(1), st.columnText(0), st.columnText(2), st.columnText(3),
            st.columnText(4), st.columnText(5), st.columnText(6), st.columnText(7), st.columnInt64(8) });
    return out;
}

} // namespace

// Relies on balances that are current, which both callers check with soldesAJour before calling.
// What can still be out of date is the day for which the arrears were kept.
PageRetards retardsTenus(Database &db, const QString &etablissementId, const QString &anneeId,
    const QDate &aujourdhui, const QString &classeId, qint64 limite, qint64 debut)
{
    // Arrears change with the date alone: an instalment becomes overdue when its due date passes,
    // without any write. The stored amounts are therefore used only when they were kept for this
    // day.
    if (echusAJour(db, anneeId, aujourdhui))
        return retardsDuJour(db, etablissementId, anneeId, classeId, limite, debut);
    // Kept for another day (a due date passed since the last write): summed here from the instalments.
    const QVariantList args { etablissementId, anneeId, classeId.isEmpty() ? QVariant() : QVariant(classeId),
        aujourdhui.toString(Qt::ISODate) };
    PageRetards out;
    // The page with how many there are and their sum, in one pass. The limits are numbers of ours;
    // only their presence changes the text.
    QString sql = kRetardsTenus
        + u"SELECT r.inscription_id, el.id, el.prenom || ' ' || el.nom AS nom, el.matricule, c.id, c.nom, "
          "el.parent_nom, el.parent_telephone, r.montant, count(*) OVER (), SUM(r.montant) OVER () "
          "FROM retards r JOIN inscriptions i ON i.id = r.inscription_id JOIN eleves el ON el.id = i.eleve_id "
          "JOIN classes c ON c.id = i.classe_id WHERE r.montant > 0 "
          "ORDER BY r.montant DESC, nom, r.inscription_id"_s;
    QVariantList page = args;
    // Zero does reach this point, unlike in retardsDuJour; LIMIT 0 gives no row and the totals
    // come from the second query below.
    if (limite >= 0) {
        sql += u" LIMIT ?5 OFFSET ?6"_s;
        page << limite << debut;
    }
    {
        Statement st = db.prepareCached(sql);
        st.bindAll(page);
        while (st.step()) {
            out.items.append({ st.columnText(1), st.columnText(0), st.columnText(2), st.columnText(3),
                st.columnText(4), st.columnText(5), st.columnText(6), st.columnText(7), st.columnInt64(8) });
            // The window functions are evaluated before LIMIT, so each row carries the figures of
            // the whole set: with 42 late and a page of 20, every row says 42.
            out.total = st.columnInt64(9);
            out.montantTotal = st.columnInt64(10);
        }
    }
    // Without rows there is nothing to read the window totals from. With 42 late, page 4 of 20
    // starts at 60 and comes back empty, so they are counted apart. An empty first page with a
    // non-zero limit really means that no one is late, and the zeros stand.
    if (out.items.isEmpty() && (limite == 0 || debut > 0)) {
        // A page past the end (or none asked) still says how many there are.
        Statement st = db.prepareCached(
            kRetardsTenus + u"SELECT count(*), COALESCE(SUM(montant), 0) FROM retards WHERE montant > 0"_s);
        st.bindAll(args);
        if (st.step()) {
            out.total = st.columnInt64(0);
            out.montantTotal = st.columnInt64(1);
        }
    }
    return out;
}

TotauxAnnee totauxTenus(Database &db, const QString &etablissementId, const QString &anneeId)
{
    // Kept beside the balances (one row), as the sums over them would give.
    Statement st = db.prepareCached(
        u"SELECT inscrits, frais_inscription_payes, total_du, reste_a_payer FROM totaux_annees "
        "WHERE annee_id = ? AND statut = 'INSCRIT' AND etablissement_id = ?"_s);
    st.bindAll({ anneeId, etablissementId });
    TotauxAnnee t;
    // Filled by position, so the SELECT must keep the order of the fields in TotauxAnnee. A year
    // without a totals row gives zeros.
    if (st.step())
        t = { st.columnInt64(0), st.columnInt64(1), st.columnInt64(2), st.columnInt64(3) };
    return t;
}

namespace {

// A missing parameter takes the default, but one that is present and not a number, or is out of
// range, is refused with the message and not brought back within the bounds: page_size=500 is an
// error, not 100.
int entierQuery(const Request &req, const QString &cle, int defaut, int min, int max, const QString &message)
{
    if (!req.hasQuery(cle))
        return defaut;
    bool ok = false;
    const int v = req.queryValue(cle).toInt(&ok);
    if (!ok || v < min || v > max)
        throw ApiException::badRequest(message);
    return v;
}

// The year's arrears for the caller (of one class when the query names one): `limite` of them from
// `debut` (all when limite < 0), and how many there are.
PageRetards retardsDemandes(RequestContext &ctx, qint64 limite, qint64 debut)
{
    // Required before anything is read, and in this one place, so the list and the export ask for
    // the same right.
    ctx.exiger(droits::Action::lireRetards);
    const QString anneeId = ctx.caller.anneeId;
    // No active year is an ordinary state, answered with an empty page and a total of 0.
    if (anneeId.isEmpty())
        return {};
    const QString classeId = ctx.req.queryValue(u"classe_id"_s).trimmed();
    const QDate aujourdhui = ctx.services.aujourdhui();
    if (soldesAJour(ctx.db))
        return retardsTenus(ctx.db, ctx.etablissementId(), anneeId, aujourdhui, classeId, limite, debut);
    // Balances changed behind the server's back: computed here, until its next write keeps them again.
    const QList<Retard> tous
        = retardsDe(situationsAnnee(ctx.db, ctx.etablissementId(), anneeId, aujourdhui, classeId));
    PageRetards out;
    // The count and the sum are taken before the cut, so they cover all pages as in retardsTenus.
    out.total = tous.size();
    for (const Retard &r : tous)
        out.montantTotal += r.montant;
    // A page past the end starts at the size of the list and so comes out empty.
    out.items = limite < 0 ? tous : tous.mid(std::min<qint64>(debut, tous.size()), limite);
    return out;
}

Response lister(RequestContext &ctx)
{
    const int page = entierQuery(ctx.req, u"page"_s, 1, 1, 1'000'000,
        u"Le numéro de page doit être un entier supérieur ou égal à 1."_s);
    const int pageSize = entierQuery(
        ctx.req, u"page_size"_s, 20, 1, 100, u"La taille de page doit être comprise entre 1 et 100."_s);
    // Pages are numbered from 1: page 3 of 20 starts at 40.
    const PageRetards retards = retardsDemandes(ctx, pageSize, qint64(page - 1) * pageSize);
    QJsonArray items;
    for (const Retard &r : retards.items) {
        // A missing matricule is sent as null so that the client does not take an empty string for
        // a real one.
        items.append(QJsonObject { { u"eleve_id"_s, r.eleveId }, { u"inscription_id"_s, r.inscriptionId },
            { u"nom"_s, r.nom }, { u"classe"_s, r.classe }, { u"reste"_s, r.montant },
            { u"parent_nom"_s, r.parentNom }, { u"parent_tel"_s, r.parentTel },
            { u"matricule"_s,
                r.matricule.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.matricule) } });
    }
    return Response::json(QJsonObject { { u"items"_s, items }, { u"total"_s, retards.total },
        { u"page"_s, page }, { u"page_size"_s, pageSize } });
}

Response exporterCsv(RequestContext &ctx)
{
    // The limit of -1 asks for all rows, and the class filter of the query applies to the export
    // as it does to the list.
    const QList<Retard> retards = retardsDemandes(ctx, -1, 0).items;
    CsvFrancais csv(
        { u"Matricule"_s, u"Élève"_s, u"Classe"_s, u"Parent"_s, u"Téléphone"_s, u"Reste dû échu"_s });
    // The cells must follow the order of the headings above.
    for (const Retard &r : retards)
        csv.ajouter({ r.matricule, r.nom, r.classe, r.parentNom, r.parentTel, r.montant });
    return Response::bytes(csv.octets(), "text/csv; charset=utf-8", u"retards.csv"_s);
}

} // namespace

void registerRetardsRoutes(Router &router)
{
    router.get(u"/retards"_s, lister);
    router.get(u"/rapports/retards.csv"_s, exporterCsv);
}

} // namespace velaro::server
