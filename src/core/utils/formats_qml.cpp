/*
 * Gives QML the money and date formatting as two stateless objects that forward to plain C++
 * functions. The work done here is translation at the border: an absent amount becomes null, an
 * edit result becomes a map, and an unreadable date becomes an empty text instead of an exception.
 */
#include "core/utils/formats_qml.h"

#include "core/utils/date_format.h"
#include "common/money_format.h"

using namespace Qt::StringLiterals;

MoneyFormat::MoneyFormat(QObject *parent)
    : QObject(parent)
{ }

QString MoneyFormat::formatNombre(qint64 n) const
{
    return money_format::formatNombre(n);
}

QString MoneyFormat::formatMontant(qint64 montant, const QString &devise) const
{
    return money_format::formatMontant(montant, devise);
}

QString MoneyFormat::libelleDevise(const QString &devise) const
{
    return money_format::libelleDevise(devise);
}

QString MoneyFormat::montantEnLettres(qint64 n) const
{
    return money_format::montantEnLettres(n);
}

QVariant MoneyFormat::parseMontant(const QString &texte) const
{
    const auto v = money_format::parseMontant(texte);
    // The test is on the presence of a value, so a parsed 0 reaches QML as 0. The nullptr variant
    // reads as null in JavaScript, where an invalid QVariant would read as undefined.
    return v ? QVariant::fromValue(*v) : QVariant::fromValue(nullptr);
}

QVariantMap MoneyFormat::grouperSaisie(
    const QString &ancienTexte, int ancienCurseur, const QString &nouveauTexte, int nouveauCurseur) const
{
    const SaisieTexte garde = GroupeMilliersFormatter::formatEditUpdate(
        { ancienTexte, ancienCurseur }, { nouveauTexte, nouveauCurseur });
    return { { u"text"_s, garde.texte }, { u"caret"_s, garde.curseur } };
}

DateFormat::DateFormat(QObject *parent)
    : QObject(parent)
{ }

QString DateFormat::formatDateIso(const QString &texte) const
{
    try {
        return date_format::formatDateIso(texte);
    } catch (const date_format::DateIllisible &) {
        return QString();
    }
}

QString DateFormat::formatDateForApi(QDate date) const
{
    return date_format::formatDateForApi(date);
}

// With the device one hour ahead of UTC, "2024-03-31T23:30:00Z" gives "01/04/2024" here and
// "31/03/2024" through formatDateIso.
QString DateFormat::formatDateLocale(const QString &texte) const
{
    try {
        return date_format::formatDateIsoDans(texte, QTimeZone::systemTimeZone());
    } catch (const date_format::DateIllisible &) {
        return QString();
    }
}
