/*
 * Lets a test's JavaScript object play the part of the student repository behind a form. Each
 * operation turns its arguments into script values and goes through appeler, which adds a callback
 * and suspends until it is called; the answer is then converted into records, or the refusal
 * thrown. Maps sent to the script use camelCase keys, while records are built from snake_case
 * JSON. A form keeps the script that was set when it was made, so the script has to be set first.
 */
#include "support/operations_eleves_script.h"

#include "core/network/api_error.h"
#include "features/eleves/application/formulaire_eleve.h"

#include <QCoro/QCoroSignal>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Receives one call of the script's rappel.
class Reponse : public QObject {
    Q_OBJECT
public:
    QJSValue erreur;
    QJSValue valeur;
    Q_INVOKABLE void repondre(const QJSValue &e, const QJSValue &v)
    {
        erreur = e;
        valeur = v;
        emit recue();
    }
signals:
    void recue();
};

// Calls script[fonction](arguments…, rappel) and waits for the rappel; a refusal is thrown as the
// ApiError it describes.
QCoro::Task<QJSValue> appeler(
    QPointer<QJSEngine> engine, QJSValue script, QString fonction, QJSValueList arguments)
{
    if (!engine)
        throw std::runtime_error("no engine");
    auto reponse = std::make_shared<Reponse>();
    // The shared pointer owns this object, so the garbage collector must not delete it as well
    // once the script lets go of its callback.
    QJSEngine::setObjectOwnership(reponse.get(), QJSEngine::CppOwnership);
    // The outer function binds r, so the script receives a plain function (e, v) and never handles
    // the C++ object. An undefined error becomes null, which counts as success below.
    const QJSValue fabrique = engine->evaluate(
        u"(function (r) { return function (e, v) { r.repondre(e === undefined ? null : e, v) } })"_s);
    arguments.append(fabrique.call(QJSValueList { engine->newQObject(reponse.get()) }));
    // The script is passed as "this", so its functions can use its other properties. They must
    // call the rappel after returning, from a timer for example: the wait starts on the next line
    // and would miss an earlier signal.
    script.property(fonction).callWithInstance(script, arguments);
    co_await qCoro(reponse.get(), &Reponse::recue);
    const QJSValue erreur = reponse->erreur;
    if (!erreur.isNull() && !erreur.isUndefined()) {
        // Only an error whose apiError is true carries a code, message and details for the form;
        // anything else ends as a generic failure.
        if (!erreur.property(u"apiError"_s).toBool())
            throw std::runtime_error("script failure");
        throw ApiError(erreur.property(u"code"_s).toString(), erreur.property(u"message"_s).toString(),
            QJsonObject::fromVariantMap(erreur.property(u"details"_s).toVariant().toMap()));
    }
    co_return reponse->valeur;
}

QVariantMap versCarte(const ElevesRepository::ModificationEleve &m)
{
    // An unset sexe or parentLien becomes "", so the script cannot tell unset from empty.
    return { { u"nom"_s, m.nom }, { u"prenom"_s, m.prenom }, { u"sexe"_s, m.sexe.value_or(QString()) },
        { u"parentNom"_s, m.parentNom }, { u"parentTelephone"_s, m.parentTelephone },
        { u"parentLien"_s, m.parentLien.value_or(QString()) } };
}

QVariantMap versCarte(const ElevesRepository::NouvelEleve &n)
{
    return { { u"id"_s, n.id }, { u"classeId"_s, n.classeId }, { u"forcerCapacite"_s, n.forcerCapacite },
        { u"modeAcces"_s, n.modeAcces }, { u"nom"_s, n.nom }, { u"prenom"_s, n.prenom },
        { u"sexe"_s, n.sexe.value_or(QString()) }, { u"parentNom"_s, n.parentNom },
        { u"parentTelephone"_s, n.parentTelephone }, { u"parentLien"_s, n.parentLien.value_or(QString()) } };
}

// A plain class under the gadget's names.
Classe classe(const QVariantMap &m)
{
    // A missing or null capacity is passed on as JSON null rather than 0, while a missing effectif
    // reads as 0.
    const QVariant capacite = m.value(u"capacite"_s);
    return Classe::fromJson(QJsonObject {
        { u"id"_s, m.value(u"id"_s).toString() },
        { u"annee_id"_s, m.value(u"anneeId"_s).toString() },
        { u"nom"_s, m.value(u"nom"_s).toString() },
        { u"capacite"_s, capacite.isNull() || !capacite.isValid() ? QJsonValue() : capacite.toLongLong() },
        { u"effectif"_s, m.value(u"effectif"_s).toLongLong() },
        { u"frais_inscription_ok"_s, m.value(u"fraisInscriptionOk"_s).toBool() },
    });
}

