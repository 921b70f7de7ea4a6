/*
 * Chains the receipt download to opening the PDF, and gives a document failure the same ApiError
 * form as a network one.
 */
#include "features/paiements/application/ouvrir_recu.h"

#include "core/network/api_error.h"
#include "core/utils/pdf_download_io.h"
#include "features/paiements/data/paiements_repository.h"

using namespace Qt::StringLiterals;

QCoro::Task<QString> ouvrirRecu(PaiementsRepository &paiements, PdfDownloadIo &documents, QString paiementId,
    QString numeroRecu, bool apresEncaissement)
{
    // Kept outside the try, so a download failure reaches the caller unchanged.
    const QByteArray octets = co_await paiements.telechargerRecu(std::move(paiementId));
    try {
        co_return documents.openPdfBytes(octets, u"recu-"_s + numeroRecu + u".pdf"_s, apresEncaissement);
    } catch (const DocumentErreur &erreur) {
        throw ApiError(u"DOCUMENT"_s, erreur.message());
    }
}
