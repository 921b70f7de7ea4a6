#pragma once

#include <QDate>
#include <QList>

namespace velaro::server {

class Router;

// Longest period a single request may cover, in calendar months.
inline constexpr int kMoisRecurrenceMax = 24;

// Due dates of a monthly recurrence on day `jour` between `debut` and `fin` (both included):
// one per month, on that day or on the month's last day when the month is shorter, kept only
// when it falls inside the period. Empty when fin is before debut.
QList<QDate> datesRecurrence(int jour, const QDate &debut, const QDate &fin);

// Number of calendar months touched by [debut, fin] (1 for two dates of the same month).
int moisCouverts(const QDate &debut, const QDate &fin);

// POST /lignes-facturation/{id}/generer-recurrence  {"montant", "date_debut", "date_fin"}
// Adds one instalment of `montant` per month of the period to a monthly, non-differentiated,
// active line, on the line's recurrence day. A month that already holds an instalment made
// by an earlier recurrence of the line is skipped, so repeating a request adds nothing.
// Answers the instalments created (201, or 200 with [] when every month already had one).
void registerRecurrenceRoutes(Router &router);

} // namespace velaro::server
