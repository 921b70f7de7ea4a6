/*
 * Maps two fixed keys onto an injected SecureStore, which is held by reference and so must outlive
 * this object.
 */
#include "core/network/token_storage.h"

TokenStorage::TokenStorage(SecureStore &store)
    : m_store(store)
{ }

QCoro::Task<std::optional<QString>> TokenStorage::readRefreshToken()
{
    return m_store.read(refreshTokenKey);
}

QCoro::Task<void> TokenStorage::saveRefreshToken(QString token)
{
    return m_store.write(refreshTokenKey, std::move(token));
}

QCoro::Task<std::optional<QString>> TokenStorage::readCachedUserJson()
{
    return m_store.read(cachedUserKey);
}

QCoro::Task<void> TokenStorage::saveCachedUserJson(QString json)
{
    return m_store.write(cachedUserKey, std::move(json));
}

QCoro::Task<void> TokenStorage::clear()
{
    // The removals run one after the other: an exception from the first leaves the cached user in
    // place.
    co_await m_store.remove(refreshTokenKey);
    co_await m_store.remove(cachedUserKey);
}
