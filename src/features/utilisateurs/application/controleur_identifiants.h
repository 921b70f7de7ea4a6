#pragma once

#include "features/utilisateurs/domain/utilisateur_cree.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class OuvreurLiens;
class PdfDownloadIo;
class PressePapiers;

// The credential hand-over dialog's state: a new account's credentials, shown once, and the three
// ways to pass them on (clipboard, mail program, A5 sheet). What it leaves behind goes when it is
// closed: the clipboard if it still holds the message, the sheet written to the temporary folder,
// the password itself.
class ControleurIdentifiants : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString nomComplet READ nomComplet NOTIFY changed)
    Q_PROPERTY(QString roleLibelle READ roleLibelle NOTIFY changed)
    // "—" when the account has none.
    Q_PROPERTY(QString matricule READ matricule NOTIFY changed)
    Q_PROPERTY(QString motDePasse READ motDePasse NOTIFY changed)
    Q_PROPERTY(QString avertissement READ avertissement CONSTANT)
    Q_PROPERTY(bool envoiEnCours READ envoiEnCours NOTIFY changed)
    Q_PROPERTY(bool pdfEnCours READ pdfEnCours NOTIFY changed)

public:
    ControleurIdentifiants(
        PressePapiers &pressePapiers, OuvreurLiens &liens, PdfDownloadIo &documents, QObject *parent = nullptr);
    ~ControleurIdentifiants() override;

    void ouvrir(UtilisateurCree cree, std::optional<QString> etablissementNom);

    QString nomComplet() const;
    QString roleLibelle() const;
    QString matricule() const;
    QString motDePasse() const;
    QString avertissement() const;
    bool envoiEnCours() const { return m_envoiEnCours; }
    bool pdfEnCours() const { return m_pdfEnCours; }
    // The message as it is copied or sent; "" when closed.
    QString message() const;
    // The sheet written by the last "Télécharger PDF"; "" when none.
    QString cheminPdf() const { return m_cheminPdf; }

    // Each gives the text to show for four seconds ("" for none: the mail program opened).
    Q_INVOKABLE QString copier();
    Q_INVOKABLE QString envoyer();
    Q_INVOKABLE QString telechargerPdf();
    // "J'ai noté": clears what the dialog left behind and forgets the credentials.
    Q_INVOKABLE void fermer();

signals:
    void changed();

private:
    PressePapiers &m_pressePapiers;
    OuvreurLiens &m_liens;
    PdfDownloadIo &m_documents;
    std::optional<UtilisateurCree> m_cree;
    std::optional<QString> m_etablissementNom;
    bool m_envoiEnCours = false;
    bool m_pdfEnCours = false;
    // The text this dialog put on the clipboard, if it did.
    QString m_copie;
    QString m_cheminPdf;
};
