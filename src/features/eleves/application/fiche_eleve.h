#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class EleveDetail;
class EcheanceSituation;

// What a student's file shows of a situation, as rules: the status badges, the key figures and the
// progress of an instalment. QML singleton "FicheEleve"; the functions below are the rules.
class FicheEleve : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FicheEleve(QObject *parent = nullptr);

    // [{ libelle, ton, icone }]: the class, the enrolment fee, then "Reste …", "À jour" or
    // "Trop-perçu".
    static QVariantList badges(const EleveDetail &detail, const QString &devise);
    // [{ libelle, valeur, ton }]: "Total dû", "Déjà payé", then "Reste à payer" or "Trop-perçu".
    static QVariantList chiffres(const EleveDetail &detail, const QString &devise);
    // Paid over due, between 0 and 1; full when nothing is due.
    static double progression(const EcheanceSituation &echeance);
    // { libelle, ton, icone } of an instalment's state: "Soldée", "Échue" or "À venir".
    static QVariantMap etat(const EcheanceSituation &echeance);

    Q_INVOKABLE QVariantList badges(const QVariant &detail, const QString &devise) const;
    Q_INVOKABLE QVariantList chiffres(const QVariant &detail, const QString &devise) const;
    Q_INVOKABLE double progression(const QVariant &echeance) const;
    Q_INVOKABLE QVariantMap etat(const QVariant &echeance) const;
    // The rights of a role (wire form) as Etat.droits gives them for the session: { voitFinance,
    // peutEcrire, peutGererEffectifs, peutAnnulerPaiement }; all false for an unknown text.
    Q_INVOKABLE QVariantMap droitsPour(const QString &roleWire) const;
};
