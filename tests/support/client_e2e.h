// The client as the application builds it, for end-to-end tests against a real velaro-server: the
// offline store in a temporary folder, a fake connectivity, the session, the sync engine and its
// supervisor, and the repositories, whose local writes ask the supervisor to synchronise as in the
// application. Sign in through `session` (or `connecterDemo` for a bare ApiClient).
#pragma once

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/classes/data/classes_repository.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/frais/data/frais_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "features/souscriptions/data/souscriptions_repository.h"
#include "core/utils/pdf_download_io.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/recording_document_opener.h"

#include <QTemporaryDir>
#include <QUrl>

#include <functional>

struct ClientE2e {
    QTemporaryDir dir;
    FixedAppPaths paths { dir.path() };
    FakeConnectivity connectivity { true };
    OfflineFacade offline { connectivity, paths };
    SystemClock clock;
    MemorySecureStore store;
    TokenStorage tokens { store };
    AuthRepository authRepository;
    ApiClient api;
    AuthController session;
    SyncEngine engine { api, offline, clock };
    AuthSessionSource sessionSource { session };
    SyncSnapshotController sync { engine, offline, connectivity, sessionSource, clock };
    std::function<QCoro::Task<>()> onMutation = [this]() -> QCoro::Task<> { co_await sync.syncNow(); };
    PaiementsRepository paiements { api, offline, clock, onMutation };
    ElevesRepository eleves { api, offline, clock, onMutation };
    ClassesRepository classes { api, offline, clock, onMutation };
    FraisRepository frais { api };
    DashboardRepository dashboard { api };
    SouscriptionsRepository souscriptions { api };

    explicit ClientE2e(const QUrl &base);
    ClientE2e(const ClientE2e &) = delete;
    ClientE2e &operator=(const ClientE2e &) = delete;

    // Signs in as a demo user (password "velaro-demo"; the demo users have one establishment, chosen
    // by the sign-in itself) and waits for the first sync to fill the local store. False when either
    // did not happen within 30 s.
    [[nodiscard]] bool connecterDemo(const QString &email);
};

// A bare API client signed in as a demo user: its requests carry the access token.
QCoro::Task<void> connecterDemo(ApiClient &api, QString email);

// The same client whose documents (receipts, reports) are written to its folder and recorded
// instead of being opened.
struct ClientDocumentsE2e : ClientE2e {
    using ClientE2e::ClientE2e;
    RecordingDocumentOpener ouvreur;
    PdfDownloadIo documents { ouvreur, dir.filePath(QStringLiteral("documents")) };
};
