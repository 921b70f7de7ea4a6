#pragma once

#include <QByteArray>
#include <QString>

class Database;

namespace velaro::server {

// The receipt of a payment as a one-page PDF: school (its logo, name and contacts as they are at
// printing), student, class, amount in figures and words, mode, allocations, cashier; a cancelled
// payment is marked as such. dossierLogos: where uploaded logos are (empty: no logo printed).
// Needs a QGuiApplication (fonts and painting).
QByteArray recuPdf(Database &db, const QString &paiementId, const QString &dossierLogos = {});

} // namespace velaro::server
