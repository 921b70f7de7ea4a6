#pragma once

#include "core/network/secure_store.h"

// The two long-lived credentials in the secure storage: the refresh token and a copy of the signed-in
// user. The access token is never stored.
class TokenStorage {
public:
    static inline const QString refreshTokenKey = QStringLiteral("velaro_refresh_token");
    static inline const QString cachedUserKey = QStringLiteral("velaro_cached_user");

    explicit TokenStorage(SecureStore &store);

    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<void> saveRefreshToken(QString token);
    QCoro::Task<std::optional<QString>> readCachedUserJson();
    QCoro::Task<void> saveCachedUserJson(QString json);
    // Deletes the refresh token, then the cached user.
    QCoro::Task<void> clear();

private:
    SecureStore &m_store;
};
