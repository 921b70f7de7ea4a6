#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AuthState;

// The few values that depend on who is signed in and where: the currency and the establishment's
// name. Screens format amounts with MoneyFormat.formatMontant(montant, Etat.etatSession.devise), so
// that a binding follows a change of currency.
class EtatSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString devise READ devise NOTIFY deviseChanged)
    // Empty when there is no user or no establishment context.
    Q_PROPERTY(QString nomEtablissement READ nomEtablissement NOTIFY nomEtablissementChanged)

public:
    explicit EtatSession(QObject *parent = nullptr);

    const QString &devise() const { return m_devise; }
    const QString &nomEtablissement() const { return m_nomEtablissement; }
    // The establishment's telephone and e-mail; empty when unknown.
    const QString &telephoneEtablissement() const { return m_telephone; }
    const QString &emailEtablissement() const { return m_email; }

    // The amount in the current currency ("12 500 F CFA").
    Q_INVOKABLE QString formatMontant(qint64 montant) const;

    // Every published session state, sign-out included.
    void appliquer(const AuthState &state);

signals:
    void deviseChanged();
    void nomEtablissementChanged();

private:
    QString m_devise;
    QString m_nomEtablissement;
    QString m_telephone;
    QString m_email;
};
