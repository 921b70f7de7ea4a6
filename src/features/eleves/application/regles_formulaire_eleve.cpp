#include "features/eleves/application/regles_formulaire_eleve.h"

#include <QJsonValue>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QVariantList versQml(const QList<ReglesFormulaireEleve::Option> &options)
{
    QVariantList out;
    for (const auto &o : options)
        out.append(QVariantMap { { u"texte"_s, o.texte }, { u"valeur"_s, o.valeur } });
    return out;
}

// A figure of the details as the server wrote it; empty when absent or not a number or text.
QString chiffre(const QJsonValue &v)
{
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
    return !edition && !forcerCapacite && code == "CLASSE_PLEINE"_L1;
}

QString ReglesFormulaireEleve::messageExcedent(const QJsonObject &details, const QString &message)
{
    const QString effectif = chiffre(details.value("effectif"_L1));
    const QString capacite = chiffre(details.value("capacite"_L1));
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
            debutDeMot = c.isSpace() || c == u'-';
        }
    }
    return out;
}

QList<Classe> ReglesFormulaireEleve::lireClasses(const QVariantList &classes)
{
    QList<Classe> out;
    for (const QVariant &v : classes) {
        if (v.metaType() == QMetaType::fromType<Classe>()) {
            out.append(v.value<Classe>());
            continue;
        }
        // A plain object under the gadget's names (the form's tests give such classes).
        const QVariantMap m = v.toMap();
        const QVariant capacite = m.value(u"capacite"_s);
        out.append(Classe::fromJson(QJsonObject {
            { u"id"_s, m.value(u"id"_s).toString() },
            { u"annee_id"_s, m.value(u"anneeId"_s).toString() },
            { u"nom"_s, m.value(u"nom"_s).toString() },
            { u"capacite"_s,
                capacite.isNull() || !capacite.isValid() ? QJsonValue() : capacite.toLongLong() },
            { u"effectif"_s, m.value(u"effectif"_s).toLongLong() },
            { u"frais_inscription_ok"_s, m.value(u"fraisInscriptionOk"_s).toBool() },
        }));
    }
    return out;
}

QVariantList ReglesFormulaireEleve::optionsClasses(const QVariantList &classes) const
{
    QVariantList out;
    for (const Classe &c : lireClasses(classes))
        out.append(QVariantMap { { u"texte"_s, labelClasse(c) }, { u"valeur"_s, c.id() } });
    return out;
}

QString ReglesFormulaireEleve::conseilPour(const QVariantList &classes) const
{
    return conseil(lireClasses(classes));
}

QString ReglesFormulaireEleve::messageExcedentPour(const QVariantMap &erreur) const
{
    return messageExcedent(QJsonObject::fromVariantMap(erreur.value(u"details"_s).toMap()),
        erreur.value(u"message"_s).toString());
}

QString ReglesFormulaireEleve::nouvelIdentifiant() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QVariantList ReglesFormulaireEleve::sexesQml() const
{
    return versQml(sexes());
}

QVariantList ReglesFormulaireEleve::modesAccesQml() const
{
    return versQml(modesAcces());
}
