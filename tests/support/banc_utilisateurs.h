#pragma once

#include "core/network/api_client.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/presse_papiers.h"
#include "features/utilisateurs/application/controleur_identifiants.h"
#include "features/utilisateurs/application/controleur_utilisateurs.h"
#include "features/utilisateurs/application/formulaire_utilisateur.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "support/recording_document_opener.h"
#include "support/scripted_http_server.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

// The staff screen's controllers against a scripted server, for QML tests (VelaroTests'
// BancUtilisateurs): answers are queued from QML; the clipboard, the mail program and the document
// viewer are stand-ins.
class BancUtilisateurs : public QObject {
    Q_OBJECT
    Q_PROPERTY(ControleurUtilisateurs *utilisateurs READ utilisateurs CONSTANT)
    // The signed-in role, in wire form ("GERANT"); "" for nobody.
    Q_PROPERTY(QString role MEMBER m_role)
    Q_PROPERTY(int requetes READ requetes NOTIFY requetesChanged)
    // "METHOD /path" of the last request.
    Q_PROPERTY(QString derniere READ derniere NOTIFY requetesChanged)
    Q_PROPERTY(QString pressePapiers READ pressePapiers)
    Q_PROPERTY(int liensOuverts READ liensOuverts)

public:
    explicit BancUtilisateurs(QObject *parent = nullptr);
    ~BancUtilisateurs() override;

    ControleurUtilisateurs *utilisateurs() const { return m_utilisateurs.get(); }
    int requetes() const { return int(m_serveur.requests().size()); }
    QString derniere() const;
    QString pressePapiers() const { return m_pressePapiers.contenu; }
    int liensOuverts() const { return m_liens.n; }

    // The next answer: a status and a JSON body as text.
    Q_INVOKABLE void repondre(int statut, const QString &corps);

signals:
    void requetesChanged();

private:
    struct Presse : PressePapiers {
        QString texte() const override { return contenu; }
        void definirTexte(const QString &t) override { contenu = t; }
        QString contenu;
    };
    struct Liens : OuvreurLiens {
        bool ouvrir(const QUrl &) override
        {
            ++n;
            return true;
        }
        int n = 0;
    };

    QTemporaryDir m_dossier;
    ScriptedHttpServer m_serveur;
    RecordingDocumentOpener m_opener;
    Presse m_pressePapiers;
    Liens m_liens;
    QString m_role = QStringLiteral("ADMIN");
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<UtilisateursRepository> m_repository;
    std::unique_ptr<ControleurIdentifiants> m_identifiants;
    std::unique_ptr<ControleurUtilisateurs> m_utilisateurs;
};
