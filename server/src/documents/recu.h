#pragma once

#include <QByteArray>
#include <QString>

class Database;

namespace velaro::server {

// The receipt of a payment as a one-page PDF: school, student, class, amount in figures and
// words, mode, allocations, cashier; a cancelled payment is marked as such.
// Needs a QGuiApplication (fonts and painting).
QByteArray recuPdf(Database &db, const QString &paiementId);

} // namespace velaro::server
