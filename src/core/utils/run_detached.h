#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

namespace velaro {

// Prints one "[VELARO] …" line to the debug console (standard error), as a warning of the
// velaro.journal category.
void journal(const QString &ligne);

// "[VELARO] Erreur non capturée : <error>", a line break, then what is known of the stack.
void signalerErreurNonCapturee(const QString &erreur);
void signalerErreurNonCapturee(std::exception_ptr erreur);

// Starts a task that nobody awaits. An exception escaping it is reported as an uncaught
// error and the program carries on.
template<typename T> void lancerSansAttendre(QCoro::Task<T> tache)
{
    // No captures: the task lives in the coroutine frame, not in the lambda object.
    [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            signalerErreurNonCapturee(std::current_exception());
        }
    }(std::move(tache));
}

} // namespace velaro
