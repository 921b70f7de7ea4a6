#include "features/auth/application/auth_controller.h"

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/token_storage.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"
#include "features/auth/data/auth_repository.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A failure of the authentication client becomes an ApiError; anything else goes through unchanged.
[[noreturn]] void relancerConverti(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const HttpFailure &failure) {
        // Only the sign-in requests have a receive time-out: a server that accepted the connection
        // and never answered could not be reached, as far as the person waiting is concerned.
        if (failure.kind() == HttpFailure::Kind::ReceiveTimeout)
            throw ApiError::connexionImpossible();
        throw ApiError::fromHttpFailure(failure);
    }
}

template<typename T> QCoro::Task<T> converti(QCoro::Task<T> tache)
{
    std::exception_ptr erreur;
    try {
        co_return co_await std::move(tache);
    } catch (...) {
        erreur = std::current_exception();
    }
    relancerConverti(erreur);
}

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
void appeler(const QJSValue &rappel, const QJSValue &argument)
{
    rappel.call(QJSValueList { argument });
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

AuthController::AuthController(AuthRepository &repository, TokenStorage &tokens, OuvrirBaseLocale ouvrirBase,
    EstEnLigne estEnLigne, QObject *parent, bool restaurer)
    : QObject(parent)
    , m_repository(repository)
    , m_tokens(tokens)
    , m_ouvrirBase(std::move(ouvrirBase))
    , m_estEnLigne(std::move(estEnLigne))
{
    if (restaurer)
        velaro::lancerSansAttendre(_restoreSession());
}

AuthController::~AuthController() = default;

void AuthController::_nouvelleGeneration()
{
    ++m_generation;
    // Callers from now on start a refresh of their own: the one in flight belongs to the
    // previous session and its answer will be dropped.
    m_refreshEnVol.reset();
}

void AuthController::_publier(AuthState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

QVariantList AuthController::etablissementsHubList() const
{
    QVariantList list;
    for (const EtablissementHub &hub : m_state.etablissementsHub())
        list.append(QVariant::fromValue(hub));
    return list;
}

// ---- hooks on the shared client ----

void AuthController::installerHooks(ApiClient &client)
{
    QPointer<AuthController> self(this);
    client.setRequestHook([self](ApiRequest &request) {
        if (!self)
            return;
        const std::optional<QString> &token = self->m_state.accessToken();
        if (token && !request.path.contains(u"/auth/login"_s))
            request.setHeader("Authorization", bearer(*token));
    });
    QPointer<ApiClient> clientPtr(&client);
    client.setFailureHook(
        [self, clientPtr](const HttpFailure &failure) -> QCoro::Task<std::optional<ApiResponse>> {
            if (!self)
                return [](HttpFailure) -> QCoro::Task<std::optional<ApiResponse>> { co_return std::nullopt; }(
                                           failure);
            return self->_surEchec(failure, clientPtr);
        });
}

QCoro::Task<std::optional<ApiResponse>> AuthController::_surEchec(
    HttpFailure failure, QPointer<ApiClient> client)
{
    if (failure.statusCode() != 401 || failure.request().path.contains(u"/auth/"_s))
        co_return std::nullopt;

    QPointer<AuthController> self(this);
    const quint64 generation = m_generation;
    const std::optional<QByteArray> envoye = failure.request().header("Authorization");
    const std::optional<QString> courant = m_state.accessToken();
    // A request that left with an older token than the one now held (another request refreshed it
    // meanwhile) is only repeated: refresh tokens rotate, so a second refresh would be wasted or,
    // racing the first, sign the user out for nothing.
    bool pret = courant && envoye != bearer(*courant);
    if (!pret)
        pret = co_await tryRefreshToken();
    // Signed in, out or into another establishment meanwhile: this request belonged to the
    // previous session; neither repeat it with the new token nor end the new session.
    if (!self || generation != m_generation)
        co_return std::nullopt;

    if (pret && client && m_state.accessToken()) {
        ApiRequest encore = failure.request();
        encore.repeated = true; // its failure comes back here, never to the hook: no loop
        encore.setHeader("Authorization", bearer(*m_state.accessToken()));
        try {
            co_return co_await client->send(std::move(encore));
        } catch (const HttpFailure &) { }
        if (!self || generation != m_generation)
            co_return std::nullopt;
    }
    co_await _logout();
    co_return std::nullopt; // the caller receives the first 401
}

// ---- restore ----

namespace {

// No answer at all, or the server failing on its side: not a refusal of the session.
bool sansReponseDuServeur(std::optional<int> statut)
{
    return !statut || *statut >= 500;
}

} // namespace

QCoro::Task<void> AuthController::_restoreSession()
{
    QPointer<AuthController> self(this);
    std::optional<QString> stored;
    bool lu = true;
    try {
        stored = co_await m_tokens.readRefreshToken();
    } catch (...) {
        // An unreadable storage is handled like a failed refresh below.
        lu = false;
    }
    if (!self)
        co_return;
    if (lu && !stored) {
        _publier(AuthState::signedOut());
        co_return;
    }

    const quint64 generation = m_generation;
    // The server did not answer (down, unreachable, failing): nothing says the session was refused,
    // so the device works offline on its cached user as without a network, and keeps its credentials.
    bool serveurMuet = false;
    if (lu) {
        try {
            const RefreshResult tokens = co_await m_repository.refresh(*stored);
            // A sign-in finished meanwhile: its refresh token stays.
            if (!self || generation != m_generation)
                co_return;
            co_await m_tokens.saveRefreshToken(tokens.refresh);
            if (!self)
                co_return;
            const User user = co_await m_repository.me(tokens.access);
            if (!self)
                co_return;
            co_await _cacheSession(user);
            if (!self)
                co_return;
            QList<EtablissementHub> hub;
            if (user.role() == UserRole::admin) {
                try {
                    hub = co_await m_repository.mesEtablissements(tokens.access);
                } catch (...) {
                    hub.clear();
                }
            }
            if (!self)
                co_return;
            // A sign-in finished while this was running wins.
            if (generation != m_generation)
                co_return;
            _publier(AuthState(AuthStatus::authenticated, tokens.access, user, hub));
            co_return;
        } catch (const HttpFailure &echec) {
            serveurMuet = sansReponseDuServeur(echec.statusCode());
        } catch (const ApiError &erreur) {
            serveurMuet = sansReponseDuServeur(erreur.statusCode());
        } catch (...) { }
        if (!self)
            co_return;
    }

    if (generation != m_generation)
        co_return;
    bool enLigne = true;
    try {
        enLigne = co_await m_estEnLigne();
    } catch (...) { }
    if (!self)
        co_return;
    if (!enLigne || serveurMuet) {
        std::optional<User> cached = co_await _readCachedUser();
        if (!self)
            co_return;
        if (cached) {
            if (cached->etablissementId()) {
                try {
                    co_await m_ouvrirBase(*cached->etablissementId());
                } catch (...) {
                    // Still signed in: the screens report the missing store, and the
                    // credentials survive for the next start.
                }
            }
            if (!self)
                co_return;
            if (generation == m_generation)
                _publier(AuthState(AuthStatus::authenticated, std::nullopt, *cached));
            co_return;
        }
    }
    if (generation != m_generation)
        co_return;
    try {
        co_await m_tokens.clear();
    } catch (...) {
        // The session ends signed out all the same.
    }
    if (!self)
        co_return;
    _publier(AuthState::signedOut());
}

QCoro::Task<std::optional<User>> AuthController::_readCachedUser()
{
    try {
        const std::optional<QString> json = co_await m_tokens.readCachedUserJson();
        if (!json)
            co_return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            co_return std::nullopt;
        co_return User::fromJson(document.object());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> AuthController::_cacheSession(User user)
{
    QPointer<AuthController> self(this);
    co_await m_tokens.saveCachedUserJson(user.toCachedJson());
    if (!self)
        co_return;
    if (user.etablissementId())
        co_await m_ouvrirBase(*user.etablissementId());
}

// ---- operations ----

QCoro::Task<void> AuthController::login(QString identifiant, QString motDePasse)
{
    QPointer<AuthController> self(this);
    const LoginResult result = co_await converti(m_repository.login(identifiant, motDePasse));
    if (!self)
        co_return;
    // Before the save: a refresh answered from now on must not store its token over this one.
    _nouvelleGeneration();
    const quint64 generation = m_generation;
    co_await converti(m_tokens.saveRefreshToken(result.refresh));
    if (!self)
        co_return;
    const User user
        = result.doitChoisirEtablissement ? result.user.copyWithDoitChoisirEtablissement() : result.user;
    co_await converti(_cacheSession(user));
    if (!self)
        co_return;
    if (generation != m_generation) {
        qCDebug(lcAuth) << "sign-in superseded while its session was being stored";
        co_return;
    }
    _publier(AuthState(AuthStatus::authenticated, result.access, user, result.etablissements));
}

QCoro::Task<void> AuthController::logout()
{
    co_await _logout();
}

QCoro::Task<void> AuthController::_logout()
{
    // Sign-outs asked while one runs (several requests failing together) wait for that one.
    if (m_deconnexionEnVol) {
        auto enVol = m_deconnexionEnVol;
        co_await enVol->attendre();
        co_return;
    }
    auto enVol = std::make_shared<EnVol<bool>>();
    m_deconnexionEnVol = enVol;
    _nouvelleGeneration();
    QPointer<AuthController> self(this);
    std::exception_ptr erreur;
    try {
        // A controller gone meanwhile (the program closing) reaches neither the server nor the
        // storage again: both may be gone with it.
        const std::optional<QString> stored = co_await m_tokens.readRefreshToken();
        if (stored && self)
            co_await m_repository.logout(*stored);
        if (self)
            co_await m_tokens.clear();
    } catch (...) {
        erreur = std::current_exception();
    }
    if (self) {
        _nouvelleGeneration();
        _publier(AuthState::signedOut());
        m_deconnexionEnVol.reset();
    }
    enVol->terminer(true);
    if (erreur)
        std::rethrow_exception(erreur);
}

QCoro::Task<bool> AuthController::tryRefreshToken()
{
    if (m_refreshEnVol) {
        auto enVol = m_refreshEnVol;
        co_return co_await enVol->attendre();
    }
    auto enVol = std::make_shared<EnVol<bool>>();
    m_refreshEnVol = enVol;
    QPointer<AuthController> self(this);
    const bool ok = co_await _refresh();
    if (self && m_refreshEnVol == enVol)
        m_refreshEnVol.reset();
    enVol->terminer(ok);
    co_return ok;
}

QCoro::Task<bool> AuthController::_refresh()
{
    QPointer<AuthController> self(this);
    const quint64 generation = m_generation;
    try {
        const std::optional<QString> stored = co_await m_tokens.readRefreshToken();
        if (!stored || !self)
            co_return false;
        const RefreshResult tokens = co_await m_repository.refresh(*stored);
        // Signed out, in again or into another establishment meanwhile: these tokens belong to a
        // finished session.
        if (!self)
            co_return false;
        if (generation != m_generation) {
            qCDebug(lcAuth) << "refresh answer dropped: the session changed while it was in flight";
            co_return false;
        }
        co_await m_tokens.saveRefreshToken(tokens.refresh);
        if (!self || generation != m_generation)
            co_return false;
        _publier(m_state.copyWith(AuthStatus::authenticated, tokens.access));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> AuthController::selectEtablissement(QString etablissementId)
{
    if (!m_state.accessToken())
        throw ApiError::sessionExpiree();
    QPointer<AuthController> self(this);
    const quint64 avant = m_generation;
    const LoginResult result
        = co_await converti(m_repository.selectEtablissement(*m_state.accessToken(), etablissementId));
    if (!self)
        co_return;
    if (avant != m_generation) {
        qCDebug(lcAuth) << "establishment change dropped: signed out or in meanwhile";
        co_return;
    }
    // Before the save: a refresh answered from now on must not store its token over this one.
    _nouvelleGeneration();
    const quint64 generation = m_generation;
    co_await converti(m_tokens.saveRefreshToken(result.refresh));
    if (!self)
        co_return;
    co_await converti(_cacheSession(result.user));
    if (!self)
        co_return;
    QList<EtablissementHub> hub;
    try {
        hub = co_await m_repository.mesEtablissements(result.access);
    } catch (...) {
        if (self)
            hub = m_state.etablissementsHub().isEmpty() ? result.etablissements : m_state.etablissementsHub();
    }
    if (!self || generation != m_generation)
        co_return;
    _publier(AuthState(AuthStatus::authenticated, result.access, result.user, hub));
}

QCoro::Task<void> AuthController::allerChoisirEtablissement()
{
    if (!m_state.accessToken() || !m_state.user())
        co_return;
    QPointer<AuthController> self(this);
    const quint64 generation = m_generation;
    const QList<EtablissementHub> hub
        = co_await converti(m_repository.mesEtablissements(*m_state.accessToken()));
    // The list was asked for a session that has ended since.
    if (!self || generation != m_generation || !m_state.user())
        co_return;
    _publier(m_state.copyWith(
        std::nullopt, std::nullopt, m_state.user()->copyWithDoitChoisirEtablissement(), hub));
}

QCoro::Task<void> AuthController::changerMotDePasse(QString ancienMotDePasse, QString nouveauMotDePasse)
{
    if (!m_state.accessToken())
        throw ApiError::sessionExpiree();
    QPointer<AuthController> self(this);
    const quint64 generation = m_generation;
    const User user = co_await converti(
        m_repository.changerMotDePasse(*m_state.accessToken(), ancienMotDePasse, nouveauMotDePasse));
    // The user the server returned belongs to a session that has ended since.
    if (!self || generation != m_generation)
        co_return;
    _publier(m_state.copyWith(std::nullopt, std::nullopt, user));
}

QCoro::Task<void> AuthController::rafraichirUtilisateur()
{
    if (!m_state.accessToken() || !m_state.user())
        co_return;
    QPointer<AuthController> self(this);
    const quint64 generation = m_generation;
    std::optional<User> user;
    bool expire = false;
    try {
        user = co_await converti(m_repository.me(*m_state.accessToken()));
    } catch (const ApiError &erreur) {
        if (erreur.statusCode() != 401)
            throw;
        expire = true;
    }
    if (!self || generation != m_generation)
        co_return;
    // The authentication client has no hooks: an expired token is refreshed here, once.
    if (expire) {
        if (!co_await tryRefreshToken() || !self || generation != m_generation || !m_state.accessToken())
            co_return;
        user = co_await converti(m_repository.me(*m_state.accessToken()));
        if (!self || generation != m_generation)
            co_return;
    }
    // A user on the establishment chooser stays there.
    if (m_state.user() && m_state.user()->doitChoisirEtablissement())
        user = user->copyWithDoitChoisirEtablissement();
    co_await converti(m_tokens.saveCachedUserJson(user->toCachedJson()));
    if (!self || generation != m_generation)
        co_return;
    _publier(m_state.copyWith(std::nullopt, std::nullopt, *user));
}

// ---- QML entry points ----

void AuthController::_lancerPourQml(const QString &operation, QCoro::Task<void> tache, const QJSValue &rappel)
{
    QPointer<AuthController> self(this);
    velaro::lancerSansAttendre([](QPointer<AuthController> self, QString operation, QCoro::Task<void> tache,
                                   QJSValue rappel) -> QCoro::Task<void> {
        std::optional<ApiError> echec;
        bool inattendue = false;
        QString texteInattendu;
        try {
            co_await std::move(tache);
        } catch (const ApiError &error) {
            echec = error;
        } catch (const std::exception &error) {
            inattendue = true;
            texteInattendu = QString::fromUtf8(error.what());
        } catch (...) {
            inattendue = true;
            texteInattendu = u"exception inconnue"_s;
        }
        if (inattendue)
            velaro::signalerErreurNonCapturee(texteInattendu);
        if (!self)
            co_return;
        if (echec)
            emit self->operationEchouee(operation, echec->message());
        if (!rappel.isCallable())
            co_return;
        QJSEngine *engine = qjsEngine(self.data());
        if (!echec && !inattendue) {
            appeler(rappel, QJSValue(QJSValue::NullValue));
            co_return;
        }
        if (!engine)
            co_return;
        QJSValue objet = engine->newObject();
        objet.setProperty(u"apiError"_s, !inattendue);
        // Already reported above: EcouteErreurs.executer does not report it a second time.
        objet.setProperty(u"signalee"_s, inattendue);
        objet.setProperty(u"code"_s, echec ? echec->code() : QString());
        objet.setProperty(u"message"_s, echec ? echec->message() : QString());
        objet.setProperty(u"statusCode"_s, echec && echec->statusCode() ? *echec->statusCode() : 0);
        appeler(rappel, objet);
    }(self, operation, std::move(tache), rappel));
}

void AuthController::connecter(const QString &identifiant, const QString &motDePasse, const QJSValue &rappel)
{
    _lancerPourQml(u"connecter"_s, login(identifiant, motDePasse), rappel);
}

void AuthController::deconnecter(const QJSValue &rappel)
{
    _lancerPourQml(u"deconnecter"_s, logout(), rappel);
}

void AuthController::choisirEtablissement(const QString &etablissementId, const QJSValue &rappel)
{
    _lancerPourQml(u"choisirEtablissement"_s, selectEtablissement(etablissementId), rappel);
}

void AuthController::allerChoisir(const QJSValue &rappel)
{
    _lancerPourQml(u"allerChoisir"_s, allerChoisirEtablissement(), rappel);
}

void AuthController::changerMdp(const QString &ancien, const QString &nouveau, const QJSValue &rappel)
{
    _lancerPourQml(u"changerMdp"_s, changerMotDePasse(ancien, nouveau), rappel);
}
