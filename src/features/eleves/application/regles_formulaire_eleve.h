#pragma once

#include "features/classes/domain/classe.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The rules of the student form (EleveFormDialog): labels, checks and messages. The static
// functions hold the rules; the QML singleton "ReglesFormulaireEleve" hands them to the dialog.
class ReglesFormulaireEleve : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{ texte, valeur }]: "—" (""), "Masculin" ("M"), "Féminin" ("F").
    Q_PROPERTY(QVariantList sexes READ sexesQml CONSTANT)
    // [{ texte, valeur }]: "Normal" ("NORMAL") … "Non affecté" ("NON_AFFECTE").
    Q_PROPERTY(QVariantList modesAcces READ modesAccesQml CONSTANT)

public:
    using QObject::QObject;
    static ReglesFormulaireEleve *create(QQmlEngine *, QJSEngine *) { return new ReglesFormulaireEleve; }

    struct Option {
        QString texte;
        QString valeur;
    };
    static QList<Option> sexes();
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

    // For QML. classes: a list of Classe gadgets.
    Q_INVOKABLE QVariantList optionsClasses(const QVariantList &classes) const;
    Q_INVOKABLE QString conseilPour(const QVariantList &classes) const;
    Q_INVOKABLE QString requis(const QString &valeur) const { return verifierRequis(valeur); }
    Q_INVOKABLE QString classeRequise(const QString &classeId) const { return verifierClasse(classeId); }
    Q_INVOKABLE bool doitDemanderExcedent(bool edition, const QString &code, bool forcerCapacite) const
    {
        return demanderExcedent(edition, code, forcerCapacite);
    }
    // erreur: { message, details } as the operations' callbacks give it.
    Q_INVOKABLE QString messageExcedentPour(const QVariantMap &erreur) const;
    Q_INVOKABLE QString libelleBouton(bool edition, bool encaisserEnsuite) const
    {
        return libelleSoumission(edition, encaisserEnsuite);
    }
    Q_INVOKABLE QString motsCapitalises(const QString &texte) const { return capitaliserMots(texte); }
    Q_INVOKABLE QString majuscules(const QString &texte) const { return texte.toUpper(); }
    // A new id for one creation intention (a UUID), kept by the dialog across its retries.
    Q_INVOKABLE QString nouvelIdentifiant() const;

private:
    static QList<Classe> lireClasses(const QVariantList &classes);
    QVariantList sexesQml() const;
    QVariantList modesAccesQml() const;
};
