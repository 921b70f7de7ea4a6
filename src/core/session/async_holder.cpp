/*
 * Loads a value while someone watches it and drops it when the last watcher leaves. Every start
 * and every reset raises m_generation, and run keeps its result only if its own number is still
 * the current one, so a slow load cannot overwrite a newer one.
 */
#include "async_holder.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"

#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

AsyncHolder::AsyncHolder(QObject *parent)
    : QObject(parent)
{ }

void AsyncHolder::watch()
{
    ++m_watchers;
    if (m_watchers == 1 && !hasData() && !m_loading)
        run(++m_generation);
}

void AsyncHolder::unwatch()
{
    if (m_watchers == 0)
        return;
    if (--m_watchers == 0)
        reset();
}

void AsyncHolder::invalidate()
{
    // With nobody watching, nothing is loaded; the next watch finds no data and starts a run.
    if (m_watchers == 0) {
        reset();
        return;
    }
    run(++m_generation);
}

void AsyncHolder::reset()
{
    ++m_generation;
    const bool hadState = m_loading || hasData() || hasError();
    m_loading = false;
    m_data = {};
    m_error.clear();
    m_errorCode.clear();
    if (hadState)
        emit changed();
}

QCoro::Task<> AsyncHolder::run(quint64 generation)
{
    QPointer<AsyncHolder> self(this);
    m_loading = true;
    emit changed();

    QVariant value;
    std::optional<ApiError> error;
    try {
        value = co_await load();
    } catch (const ApiError &e) {
        error = e;
    } catch (...) {
        // Only ApiError texts reach the screen; anything else is a fault, reported as such.
        velaro::signalerErreurNonCapturee(std::current_exception());
        error = ApiError::erreurInattendue();
    }

    // The holder may be gone, dropped or restarted while the load was waiting.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (!error) {
        m_data = value;
        m_error.clear();
        m_errorCode.clear();
    } else {
        // m_data is left alone, so a failed reload keeps the last good value beside the error.
        m_error = error->message();
        m_errorCode = error->code();
    }
    emit changed();
}
