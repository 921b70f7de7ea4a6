#pragma once

#include "core/offline/offline_facade.h"

#include <QCoro/QCoroTask>

#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

// What the repositories share around their calls: screens see ApiErrors only, and an offline-first
// operation runs online when it can and locally when it must.
namespace OfflineFirst {

// Where a failure happened: it decides what the failure means to the user.
enum class Source { Serveur, Local };

// Rethrows a failure as the ApiError that screens show. An
// ApiError stays as it is; an HttpFailure becomes its ApiError; an answer of the server that cannot be
// read becomes the unexpected-error ApiError; a failure of the local store, or a stored record that
// cannot be read, becomes the local-error ApiError. The details go to the log. Any other exception is
// a fault and goes on unchanged, to be reported as uncaught by whoever started the task.
// (Coroutines call it after their catch block, not inside it: GCC 12 mishandles a throw from a
// handler that a coroutine's catch block calls.)
[[noreturn]] void relancerEnApiError(std::exception_ptr echec, Source source);

// True for an HttpFailure for want of a network (connection error, connection time-out, send or
// receive time-out): the caller may then serve the request locally.
bool estEchecDeConnexion(std::exception_ptr echec);

namespace detail {
template<typename T> struct ValeurTache {
    using type = T;
    static constexpr bool tache = false;
};
template<typename T> struct ValeurTache<QCoro::Task<T>> {
    using type = T;
    static constexpr bool tache = true;
};
} // namespace detail

// What calling f gives, or what the task it returns gives.
template<typename F> using Resultat = typename detail::ValeurTache<std::invoke_result_t<F &>>::type;

// An online-only call: its failures as ApiErrors.
template<typename T> QCoro::Task<T> serveur(QCoro::Task<T> appel)
{
    std::exception_ptr echec;
    try {
        co_return co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    relancerEnApiError(echec, Source::Serveur);
}

// The same for a callable that returns the call's task.
template<std::invocable F> QCoro::Task<Resultat<F>> serveur(F appel)
{
    std::exception_ptr echec;
    try {
        co_return co_await appel();
    } catch (...) {
        echec = std::current_exception();
    }
    relancerEnApiError(echec, Source::Serveur);
}

// A local-only step (a plain call or one returning a task): its failures as ApiErrors.
template<std::invocable F> QCoro::Task<Resultat<F>> local(F etape)
{
    std::exception_ptr echec;
    try {
        if constexpr (detail::ValeurTache<std::invoke_result_t<F &>>::tache)
            co_return co_await etape();
        else
            co_return etape();
    } catch (...) {
        echec = std::current_exception();
    }
    relancerEnApiError(echec, Source::Local);
}

// An offline-first operation: enLigne() when the device is online; local() when it is offline or when
// enLigne() failed for want of a network. Any other failure of enLigne() is its ApiError: an answer of
// the server is never replaced by local data. Both callables are called at most once, each while this
// task runs (references they capture must outlive the co_await on it).
template<std::invocable EnLigne, std::invocable Local>
requires std::same_as<Resultat<EnLigne>, Resultat<Local>> QCoro::Task<Resultat<EnLigne>> enLigneSinonLocal(
    OfflineFacade &offline, EnLigne enLigne, Local local)
{
    if (co_await offline.isOnline()) {
        std::exception_ptr echec;
        try {
            co_return co_await enLigne();
        } catch (...) {
            echec = std::current_exception();
        }
        if (!estEchecDeConnexion(echec))
            relancerEnApiError(echec, Source::Serveur);
    }
    co_return co_await OfflineFirst::local(std::move(local));
}

} // namespace OfflineFirst
