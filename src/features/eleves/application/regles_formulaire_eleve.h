#pragma once

#include "features/classes/domain/classe.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The rules of the student form: labels, checks and messages, as pure functions. FormulaireEleve
// applies them; the dialog reads them through it.
class ReglesFormulaireEleve {
public:
    struct Option {
        QString texte;
        QString valeur;
    };
    // "—" (""), "Masculin" ("M"), "Féminin" ("F").
    static QList<Option> sexes();
    // "Normal" ("NORMAL") … "Non affecté" ("NON_AFFECTE"); the first is the default.
    static QList<Option> modesAcces();

    // "CM1 · 12/30"; without a limit "CM1 · 12 élève(s)".
    static QString labelClasse(const Classe &classe);
    // "Conseil : 2 classe(s) sans frais d'inscription. …"; empty when every class has its fee.
    static QString conseil(const QList<Classe> &classes);
    // "Requis" for a text empty once trimmed, else empty.
    static QString verifierRequis(const QString &valeur);
    // "Choisissez une classe" when none is chosen, else empty.
    static QString verifierClasse(const QString &classeId);
    // Whether a refusal asks the full-class question: a creation not yet forced, refused with
    // "CLASSE_PLEINE".
    static bool demanderExcedent(bool edition, const QString &code, bool forcerCapacite);
    // "Effectif actuel : 31 / 30." from the refusal's details, else the refusal's message.
    static QString messageExcedent(const QJsonObject &details, const QString &message);
    // "Enregistrer", "Inscrire et encaisser" or "Inscrire".
    static QString libelleSoumission(bool edition, bool encaisserEnsuite);
    // The first letter of each word in upper case, the rest as typed ("jean-marc" → "Jean-Marc").
    static QString capitaliserMots(const QString &texte);
};
