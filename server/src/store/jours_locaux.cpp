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

} // namespace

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
