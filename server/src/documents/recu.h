#pragma once

#include <QByteArray>
#include <QString>

namespace velaro::server {

class Database;

// The amount in French words ("deux millions cinq cent mille"; "zéro"; "moins cent").
QString montantEnLettres(qint64 n);
// The short label of a currency code ("XOF" → "F CFA"); an unknown code is returned as given.
QString libelleDevise(const QString &code);
// Digits grouped by three with no-break spaces, then the currency label.
QString formatMontant(qint64 montant, const QString &devise);

// The receipt of a payment as a one-page PDF: school, student, class, amount in figures and
// words, mode, allocations, cashier; a cancelled payment is marked as such.
// Needs a QGuiApplication (fonts and painting).
QByteArray recuPdf(Database &db, const QString &paiementId);

} // namespace velaro::server
