#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The one-page A5 receipt drawn on the device when the server's receipt cannot
// be fetched, from the payment's local payload ("numero_recu", "date_paiement",
// "montant", "mode" printed as stored). Raises PdfErreur.
QByteArray genererPdfRecuProvisoire(const QJsonObject &payload);
