#pragma once

#include "features/dashboard/application/accueil.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AuthController;
class Clock;
class PaiementsRepository;
class PdfDownloadIo;

// What the dashboard screen asks of C++: the greeting at the local hour, the view of a synthesis
// for the signed-in role, and reopening a receipt.
class AccueilController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    // The signed-in user's role in its wire form, "" with nobody signed in.
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)

public:
    AccueilController(const Clock &clock, const AuthController &session, PaiementsRepository &paiements,
        PdfDownloadIo &documents, QObject *parent = nullptr);

    // The greeting line at the clock's local hour, for the signed-in user. Read when the banner is
    // built; nothing refreshes it.
    Q_INVOKABLE QString ligneSalutation() const;

    QString role() const;

    // The view of a synthesis (a SyntheseDashboard) for a role (its wire form, "" for nobody) and a
    // currency; dates in the device's time zone. An empty view for anything else.
    Q_INVOKABLE VueAccueil vue(const QVariant &synthese, const QString &role, const QString &devise) const;

    // A synthesis read from its JSON text, for fixtures; raises a QML error on a malformed one.
    Q_INVOKABLE QVariant lireSynthese(const QString &json) const;

    // Downloads the payment's receipt and opens it as "recu-{numeroRecu}.pdf"; rappel(null, path)
    // or rappel(error) as velaro::lancerPourQml says.
    Q_INVOKABLE void rouvrirRecu(
        const QString &paiementId, const QString &numeroRecu, const QJSValue &rappel);

    // The same as a task: the opened file's path. Raises ApiError (a document that cannot be written
    // or opened too, code "DOCUMENT").
    QCoro::Task<QString> rouvrirRecuTache(QString paiementId, QString numeroRecu);

signals:
    void roleChanged();

private:
    const Clock &m_clock;
    const AuthController &m_session;
    PaiementsRepository &m_paiements;
    PdfDownloadIo &m_documents;
};
