#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Records built from JSON for QML tests (VelaroTests' FabriqueQml).
class ModeleEncaissement;

class FabriqueQml : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A JSON array of classes → Classe values.
    Q_INVOKABLE QVariantList classes(const QString &json) const;
    // A JSON array of instalments → Echeance values.
    Q_INVOKABLE QVariantList echeances(const QString &json) const;
    // A JSON page of students → an EleveListResult.
    Q_INVOKABLE QVariant resultatEleves(const QString &json) const;
    // A JSON array of billing lines → LigneFacturation values.
    Q_INVOKABLE QVariantList lignesFacturation(const QString &json) const;

    // A collection model for a student's situation (an EleveDetail) whose preview answers empty and
    // whose collection waits until repondreEncaissement() gives it a PaiementResult's JSON text.
    // Owned by the caller's JavaScript.
    Q_INVOKABLE ModeleEncaissement *modeleEncaissementRetenu(const QVariant &detail);
    Q_INVOKABLE void repondreEncaissement(const QString &json);
    // Collections sent to the held model so far.
    Q_PROPERTY(int encaissementsRecus READ encaissementsRecus NOTIFY encaissementsRecusChanged)
    int encaissementsRecus() const { return m_encaissementsRecus; }
    const QString &reponseEncaissement() const { return m_reponse; }

signals:
    void encaissementsRecusChanged();
    void encaissementRepondu();

private:
    int m_encaissementsRecus = 0;
    QString m_reponse;
};
