#pragma once

#include "core/utils/pdf_download_io.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class DialogueEnregistrement;
class DocumentOpener;
class PosteImpression;
class QPrinter;
class QSettings;

// The document view's state: the one document the program shows (a receipt, a list, a
// credential sheet) and what can be done with it — print, save elsewhere, open with the desktop's
// program. A CSV export cannot be shown: it is saved first, then opening it is offered.
// The device's printing choices (automatic receipt printing and its printer, the last folder
// saved into) live in this device's settings file.
class VisionneuseDocuments : public QObject, public AfficheurDocuments {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the application state")
    Q_PROPERTY(bool ouverte READ ouverte NOTIFY documentChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY documentChanged)
    Q_PROPERTY(QString nomFichier READ nomFichier NOTIFY documentChanged)
    Q_PROPERTY(bool estPdf READ estPdf NOTIFY documentChanged)
    Q_PROPERTY(bool estRecu READ estRecu NOTIFY documentChanged)
    Q_PROPERTY(QString enregistreSous READ enregistreSous NOTIFY documentChanged)
    Q_PROPERTY(bool ouvrirAvecDisponible READ ouvrirAvecDisponible NOTIFY documentChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)
    Q_PROPERTY(bool impressionAutomatique READ impressionAutomatique WRITE setImpressionAutomatique NOTIFY
            reglagesChanged)
    Q_PROPERTY(QString imprimanteRecu READ imprimanteRecu WRITE setImprimanteRecu NOTIFY reglagesChanged)
    Q_PROPERTY(QStringList imprimantes READ imprimantes NOTIFY reglagesChanged)

public:
    VisionneuseDocuments(DocumentOpener &opener, PosteImpression &impression, DialogueEnregistrement &enregistrement,
        const QString &fichierReglages, QObject *parent = nullptr);
    ~VisionneuseDocuments() override;

    void afficher(const QString &chemin, const QString &nomFichier, bool recuApresEncaissement) override;

    bool ouverte() const { return m_ouverte; }
    QUrl source() const;
    QString chemin() const { return m_chemin; }
    QString nomFichier() const { return m_nomFichier; }
    bool estPdf() const { return m_estPdf; }
    bool estRecu() const { return m_estRecu; }
    QString enregistreSous() const { return m_enregistreSous; }
    bool ouvrirAvecDisponible() const { return m_ouvrirAvecDisponible; }
    QString message() const { return m_message; }
    bool occupe() const { return m_occupe; }
    bool impressionAutomatique() const;
    void setImpressionAutomatique(bool actif);
    QString imprimanteRecu() const;
    void setImprimanteRecu(const QString &nom);
    QStringList imprimantes() const;
    QString dernierDossier() const;

    // The system's print dialog, then the document on the chosen printer.
    Q_INVOKABLE void imprimer();
    // The desktop's "save as" dialog, the cleaned name proposed in the last folder used.
    Q_INVOKABLE void enregistrer();
    // The desktop's program for the file (the saved copy when there is one).
    Q_INVOKABLE void ouvrirAvec();
    Q_INVOKABLE void fermer();

signals:
    void documentChanged();
    void messageChanged();
    void occupeChanged();
    void reglagesChanged();
    // What an action did, for the message bar.
    void succes(const QString &message);
    void echec(const QString &message);

private:
    void _imprimerSur(QPrinter &imprimante, bool memoriser);
    void _setMessage(const QString &message);
    void _setOccupe(bool occupe);

    DocumentOpener &m_opener;
    PosteImpression &m_impression;
    DialogueEnregistrement &m_enregistrement;
    std::unique_ptr<QSettings> m_reglages;
    std::unique_ptr<QPrinter> m_imprimante;
    bool m_ouverte = false;
    QString m_chemin;
    QString m_nomFichier;
    bool m_estPdf = false;
    bool m_estRecu = false;
    QString m_enregistreSous;
    bool m_ouvrirAvecDisponible = false;
    QString m_message;
    bool m_occupe = false;
    // Answers from a dialog opened for an earlier document are dropped.
    int m_generation = 0;
};
