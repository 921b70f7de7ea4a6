#pragma once

#include "core/utils/document_opener.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A document could not be written or handed to the desktop; the message is for the user.
class DocumentErreur : public std::runtime_error {
public:
    explicit DocumentErreur(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Hands documents produced by the application (PDF receipts and lists, CSV
// exports) to the desktop. Files go to a folder of their own, with a name no
// other user can foresee, inside a per-user folder of mode 0700 under the
// temporary folder; folders older than a day are swept on each opening.
class PdfDownloadIo {
public:
    PdfDownloadIo(DocumentOpener &opener, QString dossierTemporaire);

    // Writes the bytes under the cleaned name, flushes them and asks the desktop
    // to open the file; gives the file's path. Raises DocumentErreur.
    QString openPdfBytes(const QByteArray &octets, const QString &nomFichier);

    // Removes a document written by openPdfBytes, with its folder, before the daily sweep: for a
    // document that must not outlive its screen (a password on it). Any other path is left alone.
    void retirer(const QString &chemin) const;

    // The per-user private folder, created (0700) and checked on first use.
    QString dossierPrive() const;

private:
    // Every run of characters other than ASCII letters, digits, "_", "." and "-" becomes one "_".
    static QString _nettoyerNom(const QString &nom);

    DocumentOpener &m_opener;
    QString m_dossierTemporaire;
};
