/*
 * Turns what is typed in the fee scale wizard into instalment drafts, and checks them before they
 * are saved. Prices are read first; one that cannot be read becomes 0, which the later price
 * checks refuse. genererPeriodes then builds a scale from the prices, the mode and today's date,
 * with registration at order 1 and tuition from order 2. validerBareme compares the tuition rows
 * with the annual price and numbers the final list afresh. Nothing is kept between calls, and a
 * refusal comes back as French text that is empty on success.
 */
#include "features/classes/domain/bareme_regles.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace BaremeRegles {

namespace {

// Indexed by month number minus one, so the order must stay January to December.
const QStringList moisFrancais { u"janvier"_s, u"février"_s, u"mars"_s, u"avril"_s, u"mai"_s, u"juin"_s,
    u"juillet"_s, u"août"_s, u"septembre"_s, u"octobre"_s, u"novembre"_s, u"décembre"_s };

PeriodeDraft inscription(qint64 montant, const QDate &echeance)
{
    return { .ordre = 1,
        .type = TypeFrais::inscription,
        .libelle = u"Frais d’inscription"_s,
        .montant = montant,
        .dateLimite = echeance };
}

PeriodeDraft scolarite(qint64 ordre, const QString &libelle, qint64 montant, const QDate &echeance)
{
    return { .ordre = ordre,
        .type = TypeFrais::scolarite,
        .libelle = libelle,
        .montant = montant,
        .dateLimite = echeance };
}

// The day count comes from the calendar, so leap years are covered: year 2028 and month 2 give 29
// February 2028.
QDate finDeMois(int annee, int mois)
{
    const QDate premier(annee, mois, 1);
    return QDate(annee, mois, premier.daysInMonth());
}

} // namespace

QString libelleMode(ModeDecoupage mode)
{
    switch (mode) {
    case ModeDecoupage::uneFois:
        return u"En une fois"_s;
    case ModeDecoupage::troisPeriodes:
        return u"3 périodes"_s;
    case ModeDecoupage::mensuel9:
        return u"Mensuel (9 mois)"_s;
    case ModeDecoupage::personnalise:
        return u"Personnalisé"_s;
    }
    // Reached only by a value outside the enum, since each mode returns above.
    return {};
}

qint64 lireMontant(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return 0;
    // toLongLong alone would accept a sign, so anything but the digits 0 to 9 is turned away
    // first: "-500" and "12 000" both give 0.
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 valeur = t.toLongLong(&ok);
    // A number too large for 64 bits clears ok and counts 0 as well.
    return ok ? valeur : 0;
}

QList<qint64> repartir(qint64 total, int n)
{
    QList<qint64> parts;
    if (n < 1)
        return parts;
    const qint64 base = total / n;
    const qint64 reste = total % n;
    // The remainder is handed out one unit at a time from the front: 100000 in 3 has base 33333
    // and reste 1, hence 33334, 33333, 33333.
    for (int i = 0; i < n; ++i)
        parts.append(base + (i < reste ? 1 : 0));
    return parts;
}

int anneeDebutScolaire(const QDate &aujourdhui)
{
    // September still belongs to the current year: 30 September 2025 gives 2025, 1 October 2025
    // gives 2026.
    return aujourdhui.month() > 9 ? aujourdhui.year() + 1 : aujourdhui.year();
}

InfosClasse verifierClasse(const QString &nomTexte, const QString &capaciteTexte, bool illimitee)
{
    InfosClasse infos;
    infos.nom = nomTexte.trimmed();
    if (infos.nom.isEmpty()) {
        infos.erreur = u"Le nom est requis."_s;
        return infos;
    }
    // Returns before the capacity text is read, so text left in that field cannot cause a refusal
    // and capacite stays empty.
    if (illimitee)
        return infos;
    bool ok = false;
    const qint64 capacite = capaciteTexte.trimmed().toLongLong(&ok);
    if (!ok || capacite < 1)
        infos.erreur = u"Capacité > 0 ou cochez Illimité."_s;
    else
        infos.capacite = capacite;
    return infos;
}

QString verifierPrix(qint64 inscription, qint64 scolarite)
{
    return inscription < 1 || scolarite < 1 ? u"Les deux montants sont requis."_s : QString();
}

