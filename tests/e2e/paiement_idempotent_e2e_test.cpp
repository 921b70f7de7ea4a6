// One collection, one payment, against the real velaro-server: the answer to the online request is
// lost after the server recorded it (the repository falls back to its local path), the same id is
// sent again online, and the same id is queued and pushed twice. Each time the school ends with one
// payment, under the client's id, with one receipt number.

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/proxy_coupure.h"
#include "support/real_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Client : ClientE2e {
    using ClientE2e::ClientE2e;

    // Signed in, the local store filled; the enrolment of a student who owes at least `du`.
    QString connecter(qint64 du)
    {
        TestTask::await(session.login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s), 30000);
        if (!QTest::qWaitFor([this] { return sync.hasLastSyncAt(); }, 30000) || !offline.db())
            return {};
        for (const QJsonObject &e : offline.db()->listPayloads(u"eleves"_s)) {
            const EleveDetail d = TestTask::await(eleves.obtenir(e.value("id"_L1).toString()), 30000);
            if (d.resteAPayer() >= du)
                return d.inscription().id();
        }
        return {};
    }

    // The server's payments of the enrolment with this id.
    QList<Paiement> surLeServeur(const QString &inscriptionId, const QString &id)
    {
        QList<Paiement> trouves;
        for (const Paiement &p : TestTask::await(paiements.historique(inscriptionId), 30000)) {
            if (p.id() == id)
                trouves.append(p);
        }
        return trouves;
    }

    bool synchronise()
    {
        return QTest::qWaitFor([this] { return sync.pending() == 0 && sync.statusText() == u"idle"_s; }, 30000);
    }
};

} // namespace

class PaiementIdempotentE2eTest : public QObject {
    Q_OBJECT

private slots:
    void answerLostAfterTheServerRecordedIt()
    {
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        ProxyCoupure proxy(server.baseUrl());
        Client c(proxy.baseUrl());
        const QString inscriptionId = c.connecter(10000);
        QVERIFY2(!inscriptionId.isEmpty(), "no demo student owes 10 000");
        const int avant = TestTask::await(c.paiements.historique(inscriptionId), 30000).size();

        proxy.setCouper([](const QByteArray &methode, const QByteArray &chemin) {
            return methode == "POST" && chemin.endsWith("/paiements");
        });
        const QString id = OfflineFacade::newId();
        const PaiementResult r = TestTask::await(
            c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 5000, 10000, {}, id),
            30000);
        QVERIFY(proxy.reponsesCoupees() >= 1);
        // The cashier got a provisional receipt for the payment the server already holds.
        QCOMPARE(r.paiement().id(), id);
        QVERIFY(r.paiement().estProvisoire());

        proxy.setCouper({});
        TestTask::await(c.sync.syncNow(), 30000);
        QVERIFY(c.synchronise());
        const QList<Paiement> serveur = c.surLeServeur(inscriptionId, id);
        QCOMPARE(serveur.size(), 1);
        QCOMPARE(TestTask::await(c.paiements.historique(inscriptionId), 30000).size(), avant + 1);
        QCOMPARE(serveur.first().montant(), qint64(5000));
        // The local copy now carries the server's receipt number.
        QCOMPARE(c.offline.db()->getPayload(u"paiements"_s, id)->value("numero_recu"_L1).toString(),
            serveur.first().numeroRecu());
    }

    void sameIdOnlineTwiceThenPushedTwice()
    {
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        Client c(server.baseUrl());
        const QString inscriptionId = c.connecter(10000);
        QVERIFY2(!inscriptionId.isEmpty(), "no demo student owes 10 000");

        // Online twice: the second answer is the first payment.
        const QString id = OfflineFacade::newId();
        const PaiementResult premier = TestTask::await(
            c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 2000, {}, {}, id), 30000);
        const PaiementResult second = TestTask::await(
            c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 2000, {}, {}, id), 30000);
        QCOMPARE(premier.paiement().id(), id);
        QVERIFY(!premier.paiement().estProvisoire());
        QCOMPARE(second.paiement().numeroRecu(), premier.paiement().numeroRecu());
        QCOMPARE(second.imputations().size(), premier.imputations().size());
        QCOMPARE(c.surLeServeur(inscriptionId, id).size(), 1);

        // An id that is not a UUID is refused.
        const std::optional<ApiError> refus = TestTask::failure<ApiError>(
            c.paiements.encaisser(
                inscriptionId, std::nullopt, ModePaiement::especes, 2000, {}, {}, u"pas-un-uuid"_s),
            30000);
        QVERIFY(refus);
        QCOMPARE(refus->statusCode(), std::optional<int>(400));
        QCOMPARE(refus->message(), u"Identifiant de paiement invalide\u202F: un UUID est attendu."_s);

        // Offline, the same collection queued twice under one id: pushed, one payment.
        c.connectivity.setOnline(false);
        QVERIFY(QTest::qWaitFor([&] { return c.sync.statusText() == u"offline"_s; }, 10000));
        const QString horsLigne = OfflineFacade::newId();
        for (int i = 0; i < 2; ++i)
            TestTask::await(c.paiements.encaisser(
                inscriptionId, std::nullopt, ModePaiement::virement, 3000, {}, {}, horsLigne));
        QCOMPARE(c.sync.pending(), 2);
        c.connectivity.setOnline(true);
        QVERIFY(c.synchronise());
        const QList<Paiement> serveur = c.surLeServeur(inscriptionId, horsLigne);
        QCOMPARE(serveur.size(), 1);
        QVERIFY(!serveur.first().estProvisoire());
        QCOMPARE(c.offline.db()->getPayload(u"paiements"_s, horsLigne)->value("numero_recu"_L1).toString(),
            serveur.first().numeroRecu());
    }
};

QTEST_MAIN(PaiementIdempotentE2eTest)
#include "paiement_idempotent_e2e_test.moc"
