#pragma once

#include "features/frais/domain/ligne_facturation.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The rules of the fees screen (FraisPage) and its dialogs: who manages, what a line's card and
// menu show, how typed values are read and checked, and the screen's messages. The static
// functions hold the rules; the QML singleton "ReglesFrais" hands them to the screen.
class ReglesFrais : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static ReglesFrais *create(QQmlEngine *, QJSEngine *) { return new ReglesFrais; }

    struct Action {
        QString texte;
        QString valeur;
    };

    // Longest period of one recurrence request, in calendar months (the server's limit too).
    static constexpr int moisRecurrenceMax = 24;

    // "Tout l'établissement · obligatoire · 3 échéance(s) · 21 000 F CFA".
    static QString sousTitre(const LigneFacturation &ligne, const QString &devise);
    // The card's menu: "Modifier" always, "Générer récurrence" for an active line that is not
    // differentiated by class, "Archiver" for an active line; nothing for a non-manager.
    static QList<Action> actions(const LigneFacturation &ligne, bool gestionnaire);
    static bool peutGenererRecurrence(const LigneFacturation &ligne);

    // The trimmed text as a whole number (an optional sign, then digits only), else nothing.
    static std::optional<qint64> lireEntier(const QString &texte);
    // An amount typed in a MoneyField ("1 500"), accepted from 1 up.
    static std::optional<qint64> lireMontant(const QString &texte);
    // An ISO "yyyy-MM-dd" text as a date (invalid when it is not one).
    static QDate lireDate(const QString &iso);

    // Messages of the recurrence dialog's checks, "" when accepted, in the order they are made.
    static QString verifierRecurrence(
        const QString &montant, const QString &jour, const QString &debut, const QString &fin);

    // Default dates, from today: the new line's due date (1 December), the recurrence's first
    // and last dates (1 September of this year, 31 May of the next).
    static QDate dateLimiteInitiale(const QDate &aujourdhui);
    static QDate debutRecurrenceInitial(const QDate &aujourdhui);
    static QDate finRecurrenceInitiale(const QDate &aujourdhui);

    static QString messageCreation(const QString &libelle);
    // The line was created but its instalment was refused: what the user reads, and can do.
    static QString messageSansEcheance(const QString &libelle, const QString &refus);
    static QString messageRecurrence(int nombre, const QString &libelle);
    static QString texteArchivage(const QString &libelle);

    // For QML; ligne: a LigneFacturation.
    Q_INVOKABLE QString sousTitrePour(const QVariant &ligne, const QString &devise) const;
    // [{ texte, valeur }].
    Q_INVOKABLE QVariantList actionsPour(const QVariant &ligne, bool gestionnaire) const;
    Q_INVOKABLE QString archivage(const QString &libelle) const { return texteArchivage(libelle); }
    // The ISO date of a year, a month (1–12) and a day.
    Q_INVOKABLE QString dateIso(int annee, int mois, int jour) const;
};
