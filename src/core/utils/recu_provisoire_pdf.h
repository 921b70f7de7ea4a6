#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What the device knows around an offline payment; an empty value leaves its line out.
struct RecuProvisoireContexte {
    QString etablissementNom;
    QString eleveNom;
    QString classeNom;
    QString devise; // currency code, for the label after the amount in words
};

// The one-page A5 receipt drawn on the device when the server's receipt cannot
// be fetched, from the payment's local payload ("numero_recu", "date_paiement",
// "montant", "mode" printed as stored). Raises PdfErreur.
QByteArray genererPdfRecuProvisoire(const QJsonObject &payload, const RecuProvisoireContexte &contexte = {});
