// A secretary subscribes a demo student's enrolment to the optional line "Cantine" through the
// client's repositories: the schedule gains its instalment, loses it when the subscription ends,
// gets it back when it resumes; another device's sync pull mirrors the subscription.

#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/utils/clock.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/souscriptions/data/souscriptions_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/real_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The labels of the student's instalments, in schedule order. The test sees an instalment come or
// go by looking for its exact label in this list.
QStringList libelles(const EleveDetail &d)
{
    QStringList out;
    for (const EcheanceSituation &e : d.echeancier())
        out << e.libelle();
    return out;
}

} // namespace

class SouscriptionsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void subscribeEndResumeAndPull();
};

// One subscription goes from jamaisSouscrit to enCours, to resiliee and back to enCours. After
// each step the student's file is fetched again, so the schedule is judged on a fresh answer and
// not on the copy held before.
void SouscriptionsE2eTest::subscribeEndResumeAndPull()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");

    // Locals are destroyed in reverse order, so the folder outlives the paths and the store that
    // use it.
    QTemporaryDir dossier;
    FixedAppPaths chemins(dossier.path());
    FakeConnectivity connectivite(true);
    SystemClock horloge;
    OfflineFacade offline(connectivite, chemins);
    ApiClient api(server.baseUrl());
    TestTask::await(connecterDemo(api, u"secretaire@demo.velaro.test"_s));
    // The callback handed to the repository is a coroutine that finishes at once without doing
    // anything.
    ElevesRepository eleves(api, offline, horloge, []() -> QCoro::Task<> { co_return; });
    SouscriptionsRepository souscriptions(api);

    const EleveListResult page = TestTask::await(eleves.lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
    QVERIFY(!page.items().isEmpty());
    const QString eleveId = page.items().first().id();
    const EleveDetail avant = TestTask::await(eleves.obtenir(eleveId));
    const QString inscriptionId = avant.inscription().id();
    const QString cantine = u"Cantine — 1er trimestre"_s;
    // The chosen student must start without the instalment, or finding it later would prove
    // nothing.
    QVERIFY(!libelles(avant).contains(cantine));

    // Each call lists the subscriptions again, so the state is current. If no line is labelled
    // exactly "Cantine", a default-constructed state comes back.
    const auto etatCantine = [&]() {
        for (const SouscriptionEtat &e : TestTask::await(souscriptions.lister(inscriptionId))) {
            if (e.libelle() == u"Cantine"_s)
                return e;
        }
        return SouscriptionEtat();
    };
    SouscriptionEtat etat = etatCantine();
    QCOMPARE(etat.situation(), SituationSouscription::jamaisSouscrit);

    // The same call subscribes, ends or resumes depending on the state passed in, so etat has to
    // be read again after each action.
    const SouscriptionFrais cree = TestTask::await(souscriptions.agir(inscriptionId, etat));
    QCOMPARE(cree.inscriptionId, inscriptionId);
    EleveDetail apres = TestTask::await(eleves.obtenir(eleveId));
    QVERIFY(libelles(apres).contains(cantine));
    // The line adds exactly 25000 to the total due: 150000 before would give 175000 now.
    QCOMPARE(apres.totalDu(), avant.totalDu() + 25000);
    etat = etatCantine();
    QCOMPARE(etat.situation(), SituationSouscription::enCours);
    QCOMPARE(etat.libelleBouton(), u"Résilier"_s);

    TestTask::await(souscriptions.agir(inscriptionId, etat));
    apres = TestTask::await(eleves.obtenir(eleveId));
    QVERIFY(!libelles(apres).contains(cantine));
    // Ending the subscription takes the whole 25000 off again, leaving no remainder in the total.
    QCOMPARE(apres.totalDu(), avant.totalDu());
    etat = etatCantine();
    QCOMPARE(etat.situation(), SituationSouscription::resiliee);
    QVERIFY(etat.sousTitre().startsWith(u"Résilié le "_s));

    TestTask::await(souscriptions.agir(inscriptionId, etat));
    apres = TestTask::await(eleves.obtenir(eleveId));
    QVERIFY(libelles(apres).contains(cantine));
    QCOMPARE(etatCantine().situation(), SituationSouscription::enCours);

    // Another device's store, filled by its sync, holds the running subscription.
    QTemporaryDir autreDossier;
    FixedAppPaths autresChemins(autreDossier.path());
    // The connectivity and clock are shared with the first device, but the folder is new, so the
    // rows found later can only come from this sync.
    OfflineFacade autreOffline(connectivite, autresChemins);
    ApiClient admin(server.baseUrl());
    TestTask::await(connecterDemo(admin, u"secretaire@demo.velaro.test"_s));
    SyncEngine moteur(admin, autreOffline, horloge);
    // The store has to be open before db() is dereferenced below.
    TestTask::await(moteur.ensureOpen(u"demo"_s));
    TestTask::await(moteur.syncNow(true), 30000);
    QCOMPARE(moteur.snapshot().message(), std::nullopt);
    // The id is the one returned by the first subscription: ending and resuming kept the same
    // record, which is active again.
    const std::optional<QJsonObject> copie = autreOffline.db()->getPayload(u"souscriptions_frais"_s, cree.id);
    QVERIFY(copie);
    QCOMPARE(copie->value("inscription_id"_L1).toString(), inscriptionId);
    QCOMPARE(copie->value("actif"_L1).toBool(), true);
}

QTEST_GUILESS_MAIN(SouscriptionsE2eTest)
#include "souscriptions_e2e_test.moc"
