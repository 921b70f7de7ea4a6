#pragma once

#include "core/utils/dialogues_documents.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/visionneuse_documents.h"
#include "support/recording_document_opener.h"

#include <QObject>
#include <QSizeF>
#include <QTemporaryDir>

#include <memory>

// Prints to a PDF file instead of a printer; one installed printer, "Imprimante du guichet".
// Answers from the event loop, as the real dialog does.
class PosteImpressionPdf : public PosteImpression {
public:
    explicit PosteImpressionPdf(QString sortie) : m_sortie(std::move(sortie)) { }
    void choisir(QPrinter &imprimante, QObject *contexte, std::function<void(bool)> fin) override;
    bool preparer(QPrinter &imprimante, const QString &nom) override;
    QStringList imprimantes() const override { return { QStringLiteral("Imprimante du guichet") }; }

    int dialogues = 0;
    bool accepter = true;

private:
    QString m_sortie;
};

// Records what the "save as" dialog was asked, and answers with `reponse` (empty: cancelled).
class DialogueEnregistrementEnregistreur : public DialogueEnregistrement {
public:
    void choisir(const QString &titre, const QString &cheminPropose, const QString &filtre, QObject *contexte,
        std::function<void(std::optional<QString>)> fin) override;

    QStringList proposes;
    QString reponse;
};

// A document view over a temporary folder with the dialogs replaced, for QML tests
// (VelaroTests' BancDocuments).
class BancDocuments : public QObject {
    Q_OBJECT
    Q_PROPERTY(VisionneuseDocuments *visionneuse READ visionneuse CONSTANT)
    // The same view with the desktop's print and save dialogs, for pictures of them.
    Q_PROPERTY(VisionneuseDocuments *visionneuseSysteme READ visionneuseSysteme CONSTANT)
    Q_PROPERTY(QString dossier READ dossier CONSTANT)
    Q_PROPERTY(QString sortieImpression READ sortieImpression CONSTANT)
    Q_PROPERTY(QString reponseEnregistrement READ reponseEnregistrement WRITE setReponseEnregistrement)

public:
    explicit BancDocuments(QObject *parent = nullptr);
    ~BancDocuments() override;

    VisionneuseDocuments *visionneuse() const { return m_visionneuse.get(); }
    VisionneuseDocuments *visionneuseSysteme() const { return m_visionneuseSysteme.get(); }
    QString dossier() const { return m_dossier.path(); }
    QString sortieImpression() const;
    QString reponseEnregistrement() const { return m_enregistrement.reponse; }
    void setReponseEnregistrement(const QString &chemin) { m_enregistrement.reponse = chemin; }

    // An A5 receipt of two pages, through the documents' way in.
    Q_INVOKABLE void ouvrirRecu(bool apresEncaissement);
    Q_INVOKABLE void ouvrirCsv();
    // A PDF file of the disk (a receipt made by the server, for pictures).
    Q_INVOKABLE bool ouvrirFichier(const QString &chemin, bool apresEncaissement);
    Q_INVOKABLE int pages(const QString &chemin) const;
    // The first page's size in millimetres.
    Q_INVOKABLE QSizeF taillePage(const QString &chemin) const;
    Q_INVOKABLE bool memeContenu(const QString &a, const QString &b) const;
    Q_INVOKABLE QStringList proposes() const { return m_enregistrement.proposes; }
    Q_INVOKABLE QStringList ouverts() const { return m_opener.chemins; }
    Q_INVOKABLE int dialoguesImpression() const { return m_impression.dialogues; }
    Q_INVOKABLE QString dernierDocument() const { return m_dernier; }
    Q_INVOKABLE void supprimerSortie() const;
    // Documents opened from now on go to `visionneuseSysteme`.
    Q_INVOKABLE void afficherAvecDialoguesSysteme();
    // Saves a picture of the dialog window shown (print, save), then cancels it; false when none is
    // shown yet.
    Q_INVOKABLE bool capturerDialogue(const QString &chemin) const;

private:
    QTemporaryDir m_dossier;
    RecordingDocumentOpener m_opener;
    PosteImpressionPdf m_impression;
    DialogueEnregistrementEnregistreur m_enregistrement;
    PosteImpressionSysteme m_impressionSysteme;
    DialogueEnregistrementSysteme m_enregistrementSysteme;
    std::unique_ptr<PdfDownloadIo> m_io;
    std::unique_ptr<VisionneuseDocuments> m_visionneuse;
    std::unique_ptr<VisionneuseDocuments> m_visionneuseSysteme;
    QString m_dernier;
};
