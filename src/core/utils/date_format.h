#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <stdexcept>

namespace date_format {

// Raised by formatDateIso on a text that is not an ISO-8601 date.
class DateIllisible : public std::invalid_argument {
public:
    explicit DateIllisible(const QString &texte);
};

// ISO-8601 date or date-time text -> "dd/MM/yyyy". A date-time with a zone
// ("Z" or an offset) is read as that instant in UTC; without a zone its own
// calendar date is kept.
QString formatDateIso(const QString &texte);

// As formatDateIso, but a date-time with a zone is shown on its calendar day in `zone` (an instant
// sent by the server, shown in the device's zone).
QString formatDateIsoDans(const QString &texte, const QTimeZone &zone);

// The calendar date as "yyyy-MM-dd" (year padded to four digits), the one form
// of dates sent to the server.
QString formatDateForApi(QDate date);

} // namespace date_format
