#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class PaiementsRepository;
class PdfDownloadIo;

// Fetches a payment's receipt (the server's, or the provisional one drawn on this device) and opens
// it as "recu-{numeroRecu}.pdf"; gives the opened file's path. Raises ApiError, a document that
// cannot be written or opened included (code "DOCUMENT"). Both objects must outlive the task.
// `apresEncaissement` marks the receipt shown right after the payment (printed automatically
// when the device asks for it).
QCoro::Task<QString> ouvrirRecu(PaiementsRepository &paiements, PdfDownloadIo &documents, QString paiementId,
    QString numeroRecu, bool apresEncaissement = false);
