#pragma once

#include "features/parametres/domain/fiche_etablissement.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class EtablissementRepository;

// The settings screen's model (Etat.parametres): the establishment's fields as edited, the logo
// preview, loading / saving / uploading and the error. Nothing can be saved or uploaded until a load
// has succeeded: saving the empty form of a failed load would erase the school's details.
class ControleurParametres : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString nom READ nom WRITE setNom NOTIFY changed)
    Q_PROPERTY(QString telephone READ telephone WRITE setTelephone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString adresse READ adresse WRITE setAdresse NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl WRITE setLogoUrl NOTIFY changed)
    // Index in `types`.
    Q_PROPERTY(int typeIndex READ typeIndex WRITE setTypeIndex NOTIFY changed)
    Q_PROPERTY(QStringList types READ types CONSTANT)
    // "Devise : XOF"; "" while unknown.
    Q_PROPERTY(QString ligneDevise READ ligneDevise NOTIFY changed)
    // The address the preview loads; "" for none.
    Q_PROPERTY(QString apercuLogo READ apercuLogo NOTIFY changed)
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    // The last load failed: the screen offers "Réessayer" instead of the form.
    Q_PROPERTY(bool chargementEchoue READ chargementEchoue NOTIFY changed)
    Q_PROPERTY(bool enregistrement READ enregistrement NOTIFY changed)
    Q_PROPERTY(bool televersement READ televersement NOTIFY changed)
    // Whether saving and uploading are open: loaded, and nothing running.
    Q_PROPERTY(bool modifiable READ modifiable NOTIFY changed)
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)

public:
    // Run after a successful save or upload: the session takes the new identity.
    using ApresModification = std::function<QCoro::Task<>()>;

    ControleurParametres(EtablissementRepository &repository, QString apiBase,
        ApresModification apresModification = {}, QObject *parent = nullptr);

    QString nom() const { return m_nom; }
    void setNom(const QString &v);
    QString telephone() const { return m_telephone; }
    void setTelephone(const QString &v);
    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString adresse() const { return m_adresse; }
    void setAdresse(const QString &v);
    QString logoUrl() const { return m_logoUrl; }
    void setLogoUrl(const QString &v);
    int typeIndex() const { return m_typeIndex; }
    void setTypeIndex(int v);
    QStringList types() const;
    QString ligneDevise() const;
    QString apercuLogo() const { return m_apercuLogo; }
    bool chargement() const { return m_chargement; }
    bool chargementEchoue() const { return m_chargementEchoue; }
    bool enregistrement() const { return m_enregistrement; }
    bool televersement() const { return m_televersement; }
    bool modifiable() const;
    QString erreur() const { return m_erreur; }

    // The PATCH body for the fields as they stand.
    QJsonObject corpsModification() const;

    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();
    Q_INVOKABLE void enregistrer();
    QCoro::Task<> enregistrerTache();
    // The file the picker chose. Read and checked here, then sent.
    Q_INVOKABLE void choisirLogo(const QUrl &fichier);
    // The same for a local path (or a "file:" address as text).
    QCoro::Task<> choisirLogoTache(QString fichier);

signals:
    void changed();
    // A success to show for four seconds.
    void succes(const QString &message);

private:
    void _appliquerEtablissement(const Etablissement &e);
    void _appliquerLogo(const std::optional<QString> &logoUrl);
    void _apresModification();

    EtablissementRepository &m_repository;
    QString m_apiBase;
    ApresModification m_apresModification;
    QString m_nom;
    QString m_telephone;
    QString m_email;
    QString m_adresse;
    QString m_logoUrl;
    int m_typeIndex = 0;
    QString m_devise;
    QString m_apercuLogo;
    bool m_charge = false;
    bool m_chargement = true;
    bool m_chargementEchoue = false;
    bool m_enregistrement = false;
    bool m_televersement = false;
    QString m_erreur;
    quint64 m_generation = 0;
};
