/*
 * Builds and tears down the store, scripted server and API client around each test, and supplies a
 * mutation callback that counts its starts and ends separately. Each opening must be paired with a
 * closing before the next one.
 */
#include "support/repository_fixture.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

bool RepositoryFixture::ouvrirFixture()
{
    if (!m_dir.isValid())
        return false;
    // A new subfolder per run, "1" then "2", keeps one test's data out of the next.
    m_paths = std::make_unique<FixedAppPaths>(m_dir.path() + u"/"_s + QString::number(++m_run));
    m_connectivity = std::make_unique<FakeConnectivity>(false);
    m_facade = std::make_unique<OfflineFacade>(*m_connectivity, *m_paths);
    m_db = m_facade->openNow(u"etab-1"_s);
    m_server = std::make_unique<ScriptedHttpServer>();
    m_api = std::make_unique<ApiClient>(m_server->baseUrl());
    m_mutationsCommencees = m_mutationsFinies = 0;
    return true;
}

void RepositoryFixture::fermerFixture()
{
    m_api.reset();
    m_server.reset();
    m_db.reset();
    m_facade.reset();
}

std::function<QCoro::Task<>()> RepositoryFixture::compteurMutations()
{
    // The returned function holds the fixture's pointer and must outlive the tasks it starts.
    return [this]() -> QCoro::Task<> {
        ++m_mutationsCommencees;
        // Ends on a later turn of the event loop: a caller that does not await it returns first.
        co_await QCoro::sleepFor(0ms);
        ++m_mutationsFinies;
    };
}

QStringList requetes(const ScriptedHttpServer &server)
{
    QStringList r;
    // "GET" on "/api/v1/eleves" becomes "GET /eleves".
    for (const auto &req : server.requests())
        r << QString::fromLatin1(req.method) + u' ' + req.path.mid(QStringLiteral("/api/v1").size());
    return r;
}
