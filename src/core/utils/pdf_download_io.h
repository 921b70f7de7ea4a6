#pragma once

#include "core/utils/document_opener.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

class RegistreDocumentsTemporaires;

// A document could not be written or handed to the desktop; the message is for the user.
class DocumentErreur : public std::runtime_error {
public:
    explicit DocumentErreur(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What shows a document inside the program (the document view).
class AfficheurDocuments {
public:
    virtual ~AfficheurDocuments();
    virtual void afficher(const QString &chemin, const QString &nomFichier, bool recuApresEncaissement) = 0;
};

// Hands documents produced by the application (PDF receipts and lists, CSV
// exports) to the document view, or to the desktop when no view is attached.
// Files go to a folder of their own, with a name no other user can foresee,
// inside this run's folder (see RegistreDocumentsTemporaires) of a per-user
// folder of mode 0700 under the temporary folder.
class PdfDownloadIo {
public:
    PdfDownloadIo(DocumentOpener &opener, QString dossierTemporaire);
    ~PdfDownloadIo();

    // The document view that receives every document from now on.
    void setAfficheur(AfficheurDocuments *afficheur) { m_afficheur = afficheur; }

    // Writes the bytes under the cleaned name, flushes them and shows the file (the view, else
    // the desktop); gives the file's path. `recuApresEncaissement` marks the receipt shown right
    // after a payment (the one printed automatically). Raises DocumentErreur.
    QString openPdfBytes(const QByteArray &octets, const QString &nomFichier, bool recuApresEncaissement = false);

    // Removes the documents left by runs that ended without closing. Never raises.
    void balayerRestes() const;

    // Removes this run's documents (the program closes).
    void nettoyer();

    // Removes a document written by openPdfBytes, with its folder, before the daily sweep: for a
    // document that must not outlive its screen (a password on it). Any other path is left alone.
    void retirer(const QString &chemin) const;

    // The per-user private folder, created (0700) and checked on first use.
    QString dossierPrive() const;

    // Every run of characters other than ASCII letters, digits, "_", "." and "-" becomes one "_".
    static QString nettoyerNom(const QString &nom);

private:
    DocumentOpener &m_opener;
    QString m_dossierTemporaire;
    AfficheurDocuments *m_afficheur = nullptr;
    std::unique_ptr<RegistreDocumentsTemporaires> m_registre;
};
