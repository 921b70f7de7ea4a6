#include "store/jours_locaux.h"

#include <QDateTime>
#include <QTime>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

QString debutDuJourUtc(const QDate &jour)
{
    return QDateTime(jour, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

// The day D holds `texte` when debutDuJourUtc(D) <= texte < debutDuJourUtc(D + 1).
bool tient(const QDate &jour, const QString &texte)
{
    return debutDuJourUtc(jour) <= texte && texte < debutDuJourUtc(jour.addDays(1));
}

} // namespace

QDate jourDuTexte(const QString &texte)
{
    // Most texts are instants: their local day, or a day beside it, holds them.
    QDate devine = jourLocal(texte);
    if (!devine.isValid())
        devine = QDate::fromString(texte.left(10), Qt::ISODate);
    if (devine.isValid()) {
        for (const int ecart : { 0, -1, 1 }) {
            if (tient(devine.addDays(ecart), texte))
                return devine.addDays(ecart);
        }
    }
    // Anything else: the day's starts grow with the day, as texts too (four-digit years).
    qint64 bas = QDate(1000, 1, 1).toJulianDay();
    qint64 haut = QDate(9998, 12, 31).toJulianDay();
    if (texte < debutDuJourUtc(QDate::fromJulianDay(bas)) || texte >= debutDuJourUtc(QDate::fromJulianDay(haut + 1)))
        return {};
    while (bas < haut) { // the last day whose start is at most the text
        const qint64 milieu = bas + (haut - bas + 1) / 2;
        if (debutDuJourUtc(QDate::fromJulianDay(milieu)) <= texte)
            bas = milieu;
        else
            haut = milieu - 1;
    }
    return QDate::fromJulianDay(bas);
}

InstantsUtc instantsDesJours(const QDate &premier, const QDate &dernier)
{
    // Open ends sort before and after every stored time.
    return { premier.isValid() ? debutDuJourUtc(premier) : QString(),
        dernier.isValid() ? debutDuJourUtc(dernier.addDays(1)) : u"9999-12-31T23:59:59.999Z"_s };
}

QDate jourLocal(const QString &instantUtc)
{
    QDateTime dt = QDateTime::fromString(instantUtc, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(instantUtc, Qt::ISODate);
    return dt.isValid() ? dt.toLocalTime().date() : QDate();
}

} // namespace velaro::server
