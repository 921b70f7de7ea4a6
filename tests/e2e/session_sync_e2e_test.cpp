// The session and the synchronisation against the real velaro-server: sign-in, the establishment's
// store made and filled by the first sync, an offline payment pushed when the connection returns,
// and a stale update that comes back as a conflict and is settled.

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/real_server.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The real authentication service, whose refresh can be cut off as if the network were down.
class CoupableAuthRepository : public AuthRepository {
public:
    using AuthRepository::AuthRepository;
    bool coupe = false;

    QCoro::Task<RefreshResult> refresh(QString refreshToken) override
    {
        if (coupe) {
            ApiRequest request;
            request.method = "POST";
            request.path = u"/auth/refresh"_s;
            throw HttpFailure(HttpFailure::Kind::ConnectionError, request);
        }
        co_return co_await AuthRepository::refresh(refreshToken);
    }
};

// The client as the application builds it, with a fake connectivity and clock.
struct Client {
    QTemporaryDir dir;
    FixedAppPaths paths { dir.path() };
    FakeConnectivity connectivity { true };
    OfflineFacade offline { connectivity, paths };
    FakeClock clock;
    MemorySecureStore store;
    TokenStorage tokens { store };
    CoupableAuthRepository repository;
    ApiClient api;
    AuthController session;
    SyncEngine engine { api, offline, clock };
    AuthSessionSource sessionSource { session };
    SyncSnapshotController sync { engine, offline, connectivity, sessionSource, clock };

    explicit Client(const QUrl &base)
        : repository(base)
        , api(base)
        , session(
              repository, tokens, [this](QString id) -> QCoro::Task<void> { co_await offline.open(id); },
              [this]() -> QCoro::Task<bool> { co_return co_await offline.isOnline(); })
    {
        session.installerHooks(api);
    }
    // A pull still running would stay suspended for ever once the client is gone: it ends now,
    // while everything it reaches still exists.
    ~Client() { api.abortAll(); }
};

QJsonObject paiementPayload(const QString &inscriptionId)
{
    return QJsonObject { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, 5000 },
        { u"mode"_s, u"ESPECES"_s }, { u"reference_externe"_s, QJsonValue() }, { u"montant_remis"_s, 5000 } };
}

QJsonObject paiementLocal(const QString &id, const QString &inscriptionId)
{
    QJsonObject row = paiementPayload(inscriptionId);
    row.insert(u"id"_s, id);
    row.insert(u"numero_recu"_s, OfflineFacade::provisionalRecu());
    row.insert(u"statut"_s, u"VALIDE"_s);
    row.insert(u"updated_at"_s, QJsonValue());
    return row;
}

QJsonObject renomme(const QJsonObject &eleve, const QString &baseUpdatedAt)
{
    QJsonObject payload = eleve;
    payload.insert(u"prenom"_s, u"Modifié-hors-ligne"_s);
    payload.insert(u"base_updated_at"_s, baseUpdatedAt);
    payload.insert(u"updated_at"_s, u"2020-01-01T00:00:00.000Z"_s);
    return payload;
}

QJsonObject nouveauPrenom()
{
    return QJsonObject { { u"prenom"_s, u"Modifié-au-bureau"_s } };
}

} // namespace

class SessionSyncE2eTest : public QObject {
    Q_OBJECT

private slots:
    void signInSyncOfflinePaymentAndConflict();
    void offlineStartGetsItsTokenFromTheFirst401();
};

