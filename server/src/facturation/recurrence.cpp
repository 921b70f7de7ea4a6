/*
 * Turns a billing line's monthly setting into dated instalments, one POST at a time. The handler
 * reads the line, validates the body, asks datesRecurrence for the due dates, then inserts an
 * instalment for each month not yet taken. echeances_recurrence remembers which instalment stands
 * for which month, and that is what makes a repeated request harmless. Rows are stamped as they
 * are written, and the line itself is stamped and the action journaled only when something was
 * created.
 */
#include "facturation/recurrence.h"

#include "facturation/lignes_facturation.h"
#include "http/router.h"
#include "store/changes.h"

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace velaro::server {

// Steps through the first day of each month and places the due day inside it. With jour 31 from
// 2025-01-15 to 2025-03-30, it yields January 31 and February 28; March 31 falls after fin and is
// dropped.
QList<QDate> datesRecurrence(int jour, const QDate &debut, const QDate &fin)
{
    QList<QDate> out;
    if (!debut.isValid() || !fin.isValid() || fin < debut || jour < 1)
        return out;
    // Starting from day 1 keeps addMonths from shifting the day, which a cursor on the 31st would
    // suffer after a short month.
    for (QDate mois(debut.year(), debut.month(), 1); mois <= fin; mois = mois.addMonths(1)) {
        const QDate d(mois.year(), mois.month(), qMin(jour, mois.daysInMonth()));
        if (d >= debut && d <= fin)
            out.append(d);
    }
    return out;
}

// Days are ignored: 2025-09-15 to 2026-06-30 gives 12 + 6 - 9 + 1 = 10. The result is meaningful
// only when fin is not before debut, which the caller checks first.
int moisCouverts(const QDate &debut, const QDate &fin)
{
    return (fin.year() - debut.year()) * 12 + fin.month() - debut.month() + 1;
}

namespace {

// Has the same shape as the first seven characters of an ISO date, such as "2025-09", so it can be
// compared with the substr() taken from date_limite.
QString cleMois(const QDate &d)
{
    return d.toString(u"yyyy-MM"_s);
}

Response generer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString id = ctx.req.param(u"id"_s);
    // Filtering on the establishment makes a line of another one answer as not found. The state
    // checks that follow run before the body is read, so an archived line is refused whatever was
    // posted.
    Statement st = ctx.db.prepare(
        u"SELECT libelle, differencie_par_classe, actif, recurrence, recurrence_jour FROM lignes_facturation "
        "WHERE id = ? AND etablissement_id = ?"_s);
    st.bindAll({ id, ctx.etablissementId() });
    if (!st.step())
        throw ApiException::introuvable(u"Ligne de facturation introuvable."_s);
    const QString libelle = st.columnText(0);
    if (!st.columnBool(2))
        throw ApiException::conflit(u"LIGNE_ARCHIVEE"_s, u"Cette ligne de facturation est archivée."_s);
    if (st.columnBool(1))
        throw ApiException::validation(u"Les montants de cette ligne sont définis par classe, dans les "
                                       "barèmes\u202F: elle ne peut pas recevoir de récurrence mensuelle."_s);
    if (st.columnText(3) != u"MENSUELLE"_s || st.isNull(4))
        throw ApiException::validation(u"Cette ligne n’a pas de récurrence mensuelle\u202F: choisissez d’abord "
                                       "le jour du mois."_s);
    const int jour = int(st.columnInt64(4));

    BodyReader r(ctx.req.jsonBody());
    const std::optional<qint64> montant = r.entier(u"montant"_s, u"Le montant"_s);
    const QDate debut = QDate::fromString(r.date(u"date_debut"_s, u"La date de début"_s), Qt::ISODate);
    const QDate fin = QDate::fromString(r.date(u"date_fin"_s, u"La date de fin"_s), Qt::ISODate);
    if (montant && *montant <= 0)
        r.erreur(u"montant"_s, u"Le montant doit être supérieur à 0."_s);
    // The period is compared only when both dates parsed; otherwise the order and length tests
    // would run on invalid dates.
    if (debut.isValid() && fin.isValid()) {
        if (fin < debut)
            r.erreur(u"date_fin"_s, u"La date de fin doit suivre la date de début."_s);
        else if (moisCouverts(debut, fin) > kMoisRecurrenceMax)
            r.erreur(u"date_fin"_s, u"La période ne peut pas dépasser %1 mois."_s.arg(kMoisRecurrenceMax));
    }
    r.verifier();
    // A valid period can still miss the day: day 10 between the 12th and the 28th of one month
    // gives no date, hence the error below.
    const QList<QDate> dates = datesRecurrence(jour, debut, fin);
    if (dates.isEmpty())
        throw ApiException::validation(
            u"Aucune échéance ne tombe entre ces deux dates le %1 du mois."_s.arg(jour),
            { { u"champs"_s, QJsonObject { { u"date_fin"_s, u"Période trop courte."_s } } } });

    // Months that an earlier recurrence already filled, as long as that instalment still
    // falls in its month (a scale edit may have moved it since).
    QSet<QString> pris;
    {
        Statement m
            = ctx.db.prepare(u"SELECT r.mois, substr(e.date_limite, 1, 7) FROM echeances_recurrence r "
                             "JOIN echeances e ON e.id = r.echeance_id WHERE r.ligne_facturation_id = ?"_s);
        m.bind(1, id);
        // If November's instalment was moved to 2025-12-05, its row reads 2025-11 against 2025-12
        // and November counts as free again.
        while (m.step()) {
            if (m.columnText(0) == m.columnText(1))
                pris.insert(m.columnText(0));
        }
    }
    // Numbering continues after the highest order among the instalments without a class, or starts
    // at 1 when there are none. Skipped months use no number, since the increment happens only at
    // the insert.
    qint64 ordre
        = ctx.db
              .scalar(u"SELECT COALESCE(MAX(ordre), 0) FROM echeances WHERE ligne_facturation_id = ? "
                      "AND classe_id IS NULL"_s,
                  { id })
              .toLongLong();
    const QLocale fr(QLocale::French, QLocale::France);
    QJsonArray out;
    for (const QDate &d : dates) {
        const QString mois = cleMois(d);
        if (pris.contains(mois))
            continue;
        const QString echeanceId = nouvelId();
        const Stamp s = tamponner(ctx);
        ctx.db.exec(u"INSERT INTO echeances(id, etablissement_id, ligne_facturation_id, classe_id, ordre, "
                    "libelle, montant, date_limite, seq, created_at, updated_at) "
                    "VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?)"_s,
            { echeanceId, ctx.etablissementId(), id, ++ordre,
                u"%1 — %2 %3"_s.arg(libelle, fr.standaloneMonthName(d.month()), QString::number(d.year())),
                *montant, d.toString(Qt::ISODate), s.seq, s.at, s.at });
        // A stale mapping of that month (its instalment moved) gives way to the new one.
        ctx.db.exec(
            u"INSERT INTO echeances_recurrence(echeance_id, ligne_facturation_id, mois) VALUES (?, ?, ?) "
            "ON CONFLICT(ligne_facturation_id, mois) DO UPDATE SET echeance_id = excluded.echeance_id"_s,
            { echeanceId, id, mois });
        out.append(echeanceJson(ctx.db, echeanceId));
    }
    // With nothing inserted, the line keeps its seq and no journal entry is written.
    if (out.isEmpty())
        return Response::json(out);

    // The line's totals changed: its row goes out with the next pull too.
    const Stamp s = tamponner(ctx);
    ctx.db.exec(u"UPDATE lignes_facturation SET seq = ?, updated_at = ? WHERE id = ?"_s, { s.seq, s.at, id });
    journaliser(ctx, u"RECURRENCE_GENEREE"_s, u"ligne_facturation"_s, id,
        { { u"montant"_s, *montant }, { u"date_debut"_s, debut.toString(Qt::ISODate) },
            { u"date_fin"_s, fin.toString(Qt::ISODate) }, { u"nombre"_s, out.size() } });
    return Response::json(out, 201);
}

} // namespace

void registerRecurrenceRoutes(Router &router)
{
    router.post(u"/lignes-facturation/{id}/generer-recurrence"_s, generer);
}

} // namespace velaro::server
