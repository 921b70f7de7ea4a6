#pragma once

#include "features/frais/application/formulaire_ligne.h"
#include "features/frais/application/modele_recurrence.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ClassesRepository;
class Clock;
class FraisRepository;

// The fees screen's state and operations (Etat.frais): the billing lines of the active year and
// the classes offered by the creation dialog, loaded online only; creation, edit, archive and the
// monthly recurrence. Each change that succeeds reloads the lines. Operations taking `rappel`
// call rappel(null, value) or rappel(error) once, as velaro::lancerPourQml does.
class ControleurFrais : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

    // LigneFacturation values, in the server's order.
    Q_PROPERTY(QVariantList lignes READ lignes NOTIFY lignesChanged)
    // Classe values.
    Q_PROPERTY(QVariantList classes READ classes NOTIFY lignesChanged)
    Q_PROPERTY(bool chargement READ chargement NOTIFY chargementChanged)
    // The last load's refusal ("" after a load that succeeded).
    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)
    // Today's ISO date, for the dialogs' default dates.
    Q_PROPERTY(QString aujourdhui READ aujourdhui CONSTANT)
    // The default due date of a new line's instalment (ISO).
    Q_PROPERTY(QString dateLimiteInitiale READ dateLimiteInitiale CONSTANT)

public:
    ControleurFrais(
        FraisRepository &frais, ClassesRepository &classes, const Clock &clock, QObject *parent = nullptr);

    QVariantList lignes() const { return m_lignes; }
    QVariantList classes() const { return m_classes; }
    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QString aujourdhui() const;
    QString dateLimiteInitiale() const;

    // Lines, then classes; the previous lists are kept when a load fails. An answer outdated by a
    // later load is dropped.
    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();

    // Creates the form's line (unless an earlier attempt did) and then, when an amount was typed,
    // its one uniform instalment. value: { libelle } of the line. When the instalment is refused
    // the line stays, the form remembers it, the lines are reloaded, and the refusal's message
    // says that the line exists without its instalment. rappel is not called once the form (its
    // dialog) is gone.
    Q_INVOKABLE void creerLigne(FormulaireLigne *formulaire, const QJSValue &rappel);
    QCoro::Task<QString> creerLigneTache(FormulaireLigne *formulaire);
    // The order text, read as a whole number, else the line's current display order. rappel is
    // not called once `contexte` (the edit dialog) is gone.
    Q_INVOKABLE void modifierLigne(const QString &id, const QString &libelle, const QString &ordre,
        qint64 ordreActuel, const QJSValue &rappel, QObject *contexte = nullptr);
    Q_INVOKABLE void archiverLigne(const QString &id, const QJSValue &rappel);
    // Sets the line's monthly day when it differs, then generates the instalments. Refusals stay
    // in the model's error line; success emits the model's `genere`. Nothing touches the model
    // once it is gone.
    Q_INVOKABLE void genererRecurrence(ModeleRecurrence *modele);
    QCoro::Task<> genererRecurrenceTache(ModeleRecurrence *modele);

signals:
    void lignesChanged();
    void chargementChanged();
    void erreurChanged();

private:
    void _setChargement(bool chargement);
    void _setErreur(const QString &erreur);

    FraisRepository &m_frais;
    ClassesRepository &m_classesRepository;
    const Clock &m_clock;
    QVariantList m_lignes;
    QVariantList m_classes;
    bool m_chargement = true;
    QString m_erreur;
    int m_generation = 0;
};
