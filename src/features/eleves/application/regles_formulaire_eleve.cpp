/*
 * Supplies a student form with its choices, labels and messages from plain values, keeping no
 * state between calls. The checks answer with an empty text when the value passes and with the
 * message to show otherwise. A refused creation goes through two functions: demanderExcedent
 * decides whether the question is put, messageExcedent words it from the refusal's details.
 */
#include "features/eleves/application/regles_formulaire_eleve.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A figure of the details as the server wrote it; empty when absent or not a number or text.
QString chiffre(const QJsonValue &v)
{
    // JSON numbers are read as doubles: one that survives the round trip through qint64 prints
    // without decimals (31.0 gives "31"), another keeps them (12.5 gives "12.5").
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.isString() ? v.toString() : QString();
}

} // namespace

QList<ReglesFormulaireEleve::Option> ReglesFormulaireEleve::sexes()
{
    return { { u"—"_s, QString() }, { u"Masculin"_s, u"M"_s }, { u"Féminin"_s, u"F"_s } };
}

QList<ReglesFormulaireEleve::Option> ReglesFormulaireEleve::modesAcces()
{
    return { { u"Normal"_s, u"NORMAL"_s }, { u"Transfert"_s, u"TRANSFERT"_s },
        { u"Redoublant"_s, u"REDOUBLANT"_s }, { u"Affecté"_s, u"AFFECTE"_s },
        { u"Non affecté"_s, u"NON_AFFECTE"_s } };
}

QString ReglesFormulaireEleve::labelClasse(const Classe &classe)
{
    const QString debut = classe.nom() + u" · "_s + QString::number(classe.effectif());
    // A capacity of 0 is the "unlimited" an offline change leaves until the next pull.
    if (classe.illimitee())
        return debut + u" élève(s)"_s;
    // The optional is dereferenced without a test: this line counts on the return above for
    // classes that have no limit.
    return debut + u'/' + QString::number(*classe.capacite());
}

QString ReglesFormulaireEleve::conseil(const QList<Classe> &classes)
{
    const auto sansFrais = std::count_if(
        classes.begin(), classes.end(), [](const Classe &c) { return !c.fraisInscriptionOk(); });
    if (sansFrais == 0)
        return QString();
    return u"Conseil\u202F: "_s + QString::number(sansFrais)
        + u" classe(s) sans frais d’inscription. Configurez-les avant d’inscrire si possible."_s;
}

QString ReglesFormulaireEleve::verifierRequis(const QString &valeur)
{
    return valeur.trimmed().isEmpty() ? u"Requis"_s : QString();
}

QString ReglesFormulaireEleve::verifierClasse(const QString &classeId)
{
    return classeId.isEmpty() ? u"Choisissez une classe"_s : QString();
}

bool ReglesFormulaireEleve::demanderExcedent(bool edition, const QString &code, bool forcerCapacite)
{
    // Once forcerCapacite is set, a refusal of the forced attempt does not bring the question
    // back.
    return !edition && !forcerCapacite && code == "CLASSE_PLEINE"_L1;
}

QString ReglesFormulaireEleve::messageExcedent(const QJsonObject &details, const QString &message)
{
    const QString effectif = chiffre(details.value("effectif"_L1));
    const QString capacite = chiffre(details.value("capacite"_L1));
    // Both figures are needed: with 31 and no "capacite", the half sentence is dropped for the
    // message received.
    if (effectif.isEmpty() || capacite.isEmpty())
        return message;
    return u"Effectif actuel\u202F: "_s + effectif + u" / "_s + capacite + u'.';
}

QString ReglesFormulaireEleve::libelleSoumission(bool edition, bool encaisserEnsuite)
{
    if (edition)
        return u"Enregistrer"_s;
    return encaisserEnsuite ? u"Inscrire et encaisser"_s : u"Inscrire"_s;
}

QString ReglesFormulaireEleve::capitaliserMots(const QString &texte)
{
    QString out = texte;
    bool debutDeMot = true;
    for (QChar &c : out) {
        if (c.isLetter()) {
            if (debutDeMot)
                c = c.toUpper();
            debutDeMot = false;
        } else {
            // Only a space or a hyphen opens a new word. Other non-letters close the start, so
            // "d'arc" gives "D'arc" and "2b" stays "2b".
            debutDeMot = c.isSpace() || c == u'-';
        }
    }
    return out;
}
