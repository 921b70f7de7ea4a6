#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AuthController;

// The signed-in user's rights, for the screens: each follows the session (all false with nobody
// signed in). The rules themselves are in droits.h.
class DroitsSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool voitFinance READ voitFinance NOTIFY changed)
    Q_PROPERTY(bool peutEcrire READ peutEcrire NOTIFY changed)
    Q_PROPERTY(bool peutGererEffectifs READ peutGererEffectifs NOTIFY changed)
    Q_PROPERTY(bool peutAnnulerPaiement READ peutAnnulerPaiement NOTIFY changed)
    Q_PROPERTY(bool voitMontantsClasses READ voitMontantsClasses NOTIFY changed)
    Q_PROPERTY(bool peutGererFrais READ peutGererFrais NOTIFY changed)

public:
    explicit DroitsSession(const AuthController &session, QObject *parent = nullptr);

    bool voitFinance() const;
    bool peutEcrire() const;
    bool peutGererEffectifs() const;
    bool peutAnnulerPaiement() const;
    bool voitMontantsClasses() const;
    bool peutGererFrais() const;

signals:
    void changed();

private:
    const AuthController &m_session;
};
