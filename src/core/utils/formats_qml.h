#pragma once

#include <QDate>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// QML face of money_format, as the singleton "MoneyFormat".
class MoneyFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MoneyFormat(QObject *parent = nullptr);

    Q_INVOKABLE QString formatNombre(qint64 n) const;
    Q_INVOKABLE QString formatMontant(qint64 montant, const QString &devise) const;
    Q_INVOKABLE QString libelleDevise(const QString &devise) const;
    Q_INVOKABLE QString montantEnLettres(qint64 n) const;
    // The amount as a number, or null when the text holds no usable amount.
    Q_INVOKABLE QVariant parseMontant(const QString &texte) const;
    // GroupeMilliersFormatter for a TextField's textEdited: gives {text, caret},
    // the value to put back in the field (the old one when the edit is refused).
    Q_INVOKABLE QVariantMap grouperSaisie(
        const QString &ancienTexte, int ancienCurseur, const QString &nouveauTexte, int nouveauCurseur) const;
};

// QML face of date_format, as the singleton "DateFormat".
class DateFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DateFormat(QObject *parent = nullptr);

    // "dd/MM/yyyy", or "" when the text is not an ISO-8601 date.
    Q_INVOKABLE QString formatDateIso(const QString &texte) const;
    Q_INVOKABLE QString formatDateForApi(QDate date) const;
    // As formatDateIso, an instant with a zone shown on its day in the device's zone.
    Q_INVOKABLE QString formatDateLocale(const QString &texte) const;
};
