#pragma once

#include "features/paiements/application/modele_encaissement.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class PaiementsRepository;
class PdfDownloadIo;

// What the collection dialog and the receipts ask of C++ (Etat.encaissement).
class ControleurEncaissement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    ControleurEncaissement(PaiementsRepository &paiements, PdfDownloadIo &documents, QObject *parent = nullptr);

    // A new dialog state for a student's situation (an EleveDetail) and the session's currency,
    // owned by the caller's JavaScript (kept as long as the dialog holds it). Null for anything else.
    Q_INVOKABLE ModeleEncaissement *creer(const QVariant &detail, const QString &devise);

    // A student's situation (EleveDetail) read from its JSON text, for fixtures; raises a QML error on
    // a malformed one.
    Q_INVOKABLE QVariant lireDetail(const QString &json) const;

    // Fetches and opens a payment's receipt as "recu-{numeroRecu}.pdf"; rappel(null, path) or
    // rappel(error) as velaro::lancerPourQml says. `apresEncaissement` for the receipt of the
    // payment just made.
    Q_INVOKABLE void ouvrirRecu(const QString &paiementId, const QString &numeroRecu, const QJSValue &rappel,
        bool apresEncaissement = false);

private:
    PaiementsRepository &m_paiements;
    PdfDownloadIo &m_documents;
};
