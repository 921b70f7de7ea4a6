#pragma once

#include "features/frais/domain/ligne_facturation.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The state of one monthly recurrence dialog for one line: the typed values, the error line and
// the busy flag. It belongs to its dialog and dies with it; ControleurFrais::genererRecurrence
// guards it, so an answer arriving after the dialog closed touches nothing.
class ModeleRecurrence : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // A LigneFacturation; setting it resets the typed day to the line's own.
    Q_PROPERTY(QVariant ligne READ ligneVariant WRITE setLigne NOTIFY ligneChanged)
    Q_PROPERTY(QString titre READ titre NOTIFY ligneChanged)
    Q_PROPERTY(QString montant READ montant WRITE setMontant NOTIFY saisieChanged)
    Q_PROPERTY(QString jour READ jour WRITE setJour NOTIFY saisieChanged)
    // ISO "yyyy-MM-dd".
    Q_PROPERTY(QString debut READ debut WRITE setDebut NOTIFY saisieChanged)
    Q_PROPERTY(QString fin READ fin WRITE setFin NOTIFY saisieChanged)
    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)

public:
    explicit ModeleRecurrence(QObject *parent = nullptr);

    const LigneFacturation &ligneFacturation() const { return m_ligne; }
    QVariant ligneVariant() const { return QVariant::fromValue(m_ligne); }
    void setLigne(const QVariant &ligne);
    // "Récurrence — " and the line's label.
    QString titre() const;
    QString montant() const { return m_montant; }
    void setMontant(const QString &v);
    QString jour() const { return m_jour; }
    void setJour(const QString &v);
    QString debut() const { return m_debut; }
    void setDebut(const QString &v);
    QString fin() const { return m_fin; }
    void setFin(const QString &v);
    QString erreur() const { return m_erreur; }
    bool occupe() const { return m_occupe; }

    // The default period from today's ISO date: 1 September of its year to 31 May of the next.
    Q_INVOKABLE void initialiserPeriode(const QString &aujourdhui);
    // Checks the typed values; the error line says what is refused. True when they may be sent.
    Q_INVOKABLE bool verifier();

    void setErreur(const QString &erreur);
    void setOccupe(bool occupe);
    // The line once its recurrence day was set (a later attempt skips that step).
    void setLigneFacturation(const LigneFacturation &ligne);

signals:
    void ligneChanged();
    void saisieChanged();
    void erreurChanged();
    void occupeChanged();
    // Instalments were generated; message: what to tell the user.
    void genere(int nombre, const QString &message);

private:
    LigneFacturation m_ligne;
    QString m_montant = QStringLiteral("7000");
    QString m_jour = QStringLiteral("5");
    QString m_debut;
    QString m_fin;
    QString m_erreur;
    bool m_occupe = false;
};
