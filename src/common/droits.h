#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Who may do what: the one table of role × action, read by the server's checks, the client's
// rights, the router's sections and the shell's menu. Roles are their wire forms (role_wire.h).
// The super administrator works on the platform only: no establishment action is his.
namespace droits {

enum class Action {
    lireEleves, // the students screens, searching students
    ecrireEleves, // enrolling and editing a student
    gererEffectifs, // taking a student out of the year, deleting a student
    lireClasses, // the class list (the students hub, the student form)
    ecrireClasses, // the "Tarifs" section: classes and their fee scales
    lireAnnees,
    ecrireAnnees,
    lireFrais, // billing lines
    ecrireFrais, // the "Frais" section: billing lines, their instalments and recurrence
    voirFinance, // amounts, arrears, payment badges, subscriptions, receipts
    encaisser, // collecting a payment, its preview, receipts and history
    annulerPaiement,
    gererSouscriptions,
    voirMontantsClasses, // the yearly totals on the "Tarifs" cards
    lireRetards,
    exporterRapports, // the CSV exports
    lireAudit,
    gererUtilisateurs,
    modifierEtablissement, // the "Paramètres" section
    cloturerCaisse, // closing one's own till: the open period, the count, the closing and its report
    consulterClotures, // every cashier's closings and their reports
    gererPlateforme,
};

struct Regle {
    Action action;
    QString nom;
    QStringList roles; // wire forms
};

// Every action once, in the enum's order.
const QList<Regle> &table();

// The roles given the action, in wire form.
const QStringList &roles(Action action);
bool autorise(const QString &roleWire, Action action);
QString nom(Action action);

// Every establishment role (not the super administrator), in wire form.
const QStringList &rolesEtablissement();

} // namespace droits
