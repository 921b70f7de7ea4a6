#pragma once

#include "features/auth/domain/user_role.h"
#include "features/utilisateurs/domain/utilisateur_cree.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class UtilisateursRepository;

// The "Nouvel utilisateur" form: fields, checks, the roles offered to the signed-in role, and the
// creation. Lives with the staff screen's controller, not with the dialog: a creation still running
// when the dialog closes still ends (busy cleared, the account handed over).
class FormulaireUtilisateur : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString nomComplet READ nomComplet WRITE setNomComplet NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    // Index in `roles`.
    Q_PROPERTY(int roleIndex READ roleIndex WRITE setRoleIndex NOTIFY changed)
    Q_PROPERTY(QStringList roles READ roles NOTIFY changed)
    Q_PROPERTY(QString libelleEmail READ libelleEmail NOTIFY changed)
    // The fields' messages, shown once "Créer" has been tried; "" when none.
    Q_PROPERTY(QString erreurNom READ erreurNom NOTIFY changed)
    Q_PROPERTY(QString erreurEmail READ erreurEmail NOTIFY changed)
    // The failed creation's message; "" when none.
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    Q_PROPERTY(bool enCours READ enCours NOTIFY changed)

public:
    using RoleConnecte = std::function<std::optional<UserRole>()>;

    FormulaireUtilisateur(UtilisateursRepository &repository, RoleConnecte roleConnecte, QObject *parent = nullptr);

    QString nomComplet() const { return m_nomComplet; }
    void setNomComplet(const QString &v);
    QString email() const { return m_email; }
    void setEmail(const QString &v);
    int roleIndex() const { return m_roleIndex; }
    void setRoleIndex(int v);
    QStringList roles() const;
    QString libelleEmail() const;
    QString erreurNom() const;
    QString erreurEmail() const;
    QString erreur() const { return m_erreur; }
    bool enCours() const { return m_enCours; }
    UserRole role() const;

    // Empties the form for a new account (not while a creation runs: that one's state stays shown).
    Q_INVOKABLE void reinitialiser();
    // "Créer": checks the fields, then creates the account.
    Q_INVOKABLE void creer();
    QCoro::Task<> creerTache();

    // The account created by the last success, taken once.
    std::optional<UtilisateurCree> prendreCree();

signals:
    void changed();
    // The account exists: the dialog closes and its credentials are handed over.
    void cree();
    // No answer came back (connection lost): the account may or may not exist.
    void issueInconnue();

private:
    bool _valide() const;

    UtilisateursRepository &m_repository;
    RoleConnecte m_roleConnecte;
    QList<UserRole> m_roles;
    QString m_nomComplet;
    QString m_email;
    int m_roleIndex = 0;
    bool m_tente = false;
    QString m_erreur;
    bool m_enCours = false;
    std::optional<UtilisateurCree> m_cree;
};
