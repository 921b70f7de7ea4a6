#include "async_holder.h"

#include "core/network/api_error.h"

#include <QPointer>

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
    QString error;
    QString code;
    try {
        value = co_await load();
    } catch (const ApiError &e) {
        error = e.message();
        code = e.code();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        code = ApiError::erreurInconnueCode;
    }

    // The holder may be gone, dropped or restarted while the load was waiting.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (error.isEmpty()) {
        m_data = value;
        m_error.clear();
        m_errorCode.clear();
    } else {
        m_error = error;
        m_errorCode = code;
    }
    emit changed();
}
