#pragma once

#include "core/session/session_source.h"

class AuthController;

// The session controller seen through the core's SessionSource.
class AuthSessionSource : public SessionSource {
    Q_OBJECT

public:
    explicit AuthSessionSource(AuthController &auth, QObject *parent = nullptr);

    std::optional<QString> etablissementCourant() const override;

private:
    AuthController &m_auth;
};
