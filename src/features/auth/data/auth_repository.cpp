/*
 * Sends the authentication requests and turns the JSON answers into domain types. Each call builds
 * its body with textBody(), adds the caller's access token through bearer() when the endpoint
 * needs one, awaits one of the two clients, then parses the answer. No token is stored here:
 * callers pass them in and keep the ones returned.
 */
#include "features/auth/data/auth_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

namespace {

// The token travels in the options of a single request, so nothing about the session stays in the
// shared clients.
RequestOptions bearer(const QString &accessToken)
{
    RequestOptions options;
    options.headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8() });
    return options;
}

// Bodies are built outside the coroutines: GCC 12 rejects initializer lists inside them.
QJsonObject textBody(const QString &key, const QString &value)
{
    QJsonObject body;
    body.insert(key, value);
    return body;
}

QJsonObject textBody(const QString &key1, const QString &value1, const QString &key2, const QString &value2)
{
    QJsonObject body = textBody(key1, value1);
    body.insert(key2, value2);
    return body;
}

QJsonObject answerObject(const ApiResponse &response, const QString &what)
{
    return JsonReader::asObject(response.body.json(), what);
}

} // namespace

// Both clients target the same server; nullopt leaves the first without a connect time-out, and
// only the second is given a receive time-out.
AuthRepository::AuthRepository(const QUrl &baseUrl, DelaisConnexion delais)
    : m_client(std::make_unique<ApiClient>(baseUrl, std::nullopt))
    , m_clientConnexion(std::make_unique<ApiClient>(baseUrl, delais.connexion))
{
    m_clientConnexion->setReceiveTimeout(delais.reponse);
}

// Defined here because the header only forward-declares ApiClient, and unique_ptr needs the
// complete type to delete it.
AuthRepository::~AuthRepository() = default;

// The texts are taken by value, as in the other coroutines: the coroutine frame then owns them,
// where a reference could dangle once the call is suspended.
QCoro::Task<LoginResult> AuthRepository::login(QString identifiant, QString motDePasse)
{
    const ApiResponse response = co_await m_clientConnexion->post(
        u"/auth/login"_s, textBody(u"identifiant"_s, identifiant, u"mot_de_passe"_s, motDePasse));
    co_return LoginResult::fromJson(answerObject(response, u"Réponse de connexion"_s));
}

// The answer holds a new refresh token as well as an access token, and both are required.
QCoro::Task<RefreshResult> AuthRepository::refresh(QString refreshToken)
{
    const ApiResponse response
        = co_await m_client->post(u"/auth/refresh"_s, textBody(u"refresh"_s, refreshToken));
    co_return RefreshResult::fromJson(answerObject(response, u"Réponse de rafraîchissement"_s));
}

QCoro::Task<User> AuthRepository::me(QString accessToken)
{
    const ApiResponse response = co_await m_client->get(u"/auth/me"_s, {}, bearer(accessToken));
    co_return User::fromJson(answerObject(response, u"Utilisateur"_s));
}

QCoro::Task<void> AuthRepository::logout(QString refreshToken)
{
    // Signing out locally must not depend on the server: every failure is dropped.
    try {
        // The await stays inside the try block because a failure of the request is rethrown there.
        // The answer itself is not read.
        co_await m_clientConnexion->post(u"/auth/logout"_s, textBody(u"refresh"_s, refreshToken));
    } catch (...) { }
}

QCoro::Task<QList<EtablissementHub>> AuthRepository::mesEtablissements(QString accessToken)
{
    const ApiResponse response
        = co_await m_clientConnexion->get(u"/auth/mes-etablissements"_s, {}, bearer(accessToken));
    const QJsonArray array = JsonReader::asArray(response.body.json(), u"Établissements"_s);
    // The answer is a bare array, unlike the other endpoints, and each entry goes through
    // EtablissementHub::fromJson.
    co_return JsonReader::readList(array, &EtablissementHub::fromJson, u"Établissement"_s);
}

QCoro::Task<LoginResult> AuthRepository::selectEtablissement(QString accessToken, QString etablissementId)
{
    // The empty argument only fills the place before the options that carry the token.
    const ApiResponse response = co_await m_clientConnexion->post(u"/auth/select-etablissement"_s,
        textBody(u"etablissement_id"_s, etablissementId), {}, bearer(accessToken));
    co_return LoginResult::fromJson(answerObject(response, u"Réponse de sélection"_s));
}

// The answer is a User without tokens, so unlike login() and selectEtablissement() this call gives
// the caller no new pair to store.
QCoro::Task<User> AuthRepository::changerMotDePasse(
    QString accessToken, QString ancienMotDePasse, QString nouveauMotDePasse)
{
    const ApiResponse response = co_await m_clientConnexion->post(u"/auth/changer-mot-de-passe"_s,
        textBody(u"ancien_mot_de_passe"_s, ancienMotDePasse, u"nouveau_mot_de_passe"_s, nouveauMotDePasse),
        {}, bearer(accessToken));
    co_return User::fromJson(answerObject(response, u"Utilisateur"_s));
}