// The new student's situation: the script's answer ({ eleve: { id } } at least) over a complete one.
EleveDetail detail(const QVariantMap &reponse)
{
    QJsonObject eleve { { u"id"_s, u"n1"_s }, { u"nom"_s, u"KEITA"_s }, { u"prenom"_s, u"Awa"_s },
        { u"parent_nom"_s, u"Moussa Keita"_s }, { u"parent_telephone"_s, u"70 12 34 56"_s } };
    const QVariantMap donne = reponse.value(u"eleve"_s).toMap();
    // Keys from the script replace the defaults, so they have to be the record's own names, such
    // as "parent_nom". An answer of { eleve: { id: "n7" } } keeps the name KEITA Awa and gives the
    // enrolment below eleve_id "n7", since that is read after the merge.
    for (auto it = donne.begin(); it != donne.end(); ++it)
        eleve.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return EleveDetail::fromJson(QJsonObject { { u"eleve"_s, eleve },
        { u"inscription"_s,
            QJsonObject { { u"id"_s, u"i1"_s }, { u"eleve_id"_s, eleve.value(u"id"_s) },
                { u"classe_id"_s, u"c1"_s }, { u"annee_id"_s, u"a1"_s },
                { u"date_inscription"_s, u"2026-09-01"_s }, { u"statut"_s, u"INSCRIT"_s } } },
        { u"total_du"_s, 0 }, { u"total_paye"_s, 0 }, { u"reste_a_payer"_s, 0 }, { u"trop_percu"_s, 0 } });
}

Eleve eleveDe(const QVariantMap &m)
{
    // The reverse of versCarte: an empty or missing text goes back to JSON null.
    const auto optionnel = [&m](const QString &cle) {
        const QString v = m.value(cle).toString();
        return v.isEmpty() ? QJsonValue() : QJsonValue(v);
    };
    return Eleve::fromJson(QJsonObject { { u"id"_s, m.value(u"id"_s).toString() },
        { u"nom"_s, m.value(u"nom"_s).toString() }, { u"prenom"_s, m.value(u"prenom"_s).toString() },
        { u"sexe"_s, optionnel(u"sexe"_s) }, { u"parent_nom"_s, m.value(u"parentNom"_s).toString() },
        { u"parent_telephone"_s, m.value(u"parentTelephone"_s).toString() },
        { u"parent_lien"_s, optionnel(u"parentLien"_s) } });
}

// The parameters of these coroutines are taken by value so that they live in the coroutine's
// frame, beyond the call that started it.
QCoro::Task<QList<Classe>> listerClasses(QPointer<QJSEngine> engine, QJSValue script)
{
    const QJSValue valeur = co_await appeler(engine, script, u"listerClasses"_s, {});
    QList<Classe> classes;
    for (const QVariant &c : valeur.toVariant().toList())
        classes.append(classe(c.toMap()));
    co_return classes;
}

QCoro::Task<EleveDetail> creer(
    QPointer<QJSEngine> engine, QJSValue script, ElevesRepository::NouvelEleve nouvel)
{
    // Without an engine the argument is just undefined; appeler then throws before the script is
    // called.
    const QJSValueList arguments { engine ? engine->toScriptValue(versCarte(nouvel)) : QJSValue() };
    const QJSValue valeur = co_await appeler(engine, script, u"creer"_s, arguments);
    co_return detail(valeur.toVariant().toMap());
}

QCoro::Task<> modifier(
    QPointer<QJSEngine> engine, QJSValue script, QString id, ElevesRepository::ModificationEleve m)
{
    const QJSValueList arguments { QJSValue(id), engine ? engine->toScriptValue(versCarte(m)) : QJSValue() };
    // The value the script answers is ignored; only the end of the wait or a refusal matters.
    co_await appeler(engine, script, u"modifier"_s, arguments);
}

} // namespace

void OperationsElevesScript::setScript(const QJSValue &script)
{
    m_script = script;
    emit scriptChanged();
}

FormulaireEleve *OperationsElevesScript::formulaire(const QVariant &eleve, QObject *parent)
{
    const QPointer<QJSEngine> engine(qjsEngine(this));
    // Copied, so a later setScript does not affect forms already made.
    const QJSValue script = m_script;
    std::optional<Eleve> aModifier;
    // Undefined or null from QML leaves aModifier empty, and the form gets no student to edit.
    if (eleve.isValid() && !eleve.isNull())
        aModifier = eleveDe(eleve.toMap());
    FormulaireEleve::Operations operations;
    operations.listerClasses = [engine, script] { return listerClasses(engine, script); };
    operations.creer
        = [engine, script](ElevesRepository::NouvelEleve n) { return creer(engine, script, std::move(n)); };
    operations.modifier = [engine, script](QString id, ElevesRepository::ModificationEleve m) {
        return modifier(engine, script, std::move(id), std::move(m));
    };
    auto *modele = new FormulaireEleve(std::move(aModifier), std::move(operations), parent);
    // The garbage collector must not delete the form while C++ uses it; its lifetime is left to
    // C++ and the parent passed above.
    QJSEngine::setObjectOwnership(modele, QJSEngine::CppOwnership);
    modele->demarrer();
    return modele;
}

#include "operations_eleves_script.moc"
