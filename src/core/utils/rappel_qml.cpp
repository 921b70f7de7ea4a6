/*
 * Runs a C++ coroutine on behalf of QML and turns its outcome into one JavaScript call. The result
 * or error is first stored, then, if the context still exists, converted with that context's
 * engine and passed to the callback.
 */
#include "core/utils/rappel_qml.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"

#include <QJSEngine>
#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

namespace velaro {

namespace {

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
void appeler(const QJSValue &rappel, const QJSValueList &arguments)
{
    rappel.call(arguments);
}

// The parameters are taken by value because they live in the coroutine's frame: references could
// dangle once the caller has returned.
QCoro::Task<> executer(QPointer<QObject> contexte, QCoro::Task<QVariant> tache, QJSValue rappel)
{
    // At most one of these is set. Both empty after the try means a failure other than ApiError,
    // already reported there.
    std::optional<QVariant> valeur;
    std::optional<ApiError> echec;
    try {
        valeur = co_await std::move(tache);
    } catch (const ApiError &erreur) {
        echec = erreur;
    } catch (...) {
        signalerErreurNonCapturee(std::current_exception());
    }
    // Checked after the wait, because the context can be destroyed while the task is suspended;
    // the QPointer is then null.
    if (!contexte || !rappel.isCallable())
        co_return;
    QJSEngine *engine = qjsEngine(contexte.data());
    if (!engine)
        co_return;
    // Tests that the task ended normally, so even an empty QVariant counts as a success.
    if (valeur) {
        appeler(rappel, { QJSValue(QJSValue::NullValue), engine->toScriptValue(*valeur) });
        co_return;
    }
    QJSValue objet = engine->newObject();
    objet.setProperty(u"apiError"_s, echec.has_value());
    objet.setProperty(u"code"_s, echec ? echec->code() : QString());
    objet.setProperty(u"message"_s, echec ? echec->message() : QString());
    // 0 stands for no HTTP status, both for an ApiError without one and for another failure.
    objet.setProperty(u"statusCode"_s, echec ? echec->statusCode().value_or(0) : 0);
    objet.setProperty(u"details"_s, engine->toScriptValue(echec ? echec->detailsMap() : QVariantMap()));
    // Another failure was reported as uncaught above: the screen's listener need not report it again.
    objet.setProperty(u"signalee"_s, !echec.has_value());
    appeler(rappel, { objet });
}

} // namespace

void lancerPourQml(QObject *contexte, QCoro::Task<QVariant> tache, QJSValue rappel)
{
    lancerSansAttendre(executer(QPointer<QObject>(contexte), std::move(tache), std::move(rappel)));
}

} // namespace velaro
