#include "core/utils/date_format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace date_format {

DateIllisible::DateIllisible(const QString &texte)
    : std::invalid_argument(u"Date illisible\u202F: «\u202F%1\u202F»"_s.arg(texte).toStdString())
{ }

namespace {

// The calendar date of the text; an instant with a zone is placed in `zone`.
QDate lireDate(const QString &texte, const QTimeZone &zone)
{
    const QString t = texte.trimmed();
    // A plain calendar date: QDate's own ISO reading is lenient about the
    // digits count, so the shape is checked first.
    static const QRegularExpression dateSeule(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (dateSeule.match(t).hasMatch())
        return QDate::fromString(t, Qt::ISODate);

    static const QRegularExpression dateHeure(u"^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"_s);
    if (!dateHeure.match(t).hasMatch())
        return {};
    QString iso = t;
    iso[10] = u'T';
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        return {};
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toTimeZone(zone);
    return dt.date();
}

} // namespace

QString formatDateIso(const QString &texte)
{
    return formatDateIsoDans(texte, QTimeZone::utc());
}

QString formatDateIsoDans(const QString &texte, const QTimeZone &zone)
{
    const QDate d = lireDate(texte, zone);
    if (!d.isValid())
        throw DateIllisible(texte);
    return QLocale(u"fr_FR"_s).toString(d, u"dd/MM/yyyy"_s);
}

QString formatDateForApi(QDate date)
{
    if (!date.isValid())
        return QString();
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

} // namespace date_format
