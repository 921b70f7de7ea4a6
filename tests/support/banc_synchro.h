#pragma once

#include "core/network/api_client.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/scripted_http_server.h"

#include <QTemporaryDir>

#include <memory>

// One establishment's offline store in a temporary folder and the sync engine on a scripted
// server: what every sync test stands on. A fixture that adds objects reaching the engine ends
// the client's requests in its own destructor, before those objects go.
struct BancSynchro {
    QTemporaryDir dir;
    FixedAppPaths paths { dir.path() };
    FakeConnectivity connectivity;
    OfflineFacade offline { connectivity, paths };
    FakeClock clock;
    ScriptedHttpServer server;
    ApiClient client { server.baseUrl() };
    // Held by pointer so that a test can take the engine away while a run is pending.
    std::unique_ptr<SyncEngine> moteur = std::make_unique<SyncEngine>(client, offline, clock);
    SyncEngine &engine = *moteur;

    // A pull still running would stay suspended for ever once the client is gone.
    ~BancSynchro() { client.abortAll(); }

    // The requests made to PATH, given below "/api/v1" ("/sync/pull").
    QList<ScriptedHttpServer::Request> requetesVers(const QString &chemin) const
    {
        QList<ScriptedHttpServer::Request> liste;
        for (const auto &r : server.requests())
            if (r.path == QStringLiteral("/api/v1") + chemin)
                liste.append(r);
        return liste;
    }
    qsizetype pulls() const { return requetesVers(QStringLiteral("/sync/pull")).size(); }
    qsizetype pushes() const { return requetesVers(QStringLiteral("/sync/push")).size(); }
};