void SessionSyncE2eTest::signInSyncOfflinePaymentAndConflict()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    Client c(server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(c.session.statusText(), u"unauthenticated"_s, 10000);

    // Sign-in: the establishment's file is made and the first sync fills it.
    TestTask::await(c.session.login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s));
    QVERIFY(c.session.state().user()->etablissementId());
    const QString etab = *c.session.state().user()->etablissementId();
    QVERIFY(QFile::exists(LocalDb::filePathFor(c.paths.applicationSupportDir(), etab)));
    QTRY_VERIFY_WITH_TIMEOUT(c.sync.hasLastSyncAt(), 30000);
    QCOMPARE(c.sync.statusText(), u"idle"_s);
    LocalDb &db = *c.offline.db();
    QVERIFY(db.listPayloads(u"eleves"_s).size() > 0);
    QVERIFY(db.listPayloads(u"inscriptions"_s).size() > 0);
    QVERIFY(db.getMeta(u"sync_cursor"_s));

    // Offline: a payment collected at the desk is stored with a provisional number and queued.
    c.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.statusText(), u"offline"_s, 5000);
    const QString inscriptionId = db.listPayloads(u"inscriptions"_s).first().value("id"_L1).toString();
    const QString paiementId = OfflineFacade::newId();
    db.upsertRows(u"paiements"_s, { paiementLocal(paiementId, inscriptionId) });
    db.enqueueOutbox(u"paiement"_s, u"create"_s, paiementPayload(inscriptionId), paiementId);
    TestTask::await(c.sync.syncNow());
    QCOMPARE(c.sync.statusText(), u"offline"_s);
    QCOMPARE(c.sync.pending(), 1);

    // Back online: the report starts a run that pushes it; the row takes the server's record.
    c.connectivity.setOnline(true);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.statusText(), u"idle"_s, 30000);
    const std::optional<QJsonObject> paiement = db.getPayload(u"paiements"_s, paiementId);
    QVERIFY(paiement);
    const QString numero = paiement->value("numero_recu"_L1).toString();
    QVERIFY2(!numero.isEmpty() && !numero.startsWith(u"REC-LOCAL-"_s), qPrintable(numero));
    QCOMPARE(db.listPayloads(u"paiements"_s, u"id = ?"_s, { paiementId }).size(), 1);

    // A stale update: the student changed on the server after the device's copy was taken.
    const QJsonObject eleve = db.listPayloads(u"eleves"_s).first();
    const QString eleveId = eleve.value("id"_L1).toString();
    const QString base = eleve.value("updated_at"_L1).toString();
    // The server's next write must carry a later time than the device's copy.
    const QDateTime baseTime = QDateTime::fromString(base, Qt::ISODateWithMs);
    QVERIFY(baseTime.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTimeUtc() > baseTime, 5000);
    TestTask::await(c.api.patch(u"/eleves/"_s + eleveId, nouveauPrenom()));
    db.enqueueOutbox(u"eleve"_s, u"update"_s, renomme(eleve, base));
    TestTask::await(c.sync.syncNow());
    QCOMPARE(c.sync.statusText(), u"conflicts"_s);
    QCOMPARE(c.sync.conflicts(), 1);
    QCOMPARE(c.sync.pending(), 0);
    const QJsonObject conflict = db.openConflicts().first();
    QCOMPARE(conflict.value("entity"_L1).toString(), u"eleve"_s);
    QCOMPARE(c.sync.conflitsOuverts().size(), 1);

    // Settled: the server's version stands and the next pull brings it back.
    TestTask::await(c.engine.resolveConflict(conflict.value("id"_L1).toString(), u"keep_server"_s));
    TestTask::await(c.sync.syncNow());
    QCOMPARE(c.sync.statusText(), u"idle"_s);
    QCOMPARE(c.sync.conflicts(), 0);
    QCOMPARE(db.getPayload(u"eleves"_s, eleveId)->value("prenom"_L1).toString(), u"Modifié-au-bureau"_s);
}

void SessionSyncE2eTest::offlineStartGetsItsTokenFromTheFirst401()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    auto first = std::make_unique<Client>(server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(first->session.statusText(), u"unauthenticated"_s, 10000);
    TestTask::await(first->session.login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s));
    const QHash<QString, QString> keyring = first->store.values();
    first.reset();

    // The next start finds no network: signed in from the cached user, without an access token.
    Client c(server.baseUrl());
    for (auto it = keyring.cbegin(); it != keyring.cend(); ++it)
        TestTask::await(c.store.write(it.key(), it.value()));
    c.connectivity.setOnline(false);
    c.repository.coupe = true;
    TestTask::await(c.session._restoreSession());
    c.repository.coupe = false;
    QCOMPARE(c.session.statusText(), u"authenticated"_s);
    QVERIFY(!c.session.hasAccessToken());

    // The connection returns: the first request goes without a token, gets 401, refreshes once
    // and is repeated; the sync succeeds.
    c.connectivity.setOnline(true);
    QTRY_VERIFY_WITH_TIMEOUT(c.sync.hasLastSyncAt(), 30000);
    QVERIFY(c.session.hasAccessToken());
    QCOMPARE(c.session.statusText(), u"authenticated"_s);
    // The refreshed token is a change of the session, whose sync follows the first run.
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.statusText(), u"idle"_s, 30000);
    QVERIFY(c.offline.db()->listPayloads(u"eleves"_s).size() > 0);
}

QTEST_GUILESS_MAIN(SessionSyncE2eTest)
#include "session_sync_e2e_test.moc"
