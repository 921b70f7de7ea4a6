#pragma once

#include <QDate>
#include <QString>

namespace velaro::server {

// Payments are stored as UTC instants ("2026-12-15T09:30:00.000Z") while days (today, a report
// period) are the server's local days: these turn one into the other so that both sides compare
// alike, whatever the server's time zone.

// The UTC instants [debut, fin) that the local days premier..dernier (both included) cover, written
// as the stored times are, so that they compare with them as text. An invalid day leaves that end open.
struct InstantsUtc {
    QString debut;
    QString fin;
};
InstantsUtc instantsDesJours(const QDate &premier, const QDate &dernier);

// The local day of a stored UTC instant; invalid when the text is not an instant.
QDate jourLocal(const QString &instantUtc);

// The local day whose instants, as `instantsDesJours` gives them, hold this stored text when
// compared as text (what a period's sum counts), whatever the text is; invalid when no day of the
// years 1000 to 9998 holds it.
QDate jourDuTexte(const QString &texte);

} // namespace velaro::server
