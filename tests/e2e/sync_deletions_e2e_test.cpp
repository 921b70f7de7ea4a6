// A student deleted online by one client disappears from a second client's offline store at its
// next sync, with the enrolment the server deleted with it.

#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/utils/clock.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/real_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The class is simply the first one the server lists, so the request sets forcer_capacite instead
// of counting on a free place there.
QJsonObject nouvelEleve(const QString &classeId)
{
    return { { u"nom"_s, u"Supprimé"_s }, { u"prenom"_s, u"Awa"_s }, { u"classe_id"_s, classeId },
        { u"parent_nom"_s, u"Koné"_s }, { u"parent_telephone"_s, u"70112233"_s },
        { u"forcer_capacite"_s, true } };
}

} // namespace

class SyncDeletionsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void studentDeletedOnlineLeavesTheOtherStore();
};

void SyncDeletionsE2eTest::studentDeletedOnlineLeavesTheOtherStore()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");

    // The secretary enrols, the manager deletes.
    ApiClient accueil(server.baseUrl());
    TestTask::await(connecterDemo(accueil, u"secretaire@demo.velaro.test"_s));
    ApiClient gerant(server.baseUrl());
    TestTask::await(connecterDemo(gerant, u"gerant@demo.velaro.test"_s));
    const QJsonArray classes = TestTask::await(gerant.get(u"/classes"_s)).body.array();
    QVERIFY(!classes.isEmpty());
    // One request creates both the student and the enrolment, and its answer carries the two ids
    // followed through the rest of the test.
    const ApiResponse cree = TestTask::await(
        accueil.post(u"/eleves"_s, nouvelEleve(classes.first().toObject().value("id"_L1).toString())));
    const QString eleveId = cree.body.object().value("eleve"_L1).toObject().value("id"_L1).toString();
    const QString inscriptionId
        = cree.body.object().value("inscription"_L1).toObject().value("id"_L1).toString();
    // A missing key in the JSON reads as an empty string, so an unexpected answer stops here. With
    // empty ids, the absence checks at the end could pass without proving anything.
    QVERIFY(!eleveId.isEmpty() && !inscriptionId.isEmpty());

    // The second client's store, filled by its first sync.
    QTemporaryDir dossier;
    FixedAppPaths chemins(dossier.path());
    FakeConnectivity connectivite(true);
    SystemClock horloge;
    OfflineFacade offline(connectivite, chemins);
    ApiClient secretaire(server.baseUrl());
    TestTask::await(connecterDemo(secretaire, u"secretaire@demo.velaro.test"_s));
    SyncEngine moteur(secretaire, offline, horloge);
    // No session opens the store here, so it is opened by hand before the first sync and before
    // db() is dereferenced.
    TestTask::await(moteur.ensureOpen(u"demo"_s));
    TestTask::await(moteur.syncNow(true), 30000);
    QCOMPARE(moteur.snapshot().message(), std::nullopt);
    LocalDb &db = *offline.db();
    // Both rows must have arrived first, otherwise their absence after the deletion would mean
    // nothing.
    QVERIFY(db.getPayload(u"eleves"_s, eleveId));
    QVERIFY(db.getPayload(u"inscriptions"_s, inscriptionId));
    // This count still includes the student about to be deleted: 120 here must become 119 at the
    // end.
    const auto autres = db.listPayloads(u"eleves"_s).size();

    // The id is escaped to stand as one path segment; the escaped bytes are plain ASCII, so the
    // Latin-1 conversion loses nothing.
    TestTask::await(gerant.del(u"/eleves/"_s + QString::fromLatin1(QUrl::toPercentEncoding(eleveId))));

    // The deletion went through another client, so this store can learn of it only from the
    // server, by a second run on the same engine.
    TestTask::await(moteur.syncNow(true), 30000);
    QCOMPARE(moteur.snapshot().message(), std::nullopt);
    QVERIFY(!db.getPayload(u"eleves"_s, eleveId));
    QVERIFY(!db.getPayload(u"inscriptions"_s, inscriptionId));
    // Searching by student also catches an enrolment stored under a different id.
    QVERIFY(db.listPayloads(u"inscriptions"_s, u"eleve_id = ?"_s, { eleveId }).isEmpty());
    // Exactly one student is gone, which rules out a sync that emptied or refilled the table
    // wrongly.
    QCOMPARE(db.listPayloads(u"eleves"_s).size(), autres - 1);
}

QTEST_GUILESS_MAIN(SyncDeletionsE2eTest)
#include "sync_deletions_e2e_test.moc"
