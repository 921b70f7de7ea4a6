#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>

#include <QCoro/QCoroTask>

namespace velaro {

// Starts a task for QML and calls `rappel` once when it ends: rappel(null, value) after a success;
// rappel(error) after a failure, error being { code, message, statusCode, apiError }. An ApiError
// gives its own fields; any other failure gives apiError false and is reported as uncaught. Nothing
// is called once `contexte` is gone.
void lancerPourQml(QObject *contexte, QCoro::Task<QVariant> tache, QJSValue rappel);

} // namespace velaro
