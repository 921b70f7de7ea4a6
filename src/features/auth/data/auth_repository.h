#pragma once

#include "features/auth/domain/auth_results.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>

class ApiClient;

// Time limits of the requests a person waits for on the sign-in screens.
struct DelaisConnexion {
    static constexpr std::chrono::milliseconds connexionParDefaut { 10000 };
    static constexpr std::chrono::milliseconds reponseParDefaut { 20000 };

    // From starting to connect to having sent the request.
    std::chrono::milliseconds connexion = connexionParDefaut;
    // From having sent the request to the end of the answer.
    std::chrono::milliseconds reponse = reponseParDefaut;
};

// The server's authentication endpoints, on clients of their own without hooks, so they never add a
// token by themselves and never trigger a refresh. Failures of the client (HttpFailure) and reading
// errors (JsonReadError) reach the caller unchanged, except for logout, which never fails.
//
// What a person waits for (sign-in, sign-out, establishment list and choice, password change) has a
// connect and a receive time-out, so that a server that accepts and never answers gives the form
// back. refresh and me have none: they run at start-up and on a 401, where a failure ends the
// session, and a slow answer must not sign the user out.
// Methods are virtual so that tests of the session can replace the server.
class AuthRepository {
public:
    explicit AuthRepository(const QUrl &baseUrl, DelaisConnexion delais = {});
    virtual ~AuthRepository();

    virtual QCoro::Task<LoginResult> login(QString identifiant, QString motDePasse);
    virtual QCoro::Task<RefreshResult> refresh(QString refreshToken);
    virtual QCoro::Task<User> me(QString accessToken);
    virtual QCoro::Task<void> logout(QString refreshToken);
    virtual QCoro::Task<QList<EtablissementHub>> mesEtablissements(QString accessToken);
    virtual QCoro::Task<LoginResult> selectEtablissement(QString accessToken, QString etablissementId);
    virtual QCoro::Task<User> changerMotDePasse(
        QString accessToken, QString ancienMotDePasse, QString nouveauMotDePasse);

    // Without time-outs (refresh, me).
    ApiClient &client() const { return *m_client; }
    // With the time-outs of DelaisConnexion.
    ApiClient &clientConnexion() const { return *m_clientConnexion; }

private:
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<ApiClient> m_clientConnexion;
};
