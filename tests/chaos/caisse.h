#pragma once

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/fixed_app_paths.h"

#include <QUrl>

// The tokens in a file of the run's folder: a restarted driver finds its session as the application
// finds it in the keyring. Written whole through a rename, so a kill leaves the old or the new file.
class FichierSecureStore : public SecureStore {
public:
    explicit FichierSecureStore(QString chemin);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QHash<QString, QString> _lire() const;
    void _ecrire(const QHash<QString, QString> &valeurs);
    QString m_chemin;
};

// A network that is always there, as on a desk whose cable is in: whether the server answers is
// found out by each request, and a refused connection sends the work to the local store.
class ReseauPresent : public Connectivity {
public:
    bool isOnline() const override { return true; }
};

// One user's client as the application builds it (session, offline store, sync engine and supervisor,
// payments repository), on the folder `dossier` that survives the process.
struct Caisse {
    QString email;
    QString dossier;
    // For a user of several establishments (the admin): the one to choose after signing in.
    QString etablissementVoulu;
    FixedAppPaths paths; // under the run's folder, kept from one start to the next
    ReseauPresent connectivity;
    SystemClock clock;
    OfflineFacade offline { connectivity, paths, clock };
    FichierSecureStore store;
    TokenStorage tokens { store };
    AuthRepository authRepository;
    ApiClient api;
    AuthController session;
    SyncEngine engine { api, offline, clock };
    AuthSessionSource sessionSource { session };
    SyncSnapshotController sync { engine, offline, connectivity, sessionSource, clock };
    std::function<QCoro::Task<>()> onMutation = [this]() -> QCoro::Task<> { co_await sync.syncNow(); };
    PaiementsRepository paiements { api, offline, clock, onMutation };

    Caisse(const QUrl &base, QString email, QString dossier);
    Caisse(const Caisse &) = delete;
    Caisse &operator=(const Caisse &) = delete;

    // Restored session, else a sign-in (retried for at most delaiMs while the server does not
    // answer), else the local store of the last establishment, to work offline. False when none.
    QCoro::Task<bool> demarrer(int delaiMs);
    // A sign-in when the session is gone (the server restarted, a token reused after a kill).
    QCoro::Task<bool> assurerSession(int delaiMs);
    bool connecte() const;
};

// Waits, polling the event loop, until condition() holds; false after delaiMs.
QCoro::Task<bool> attendreQue(std::function<bool()> condition, int delaiMs);
