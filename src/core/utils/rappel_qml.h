#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>

#include <QCoro/QCoroTask>

namespace velaro {

// Starts a task for QML and calls `rappel` once when it ends: rappel(null, value) after a success;
// rappel(error) after a failure, error being { code, message, statusCode, details, apiError, signalee }. An
// ApiError gives its own fields; any other failure is reported as uncaught here and gives apiError
// false and signalee true. Nothing
// is called once `contexte` is gone.
void lancerPourQml(QObject *contexte, QCoro::Task<QVariant> tache, QJSValue rappel);

} // namespace velaro
