#pragma once

#include "features/auth/domain/auth_results.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <memory>

class ApiClient;

// The server's authentication endpoints. Keeps a client of its own: no hooks and no time-outs, so it
// never adds a token by itself and never triggers a refresh. Failures of the client (HttpFailure) and
// reading errors (JsonReadError) reach the caller unchanged, except for logout, which never fails.
// Methods are virtual so that tests of the session can replace the server.
class AuthRepository {
public:
    explicit AuthRepository(const QUrl &baseUrl);
    virtual ~AuthRepository();

    virtual QCoro::Task<LoginResult> login(QString identifiant, QString motDePasse);
    virtual QCoro::Task<RefreshResult> refresh(QString refreshToken);
    virtual QCoro::Task<User> me(QString accessToken);
    virtual QCoro::Task<void> logout(QString refreshToken);
    virtual QCoro::Task<QList<EtablissementHub>> mesEtablissements(QString accessToken);
    virtual QCoro::Task<LoginResult> selectEtablissement(QString accessToken, QString etablissementId);
    virtual QCoro::Task<User> changerMotDePasse(
        QString accessToken, QString ancienMotDePasse, QString nouveauMotDePasse);

    ApiClient &client() const { return *m_client; }

private:
    std::unique_ptr<ApiClient> m_client;
};
