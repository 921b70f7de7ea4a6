/*
 * Turns billing lines and typed text into what the fees screen shows or may send. The reading
 * functions return nothing, or an invalid date, for text they refuse, and verifierRecurrence
 * builds on them to choose one message. The static functions keep no state; the invokable ones at
 * the end convert QVariant arguments and results for QML and delegate to them, except dateIso,
 * which does its own work.
 */
#include "features/frais/application/regles_frais.h"

#include "common/money_format.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString ReglesFrais::sousTitre(const LigneFacturation &ligne, const QString &devise)
{
    QStringList parties { ligne.porteeLibelle() };
    if (ligne.differencieParClasse())
        parties << u"différencié par classe"_s;
    parties << (ligne.obligatoire() ? u"obligatoire"_s : u"optionnel"_s);
    parties << QString::number(ligne.totalEcheances()) + u" échéance(s)"_s;
    // The amount comes last and is left out when the line has none.
    if (ligne.montantTotalIndicatif())
        parties << money_format::formatMontant(*ligne.montantTotalIndicatif(), devise);
    return parties.join(u" · "_s);
}

bool ReglesFrais::peutGenererRecurrence(const LigneFacturation &ligne)
{
    return ligne.actif() && !ligne.differencieParClasse();
}

QList<ReglesFrais::Action> ReglesFrais::actions(const LigneFacturation &ligne, bool gestionnaire)
{
    if (!gestionnaire)
        return {};
    QList<Action> out { { u"Modifier"_s, u"edit"_s } };
    if (peutGenererRecurrence(ligne))
        out.append({ u"Générer récurrence"_s, u"recurrence"_s });
    if (ligne.actif())
        out.append({ u"Archiver"_s, u"archive"_s });
    return out;
}

std::optional<qint64> ReglesFrais::lireEntier(const QString &texte)
{
    // Eighteen digits at most, because a qint64 holds every 18-digit number; toLongLong below
    // therefore cannot overflow. "+12" passes, "1 500" and "1.5" do not.
    static const QRegularExpression entier(u"^[+-]?[0-9]{1,18}$"_s);
    const QString t = texte.trimmed();
    if (!entier.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

std::optional<qint64> ReglesFrais::lireMontant(const QString &texte)
{
    const std::optional<qint64> montant = money_format::parseMontant(texte);
    if (!montant || *montant < 1)
        return std::nullopt;
    return montant;
}

QDate ReglesFrais::lireDate(const QString &iso)
{
    const QString t = iso.trimmed();
    // The length test admits a bare date only: a text with a time after the date gives an invalid
    // one.
    return t.size() == 10 ? QDate::fromString(t, Qt::ISODate) : QDate();
}

QString ReglesFrais::verifierRecurrence(
    const QString &montant, const QString &jour, const QString &debut, const QString &fin)
{
    // The first failing check decides the message, so the user sees one refusal at a time.
    if (!lireMontant(montant))
        return u"Montant invalide."_s;
    const std::optional<qint64> j = lireEntier(jour);
    // Day 28 exists in every month, February included, so a monthly date can be formed all year
    // round.
    if (!j || *j < 1 || *j > 28)
        return u"Jour entre 1 et 28."_s;
    const QDate d = lireDate(debut);
    const QDate f = lireDate(fin);
    if (!d.isValid() || !f.isValid())
        return u"Choisissez le début et la fin."_s;
    if (f < d)
        return u"La fin doit suivre le début."_s;
    // Counts the calendar months touched, both ends included and days ignored. 2025-09-01 to
    // 2026-05-31 gives 12 + 5 - 9 + 1 = 9; September 2025 to August 2027 gives 24 and passes, one
    // month more is refused. The dates must already be valid and in order.
    if ((f.year() - d.year()) * 12 + f.month() - d.month() + 1 > moisRecurrenceMax)
        return u"La période ne peut pas dépasser %1 mois."_s.arg(moisRecurrenceMax);
    return {};
}

QDate ReglesFrais::dateLimiteInitiale(const QDate &aujourdhui)
{
    return QDate(aujourdhui.year(), 12, 1);
}

QDate ReglesFrais::debutRecurrenceInitial(const QDate &aujourdhui)
{
    return QDate(aujourdhui.year(), 9, 1);
}

QDate ReglesFrais::finRecurrenceInitiale(const QDate &aujourdhui)
{
    return QDate(aujourdhui.year() + 1, 5, 31);
}

QString ReglesFrais::messageCreation(const QString &libelle)
{
    return u"Ligne «\u202F%1\u202F» créée."_s.arg(libelle);
}

QString ReglesFrais::messageSansEcheance(const QString &libelle, const QString &refus)
{
    // Both values go into one arg call, so a "%2" inside the label is not taken for the refusal's
    // place. The refusal should end its own sentence, as another follows it.
    return u"La ligne «\u202F%1\u202F» est créée, sans son échéance\u202F: %2 Corrigez le montant ou la date, puis "
           "ajoutez l’échéance."_s.arg(libelle, refus);
}

QString ReglesFrais::messageRecurrence(int nombre, const QString &libelle)
{
    return u"%1 échéance(s) générée(s) pour «\u202F%2\u202F»."_s.arg(nombre).arg(libelle);
}

QString ReglesFrais::texteArchivage(const QString &libelle)
{
    return u"«\u202F%1\u202F» ne sera plus due pour les nouveaux calculs. Les paiements déjà imputés restent "
           "inchangés."_s.arg(libelle);
}

QString ReglesFrais::sousTitrePour(const QVariant &ligne, const QString &devise) const
{
    return sousTitre(ligne.value<LigneFacturation>(), devise);
}

QVariantList ReglesFrais::actionsPour(const QVariant &ligne, bool gestionnaire) const
{
    QVariantList out;
    // Action is a plain struct whose fields QML cannot read, hence a map for each entry, in the
    // same order.
    for (const Action &a : actions(ligne.value<LigneFacturation>(), gestionnaire))
        out.append(QVariantMap { { u"texte"_s, a.texte }, { u"valeur"_s, a.valeur } });
    return out;
}

QString ReglesFrais::dateIso(int annee, int mois, int jour) const
{
    const QDate d(annee, mois, jour);
    // An impossible date such as 30 February gives "".
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}
