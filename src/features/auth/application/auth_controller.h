#pragma once

#include "core/network/http_failure.h"
#include "core/utils/en_vol.h"
#include "features/auth/application/auth_state.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ApiClient;
class AuthRepository;
class TokenStorage;

// Owns the session: restores it at start-up (with or without network), signs in and out, attaches
// the access token to the shared client's requests and refreshes it on a 401, switches the
// establishment and changes the password. Publishes one immutable AuthState.
//
// Operations are QCoro tasks that raise ApiError on a failure of the authentication client; the
// Q_INVOKABLE entry points start them for QML and report the outcome through a callback and the
// operationEchouee signal.
class AuthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString status READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool authenticated READ isAuthenticated NOTIFY stateChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY stateChanged)
    Q_PROPERTY(User user READ userOrEmpty NOTIFY stateChanged)
    Q_PROPERTY(QVariantList etablissementsHub READ etablissementsHubList NOTIFY stateChanged)
    Q_PROPERTY(bool doitChoisirEtablissement READ doitChoisirEtablissement NOTIFY stateChanged)
    Q_PROPERTY(bool hasAccessToken READ hasAccessToken NOTIFY stateChanged)

public:
    // Opens an establishment's local database (and waits for it).
    using OuvrirBaseLocale = std::function<QCoro::Task<void>(QString etablissementId)>;
    // Whether the device reports a network connection.
    using EstEnLigne = std::function<QCoro::Task<bool>()>;

    // Starts restoring the session at once, without waiting (restaurer = false leaves the state
    // initial, for tests that drive the restore themselves).
    AuthController(AuthRepository &repository, TokenStorage &tokens, OuvrirBaseLocale ouvrirBase,
        EstEnLigne estEnLigne, QObject *parent = nullptr, bool restaurer = true);
    ~AuthController() override;

    const AuthState &state() const { return m_state; }

    // Sets the shared client's request hook (bearer token) and failure hook (refresh and repeat).
    void installerHooks(ApiClient &client);

    QCoro::Task<void> login(QString identifiant, QString motDePasse);
    QCoro::Task<void> logout();
    // Concurrent callers share one refresh in flight and get its answer.
    QCoro::Task<bool> tryRefreshToken();
    QCoro::Task<void> selectEtablissement(QString etablissementId);
    QCoro::Task<void> allerChoisirEtablissement();
    QCoro::Task<void> changerMotDePasse(QString ancienMotDePasse, QString nouveauMotDePasse);
    // Reads the current user again ("/auth/me") and publishes it, its establishment context
    // included, and updates the cached copy: after the establishment's details changed, the session
    // takes them without a new sign-in. Nothing without an access token; raises ApiError.
    QCoro::Task<void> rafraichirUtilisateur();

    // Started by the constructor; public so that a test can restore again once it has filled the
    // storage (as the next start of the program would).
    QCoro::Task<void> _restoreSession();

    // QML entry points. The callback, when given, is called once with null on success or with an
    // error object { code, message, statusCode, apiError }; apiError is false for an unexpected
    // error, which is also reported on the console like any uncaught error.
    Q_INVOKABLE void connecter(
        const QString &identifiant, const QString &motDePasse, const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void deconnecter(const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void choisirEtablissement(
        const QString &etablissementId, const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void allerChoisir(const QJSValue &rappel = QJSValue());
    Q_INVOKABLE void changerMdp(
        const QString &ancien, const QString &nouveau, const QJSValue &rappel = QJSValue());

    QString statusText() const { return authStatusText(m_state.status()); }
    bool isAuthenticated() const { return m_state.status() == AuthStatus::authenticated; }
    bool hasUser() const { return m_state.user().has_value(); }
    User userOrEmpty() const { return m_state.user().value_or(User()); }
    QVariantList etablissementsHubList() const;
    bool doitChoisirEtablissement() const { return m_state.doitChoisirEtablissement(); }
    bool hasAccessToken() const { return m_state.accessToken().has_value(); }

signals:
    // Every published state, even one equal to the previous.
    void stateChanged();
    // A QML-started operation ("connecter", "deconnecter", …) failed with this message.
    void operationEchouee(const QString &operation, const QString &message);

private:
    void _publier(AuthState state);
    // A sign-in, a sign-out or a change of establishment: what was started before it is dropped.
    void _nouvelleGeneration();
    QCoro::Task<void> _cacheSession(User user);
    QCoro::Task<std::optional<User>> _readCachedUser();
    QCoro::Task<bool> _refresh();
    QCoro::Task<void> _logout();
    QCoro::Task<std::optional<ApiResponse>> _surEchec(HttpFailure failure, QPointer<ApiClient> client);
    void _lancerPourQml(const QString &operation, QCoro::Task<void> tache, const QJSValue &rappel);

    AuthRepository &m_repository;
    TokenStorage &m_tokens;
    OuvrirBaseLocale m_ouvrirBase;
    EstEnLigne m_estEnLigne;
    AuthState m_state = AuthState::initial();
    // Callers that wait for the refresh, or the sign-out, already in flight.
    std::shared_ptr<EnVol<bool>> m_refreshEnVol;
    std::shared_ptr<EnVol<bool>> m_deconnexionEnVol;
    // Moves at every sign-in, sign-out and change of establishment, so that a refresh (or any
    // operation) that started before one of them does not bring back what it replaced.
    quint64 m_generation = 0;
};
