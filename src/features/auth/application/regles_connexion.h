#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The checks of the sign-in and password change forms. Each answers the message to show under the
// field, or an empty text when the value is accepted.
class ReglesConnexion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int longueurMinimale = 8;

    explicit ReglesConnexion(QObject *parent = nullptr);

    // Empty after trimming: "Indiquez votre matricule ou email".
    Q_INVOKABLE static QString verifierIdentifiant(const QString &identifiant);
    // Empty, not trimmed (a password of spaces is sent as typed): "Indiquez votre mot de passe".
    Q_INVOKABLE static QString verifierMotDePasse(const QString &motDePasse);
    // Empty: "Requis".
    Q_INVOKABLE static QString verifierMotDePasseTemporaire(const QString &motDePasse);
    // Fewer than 8 characters (as a person counts them): "Au moins 8 caractères".
    Q_INVOKABLE static QString verifierNouveauMotDePasse(const QString &motDePasse);
    // Different from the new password: "Les mots de passe ne correspondent pas".
    Q_INVOKABLE static QString verifierConfirmation(const QString &nouveau, const QString &confirmation);

    // The identifier as sent: trimmed.
    Q_INVOKABLE static QString identifiantEnvoye(const QString &identifiant);
    // The line under the password change title, with the user's matricule when there is one.
    Q_INVOKABLE static QString invitationChangement(const QString &matricule);
};
