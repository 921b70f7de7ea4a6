/*
 * Keeps values in a hash table whose operations pass through the event loop before touching it. A
 * wait can outlive the store, so _yield() checks for that before a member is read.
 */
#include "core/network/secure_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;

SecureStoreError::SecureStoreError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

SecureStore::~SecureStore() = default;

QCoro::Task<void> MemorySecureStore::_yield()
{
    // Held in the coroutine frame before suspending, because the store may be gone afterwards;
    // m_failure is read only once the check has passed.
    const std::weak_ptr<int> vivant = m_vivant;
    co_await QCoro::sleepFor(std::chrono::milliseconds { 0 });
    if (vivant.expired())
        throw SecureStoreError(u"Stockage sécurisé fermé."_s);
    if (m_failure)
        throw SecureStoreError(*m_failure);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    co_await _yield();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    co_await _yield();
    m_values.insert(key, value);
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    co_await _yield();
    m_values.remove(key);
}
