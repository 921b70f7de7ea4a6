#pragma once

#include "features/auth/domain/etablissement.h"
#include "features/auth/domain/user.h"

#include <QList>
#include <QString>

#include <optional>

enum class AuthStatus {
    unknown, // start-up, restore in progress
    authenticated,
    unauthenticated,
};

// "unknown", "authenticated", "unauthenticated": the form QML compares with.
QString authStatusText(AuthStatus status);

// The session, published as a whole by AuthController. The access token lives only here.
class AuthState {
public:
    AuthState() = default;
    AuthState(AuthStatus status, std::optional<QString> accessToken, std::optional<User> user,
        QList<EtablissementHub> etablissementsHub = {});

    // Status unknown, nothing else.
    static AuthState initial();
    // Status unauthenticated, nothing else.
    static AuthState signedOut();

    AuthStatus status() const { return m_status; }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<User> &user() const { return m_user; }
    const QList<EtablissementHub> &etablissementsHub() const { return m_etablissementsHub; }

    // Each given argument replaces its field; nothing given (or std::nullopt) keeps the current value.
    AuthState copyWith(std::optional<AuthStatus> status = std::nullopt,
        std::optional<QString> accessToken = std::nullopt, std::optional<User> user = std::nullopt,
        std::optional<QList<EtablissementHub>> etablissementsHub = std::nullopt) const;

    // Only administrators choose an establishment: an admin flagged to choose, or without one.
    bool doitChoisirEtablissement() const;

    bool operator==(const AuthState &) const = default;

private:
    AuthStatus m_status = AuthStatus::unknown;
    std::optional<QString> m_accessToken;
    std::optional<User> m_user;
    QList<EtablissementHub> m_etablissementsHub;
};
