#pragma once

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/scripted_http_server.h"

#include <QStringList>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

// What the repository tests share: before each test a fresh local store for "etab-1" with the
// network reported down, a scripted server and a client for it, and an onMutation that counts the
// runs it starts and finishes (each takes a few milliseconds, as a sync would).
class RepositoryFixture {
protected:
    QTemporaryDir m_dir;
    int m_run = 0;
    std::unique_ptr<FixedAppPaths> m_paths;
    std::unique_ptr<FakeConnectivity> m_connectivity;
    std::unique_ptr<OfflineFacade> m_facade;
    std::shared_ptr<LocalDb> m_db;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    int m_mutationsCommencees = 0;
    int m_mutationsFinies = 0;

    // From the test's init(); false when the temporary folder cannot be made.
    bool ouvrirFixture();
    // From the test's cleanup(), once the repository is gone.
    void fermerFixture();
    std::function<QCoro::Task<>()> compteurMutations();

    template<typename T> ApiError erreur(QCoro::Task<T> task)
    {
        const std::optional<ApiError> e = TestTask::failure<ApiError>(std::move(task));
        if (!e)
            throw std::runtime_error("no ApiError");
        return *e;
    }
};

// The scripted server's requests as "METHOD /path", without the "/api/v1" prefix.
QStringList requetes(const ScriptedHttpServer &server);
