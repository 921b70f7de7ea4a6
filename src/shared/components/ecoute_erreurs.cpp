/*
 * Brings the outcome of an action started in QML back to its screen. executer gives the action a
 * JavaScript callback backed by a new ReponseAction, which lets one answer through to
 * EcouteErreurs::repondre; that method reports, shows the message and calls fin. The message bar
 * and the screen are held by QPointer, so either may be destroyed while the operation runs.
 */
#include "shared/components/ecoute_erreurs.h"

#include "core/utils/run_detached.h"
#include "shared/components/ton.h"

#include <QJSEngine>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

EcouteErreurs::EcouteErreurs(QJSEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{ }

void EcouteErreurs::setBarre(QQuickItem *barre)
{
    if (m_barre == barre)
        return;
    m_barre = barre;
    emit barreChanged();
}

bool EcouteErreurs::estAffiche(const QObject *ecran)
{
    if (!ecran)
        return false;
    const auto *item = qobject_cast<const QQuickItem *>(ecran);
    // An object that is not an item has no window to check, so existing is enough.
    return !item || item->window() != nullptr;
}

void EcouteErreurs::afficherMessage(
    QObject *, const QString &message, int ton, const QString &libelleAction, const QJSValue &action) const
{
    if (!m_barre)
        return;
    QMetaObject::invokeMethod(m_barre, "masquer");
    const QVariant lancer = action.isCallable() ? QVariant::fromValue(action) : QVariant();
    QMetaObject::invokeMethod(m_barre, "afficher", Q_ARG(QString, message), Q_ARG(int, ton),
        Q_ARG(QString, libelleAction), Q_ARG(QVariant, lancer));
}

void EcouteErreurs::executer(
    QObject *ecran, const QJSValue &action, const QJSValue &succes, const QJSValue &fin)
{
    if (!action.isCallable()) {
        // throwError records the exception for the JavaScript caller but does not leave this C++
        // function, hence the return.
        m_engine->throwError(
            QJSValue::TypeError, u"EcouteErreurs.executer\u202F: l’action n’est pas une fonction"_s);
        return;
    }
    // The factory starts undefined, is evaluated on the first call and then serves the later ones.
    if (m_fabriqueRappel.isUndefined())
        m_fabriqueRappel = m_engine->evaluate(
            u"(function (o) { return function (erreur, valeur) { o.repondre(erreur, valeur) } })"_s);
    auto *reponse = new ReponseAction(this, ecran, succes, fin);
    // The object has no parent: the garbage collector deletes it once the callback can no longer
    // be reached.
    QJSEngine::setObjectOwnership(reponse, QJSEngine::JavaScriptOwnership);
    const QJSValue rappel = m_fabriqueRappel.call({ m_engine->newQObject(reponse) });
    const QJSValue resultat = action.call({ rappel });
    // An exception inside the action comes back as an error value, and is thrown again so that the
    // caller sees it.
    if (resultat.isError())
        m_engine->throwError(resultat);
}

void EcouteErreurs::repondre(QObject *ecran, const QJSValue &succes, const QJSValue &fin,
    const QJSValue &erreur, const QJSValue &valeur) const
{
    const bool reussi = erreur.isNull() || erreur.isUndefined();
    const bool apiError = !reussi && erreur.property(u"apiError"_s).toBool();
    if (!reussi && !apiError && !erreur.property(u"signalee"_s).toBool()) {
        // The failure need not be an object: a bare text "boom" is reported as "boom", an object
        // by its message.
        const QJSValue texte = erreur.isObject() ? erreur.property(u"message"_s) : erreur;
        velaro::signalerErreurNonCapturee(texte.toString());
    }
    // This test comes after the report above, so an unexpected failure is reported even when the
    // screen has gone.
    if (!estAffiche(ecran))
        return;
    if (reussi && succes.isString() && !succes.toString().isEmpty())
        afficherMessage(ecran, succes.toString(), TonNs::Succes);
    else if (apiError)
        afficherMessage(ecran, erreur.property(u"message"_s).toString(), TonNs::Danger);
    if (!fin.isCallable())
        return;
    QJSValue issue = m_engine->newObject();
    issue.setProperty(u"ok"_s, reussi);
    if (reussi)
        issue.setProperty(u"valeur"_s, valeur);
    // An exception in fin is reported here rather than passed back to the operation that gave the
    // answer.
    const QJSValue resultat = fin.call({ issue });
    if (resultat.isError())
        velaro::signalerErreurNonCapturee(resultat.toString());
}

ReponseAction::ReponseAction(const EcouteErreurs *ecoute, QObject *ecran, QJSValue succes, QJSValue fin)
    : m_ecoute(ecoute)
    , m_ecran(ecran)
    , m_succes(std::move(succes))
    , m_fin(std::move(fin))
{ }

void ReponseAction::repondre(const QJSValue &erreur, const QJSValue &valeur)
{
    // One answer per action: a second call is a fault of the operation, ignored.
    if (m_repondu || !m_ecoute)
        return;
    // Set before the call, so that a second answer given from inside fin is ignored too.
    m_repondu = true;
    m_ecoute->repondre(m_ecran, m_succes, m_fin, erreur, valeur);
}
