/*
 * Signs demo users in against a real server in two ways: through the full client, whose session
 * and first synchronisation are awaited, or on a bare API client that simply gets the access
 * token.
 */
#include "support/client_e2e.h"

#include "support/await_task.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

ClientE2e::ClientE2e(const QUrl &base)
    : authRepository(base)
    , api(base)
    , session(
          authRepository, tokens, [this](QString id) -> QCoro::Task<void> { co_await offline.open(id); },
          [this]() -> QCoro::Task<bool> { co_return co_await offline.isOnline(); })
{
    session.installerHooks(api);
}

bool ClientE2e::connecterDemo(const QString &email)
{
    // The controller first settles its start-up (no stored session), then accepts a sign-in.
    if (!QTest::qWaitFor([this] { return session.statusText() == u"unauthenticated"_s; }, 30000))
        return false;
    TestTask::await(session.login(email, u"velaro-demo"_s), 30000);
    // The end of the login call is not enough: tests need the local store open and a first
    // synchronisation recorded.
    return QTest::qWaitFor([this] { return sync.hasLastSyncAt() && offline.db() != nullptr; }, 30000);
}

QCoro::Task<void> connecterDemo(ApiClient &api, QString email)
{
    const QJsonObject identifiants { { u"identifiant"_s, email }, { u"mot_de_passe"_s, u"velaro-demo"_s } };
    const ApiResponse reponse = co_await api.post(u"/auth/login"_s, identifiants);
    const QByteArray jeton = "Bearer "_ba + reponse.body.object().value("access"_L1).toString().toUtf8();
    // The header is copied into the hook, so it outlives this coroutine and goes on each later
    // request of this client.
    api.setRequestHook([jeton](ApiRequest &request) { request.setHeader("Authorization", jeton); });
}
