/*
 * Prepares the home screen: greetings that depend on the hour, and a view built from the dashboard
 * summary for one role. pourRole comes first and removes payment figures from roles that may not
 * see finance; tiles and lists are then made from what is left, so a removed figure simply has no
 * tile. vue puts the parts together, with amounts and dates already formatted as text. It takes no
 * time of day, so the greeting functions are called separately.
 */
#include "features/dashboard/application/accueil.h"

#include "common/droits.h"
#include "common/money_format.h"
#include "core/utils/date_format.h"
#include "core/utils/en_variants.h"
#include "features/auth/domain/droits.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Like the three accessors below, converts its typed list on each call and keeps no copy, so a
// change to the list shows at the next read.
QVariantList VueAccueil::aFaireListe() const
{
    return enVariants(aFaire);
}

QVariantList VueAccueil::tuilesListe() const
{
    return enVariants(tuiles);
}

QVariantList VueAccueil::retardsListe() const
{
    return enVariants(retards);
}

QVariantList VueAccueil::paiementsListe() const
{
    return enVariants(paiements);
}

namespace accueil {

QString salutation(QTime heure)
{
    // The bounds belong to the later greeting: 12:00 is already "Bon après-midi" and 18:00
    // "Bonsoir". An invalid QTime has hour -1 and gives "Bonjour".
    if (heure.hour() < 12)
        return u"Bonjour"_s;
    if (heure.hour() < 18)
        return u"Bon après-midi"_s;
    return u"Bonsoir"_s;
}

QString formuleFin(QTime heure)
{
    // Changes at 18:00, the same hour as "Bonsoir" in salutation, so the opening and the closing
    // agree.
    return heure.hour() < 18 ? u"Bonne journée"_s : u"Bonne soirée"_s;
}

QString accorderFormule(const QString &message, QTime heure)
{
    // Anchored at the end, so only a closing formula is replaced and the same words earlier in the
    // message stay. Ordinary, no-break and narrow no-break spaces are accepted before the "!". At
    // 19:00 a final "Bonne journée !" becomes "Bonne soirée" with a narrow no-break space before
    // the "!"; a message without the formula comes back unchanged.
    static const QRegularExpression formule(u"Bonne (journée|soirée)[ \\x{A0}\\x{202F}]*!\\s*$"_s);
    QString out = message;
    return out.replace(formule, formuleFin(heure) + u"\u202F!"_s);
}

QString ligneSalutation(QTime heure, const std::optional<User> &user)
{
    return salutation(heure) + u", "_s + (user ? user->prenomUsuel() : QString());
}

// The button leads to the reports: shown to the roles that may open them.
bool voitRapports(std::optional<UserRole> role)
{
    // Without a role the answer is no, and the role is not dereferenced.
    return role && droits::autorise(userRoleWire(*role), droits::Action::exporterRapports);
}

SyntheseDashboard pourRole(const SyntheseDashboard &synthese, std::optional<UserRole> role)
{
    if (droits::voitFinance(role))
        return synthese;
    // Works on a copy, so the caller's summary keeps its figures. A new payment figure must be
    // added to this list, or roles without finance access will see it.
    SyntheseDashboard s = synthese;
    // Whether an enrolment fee is paid is a payment state, as the students' payment badges are.
    for (std::optional<qint64> *figure : { &s.inscriptionsPayees, &s.inscriptionsDues, &s.encaisseJour,
             &s.encaisseSemaine, &s.encaisseMois, &s.encaisseAnnee, &s.resteGlobal, &s.tauxRecouvrementPct,
             &s.nbElevesEnRetard, &s.montantRetardTotal })
        figure->reset();
    s.topRetards.clear();
    s.derniersPaiements.clear();
    return s;
}

QList<TuileAccueil> tuiles(
    const SyntheseDashboard &synthese, std::optional<UserRole> role, const QString &devise)
{
    // Filtered here as well, so a direct call is covered; when vue passes a summary it has already
    // filtered, the second pass changes nothing.
    const SyntheseDashboard s = pourRole(synthese, role);
    const auto montant = [&](qint64 v) { return money_format::formatMontant(v, devise); };
    const auto nombre = [](qint64 v) { return QString::number(v); };

    QList<TuileAccueil> out;
    // Tiles appear in the order of these calls. Without a cible the tile carries an empty path.
    const auto ajouter = [&](const QString &libelle, const QString &valeur, TonNs::Ton ton,
                             const QString &icone, const QString &cible = QString()) {
        out.append({ .libelle = libelle, .valeur = valeur, .ton = ton, .icone = icone, .cible = cible });
    };
    using namespace TonNs;
    ajouter(u"Élèves inscrits"_s, nombre(s.nbInscrits), Primaire, u"groups"_s);
    ajouter(u"Classes"_s, nombre(s.nbClasses), Succes, u"school"_s);
    // This count is not optional, so 0 is what hides the alert. For the optional figures below,
    // only absence hides the tile: a present 0 is shown.
    if (s.nbClassesSansBareme > 0)
        ajouter(u"Classes sans barème"_s, nombre(s.nbClassesSansBareme), Alerte, u"price_change"_s,
            u"/classes"_s);
    if (s.inscriptionsPayees)
        ajouter(u"Inscriptions payées"_s, nombre(*s.inscriptionsPayees), Succes, u"check_circle"_s);
    if (s.inscriptionsDues)
        ajouter(u"Inscriptions dues"_s, nombre(*s.inscriptionsDues), Alerte, u"schedule"_s, u"/eleves"_s);
    if (s.encaisseJour)
        ajouter(u"Encaissé aujourd’hui"_s, montant(*s.encaisseJour), Succes, u"today"_s);
    if (s.encaisseSemaine)
        ajouter(u"Cette semaine"_s, montant(*s.encaisseSemaine), Succes, u"date_range"_s);
    if (s.encaisseMois)
        ajouter(u"Ce mois"_s, montant(*s.encaisseMois), Succes, u"calendar_month"_s);
    if (s.encaisseAnnee)
        ajouter(u"Année scolaire"_s, montant(*s.encaisseAnnee), Primaire, u"savings"_s);
    if (s.resteGlobal)
        ajouter(u"Reste à recouvrer"_s, montant(*s.resteGlobal), Danger, u"account_balance_wallet"_s);
    if (s.tauxRecouvrementPct)
        ajouter(
            u"Taux de recouvrement"_s, nombre(*s.tauxRecouvrementPct) + u" %"_s, Primaire, u"trending_up"_s);
    // The count decides whether the tile exists; the amount is only added after it, so an amount
    // without a count shows nothing.
    if (s.nbElevesEnRetard) {
        QString valeur = nombre(*s.nbElevesEnRetard);
        if (s.montantRetardTotal)
            valeur += u" · "_s + montant(*s.montantRetardTotal);
        ajouter(u"Élèves en retard"_s, valeur, Danger, u"warning_amber"_s, u"/retards"_s);
    }
    return out;
}

QString dateLocale(const QString &iso, const QTimeZone &zone)
{
    // Only an unreadable date becomes empty text, which vue uses as its signal to fall back; other
    // exceptions pass through.
    try {
        return date_format::formatDateIsoDans(iso, zone);
    } catch (const date_format::DateIllisible &) {
        return QString();
    }
}

VueAccueil vue(const SyntheseDashboard &synthese, std::optional<UserRole> role, const QString &devise,
    const QTimeZone &zone)
{
    // Must come before the loops below: topRetards and derniersPaiements are read straight from s,
    // so for a role without finance access they are empty and add no rows.
    const SyntheseDashboard s = pourRole(synthese, role);
    VueAccueil v;
    v.annee = u"Année "_s + s.annee.libelle;
    v.message = s.guidance.message;
    v.afficherCta = s.guidance.aAction();
    v.ctaPath = s.guidance.ctaPath.value_or(QString());
    v.ctaLabel = s.guidance.ctaLabel.value_or(QString());
    v.afficherRapports = voitRapports(role);
    v.aFaire = s.aFaire;
    v.tuiles = tuiles(s, role, devise);
    // A late student's row leads to the student's page through cible, while a payment row below
    // leaves cible empty and carries its receipt number instead.
    for (const TopRetard &r : s.topRetards)
        v.retards.append({ .id = r.eleveId,
            .titre = r.nom,
            // Without a telephone, no separator left hanging after the class.
            .sousTitre = r.parentTel.isEmpty() ? r.classe : r.classe + u" · "_s + r.parentTel,
            .montant = money_format::formatMontant(r.reste, devise),
            .cible = u"/eleves/"_s + r.eleveId,
            .numeroRecu = {} });
    for (const PaiementRecent &p : s.derniersPaiements) {
        // An unreadable date is shown as sent rather than dropped.
        const QString date = dateLocale(p.date, zone);
        v.paiements.append({ .id = p.id,
            .titre = p.eleveNom,
            .sousTitre = (date.isEmpty() ? p.date : date) + u" · "_s + p.numeroRecu,
            .montant = money_format::formatMontant(p.montant, devise),
            .cible = {},
            .numeroRecu = p.numeroRecu });
    }
    return v;
}

} // namespace accueil
