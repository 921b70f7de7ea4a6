#pragma once

#include "features/auth/domain/user.h"
#include "features/utilisateurs/application/controleur_identifiants.h"
#include "features/utilisateurs/application/formulaire_utilisateur.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class UtilisateursRepository;

// One row of the staff screen.
class LigneUtilisateur {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString nomComplet MEMBER nomComplet)
    // The matricule (when known), the e-mail and the role label, joined by " · ".
    Q_PROPERTY(QString sousTitre MEMBER sousTitre)
    Q_PROPERTY(bool actif MEMBER actif)
    // Whether the signed-in user may act on this account (the row then shows its actions).
    Q_PROPERTY(bool gerable MEMBER gerable)
    // "{nom} ({rôle}) sera définitivement supprimé."
    Q_PROPERTY(QString texteSuppression MEMBER texteSuppression)

public:
    QString id;
    QString nomComplet;
    QString sousTitre;
    bool actif = false;
    bool gerable = false;
    QString texteSuppression;
};

// The staff screen's state (Etat.utilisateurs): the accounts, loading and the error, the actions on
// a row, the creation form and the hand-over of a new account's credentials.
class ControleurUtilisateurs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    // The failed load's message; "" otherwise.
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    Q_PROPERTY(QVariantList lignes READ lignes NOTIFY changed)
    Q_PROPERTY(FormulaireUtilisateur *formulaire READ formulaire CONSTANT)
    Q_PROPERTY(ControleurIdentifiants *identifiants READ identifiants CONSTANT)

public:
    using RoleConnecte = std::function<std::optional<UserRole>()>;
    using NomEtablissement = std::function<std::optional<QString>()>;

    ControleurUtilisateurs(UtilisateursRepository &repository, ControleurIdentifiants &identifiants,
        RoleConnecte roleConnecte, NomEtablissement nomEtablissement, QObject *parent = nullptr);
    ~ControleurUtilisateurs() override;

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QVariantList lignes() const;
    QList<LigneUtilisateur> lignesListe() const { return m_lignes; }
    FormulaireUtilisateur *formulaire() const { return m_formulaire; }
    ControleurIdentifiants *identifiants() const { return &m_identifiants; }

    // Loads the accounts again; an answer to an earlier call that comes later is dropped.
    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();

    // Each calls rappel(erreur) once (see velaro::lancerPourQml), then reloads after a success.
    Q_INVOKABLE void desactiver(const QString &id, const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void reactiver(const QString &id, const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void supprimer(const QString &id, const QJSValue &rappel = QJSValue());

signals:
    void changed();
    // A new account's credentials wait in `identifiants`: the hand-over dialog opens.
    void identifiantsAOuvrir();

private:
    void _surCree();

    UtilisateursRepository &m_repository;
    ControleurIdentifiants &m_identifiants;
    RoleConnecte m_roleConnecte;
    NomEtablissement m_nomEtablissement;
    FormulaireUtilisateur *m_formulaire;
    bool m_chargement = true;
    QString m_erreur;
    QList<LigneUtilisateur> m_lignes;
    quint64 m_generation = 0;
};
