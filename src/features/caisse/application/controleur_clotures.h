#pragma once

#include "features/caisse/application/controleur_caisse.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

// One row of the closings list.
class LigneCloture {
    Q_GADGET
    Q_PROPERTY(QString numero MEMBER numero)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(QString caissier MEMBER caissier)
    Q_PROPERTY(QString attendu MEMBER attendu)
    Q_PROPERTY(QString compte MEMBER compte)
    Q_PROPERTY(QString ecart MEMBER ecart)
    // A difference other than zero: shown in the alert colour.
    Q_PROPERTY(bool alerte MEMBER alerte)

public:
    QString numero, date, caissier, attendu, compte, ecart;
    bool alerte = false;
};

// The closings list (Etat.clotures): every cashier's closings for those who may see them, each
// report printable again.
class ControleurClotures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    Q_PROPERTY(QVariantList lignes READ lignes NOTIFY changed)
    // The last reprint's failure; "" otherwise.
    Q_PROPERTY(QString erreurImpression READ erreurImpression NOTIFY changed)
    Q_PROPERTY(bool impression READ impression NOTIFY changed)

public:
    ControleurClotures(CaisseRepository &repository, PdfDownloadIo &documents, ContexteCaisse contexte,
        QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QVariantList lignes() const;
    QString erreurImpression() const { return m_erreurImpression; }
    bool impression() const { return m_impression; }
    const QList<Cloture> &clotures() const { return m_clotures; }

    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();
    Q_INVOKABLE void imprimer(int index);
    // Reads the closing with its lines, then opens its report; the path of the file written.
    QCoro::Task<QString> imprimerTache(int index);

signals:
    void changed();

private:
    CaisseRepository &m_repository;
    PdfDownloadIo &m_documents;
    ContexteCaisse m_contexte;
    QTimeZone m_zone;
    bool m_chargement = true;
    QString m_erreur;
    QList<Cloture> m_clotures;
    QString m_erreurImpression;
    bool m_impression = false;
    quint64 m_generation = 0;
};