// The amounts must not be named inscription and scolarite here as they are in the header: those
// parameters would hide the two helper functions called below.
Generation genererPeriodes(ModeDecoupage mode, qint64 montantInscription, qint64 montantScolarite,
    const QDate &aujourdhui, const QList<PeriodeDraft> &actuelles)
{
    Generation g;
    if (montantInscription < 1 || montantScolarite < 1) {
        g.erreur = u"Indiquez des montants d’inscription et de scolarité > 0."_s;
        g.periodes = actuelles;
        return g;
    }
    const PeriodeDraft frais = inscription(montantInscription, aujourdhui.addDays(15));
    const int debut = anneeDebutScolaire(aujourdhui);
    QList<PeriodeDraft> tranches;
    switch (mode) {
    case ModeDecoupage::uneFois: {
        // Day 30 of next month, running on into the month after when next month is shorter.
        const QDate moisSuivant = QDate(aujourdhui.year(), aujourdhui.month(), 1).addMonths(1);
        tranches.append(scolarite(2, u"Scolarité annuelle"_s, montantScolarite, moisSuivant.addDays(29)));
        break;
    }
    case ModeDecoupage::troisPeriodes: {
        const QList<qint64> parts = repartir(montantScolarite, 3);
        const QList<QDate> dates { QDate(debut, 9, 30), QDate(debut + 1, 1, 15), QDate(debut + 1, 4, 30) };
        for (int i = 0; i < 3; ++i)
            tranches.append(scolarite(
                i + 2, u"Scolarité — période "_s + QString::number(i + 1), parts.at(i), dates.at(i)));
        break;
    }
    case ModeDecoupage::mensuel9: {
        const QList<qint64> parts = repartir(montantScolarite, 9);
        for (int i = 0; i < 9; ++i) {
            // Counting months from 1 September carries the year over: with debut at 2025, i = 4
            // gives January 2026, due on the 31st, and i = 8 ends in May 2026.
            const QDate mois = QDate(debut, 9, 1).addMonths(i);
            tranches.append(scolarite(i + 2,
                u"Scolarité — "_s + moisFrancais.at(mois.month() - 1) + u' ' + QString::number(mois.year()),
                parts.at(i), finDeMois(mois.year(), mois.month())));
        }
        break;
    }
    case ModeDecoupage::personnalise: {
        // Only tuition rows are carried over. Their labels, amounts and dates stay as they are,
        // even when they no longer add up to montantScolarite; validerBareme is what reports that
        // difference.
        for (const PeriodeDraft &p : actuelles) {
            if (p.type == TypeFrais::scolarite)
                tranches.append(p);
        }
        if (!tranches.isEmpty()) {
            for (qsizetype i = 0; i < tranches.size(); ++i)
                tranches[i].ordre = i + 2;
            // first() has an element here because a tuition row was found in actuelles.
            // Registration takes the new amount but keeps the date of that first row.
            g.periodes.append(inscription(montantInscription, actuelles.first().dateLimite));
            g.periodes.append(tranches);
            return g;
        }
        tranches.append(scolarite(2, u"Scolarité"_s, montantScolarite, aujourdhui.addDays(60)));
        break;
    }
    }
    g.periodes.append(frais);
    g.periodes.append(tranches);
    return g;
}

Validation validerBareme(
    const QList<PeriodeDraft> &periodes, const QList<PeriodeDraft> &autresFrais, qint64 montantScolarite)
{
    Validation v;
    if (periodes.isEmpty()) {
        v.erreur = u"Générez ou ajoutez des périodes."_s;
        return v;
    }
    qint64 somme = 0;
    bool aInscription = false;
    bool periodeVide = false;
    // This pass only gathers facts; the refusals follow in a fixed order, so a wrong sum is
    // reported before a blank row. Rows of type autre do not count in the sum.
    for (const PeriodeDraft &p : periodes) {
        if (p.type == TypeFrais::scolarite)
            somme += p.montant;
        if (p.type == TypeFrais::inscription)
            aInscription = true;
        if (p.libelle.trimmed().isEmpty() || p.montant < 1)
            periodeVide = true;
    }
    // A price below 1 skips the comparison.
    if (montantScolarite >= 1 && somme != montantScolarite) {
        v.erreur = u"La somme des périodes scolarité ("_s + QString::number(somme) + u") doit égaler "_s
            + QString::number(montantScolarite) + u" F."_s;
        return v;
    }
    if (!aInscription) {
        v.erreur = u"Ajoutez les frais d’inscription."_s;
        return v;
    }
    for (const PeriodeDraft &f : autresFrais) {
        if (f.libelle.trimmed().isEmpty() || f.montant < 1) {
            v.erreur = u"Chaque frais annexe doit avoir un libellé et un montant > 0."_s;
            return v;
        }
    }
    // The server refuses an empty label or a zero amount: say which rows before sending.
    if (periodeVide) {
        v.erreur = u"Chaque période doit avoir un libellé et un montant > 0."_s;
        return v;
    }
    qint64 ordre = 0;
    // Each row is copied, so the caller's lists keep their own order and labels. Numbering runs on
    // across both lists: 4 periods and 2 other fees become 1 to 6.
    for (PeriodeDraft p : periodes + autresFrais) {
        p.ordre = ++ordre;
        p.libelle = p.libelle.trimmed();
        v.liste.append(p);
    }
    return v;
}

} // namespace BaremeRegles
