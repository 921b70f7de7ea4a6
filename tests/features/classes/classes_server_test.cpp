// Classes, fee scales, billing lines and the dashboard synthesis against the real velaro-server.

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/offline/offline_facade.h"
#include "features/classes/data/classes_repository.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/frais/data/frais_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/real_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The drafts all carry ordre 1, so a different rank read back later was set by remplacerBareme:
// "Tranche 2" goes in as 1 and comes back as 2.
PeriodeDraft periode(TypeFrais type, const QString &libelle, qint64 montant, QDate date)
{
    return { .ordre = 1, .type = type, .libelle = libelle, .montant = montant, .dateLimite = date };
}

} // namespace

// One long scenario whose steps build on each other: the token, then the ids of the two created
// classes, then the fee line. A failed check leaves the slot at once, so the later steps never run
// on a half-built state.
class ClassesServerTest : public QObject {
    Q_OBJECT

private slots:
    void feeScalesBillingLinesAndDashboard()
    {
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        ApiClient api(server.baseUrl());
        const ApiResponse login = TestTask::await(api.post(u"/auth/login"_s,
            QJsonObject { { u"identifiant"_s, u"gerant@demo.velaro.test"_s },
                { u"mot_de_passe"_s, u"velaro-demo"_s } }));
        const QByteArray jeton = login.body.object().value(u"access"_s).toString().toUtf8();
        QVERIFY(!jeton.isEmpty());
        // The hook keeps its own copy of the token. The three repositories below share this
        // client, so the login has to come before their first call.
        api.setRequestHook([jeton](ApiRequest &r) { r.setHeader("Authorization", "Bearer " + jeton); });

        QTemporaryDir dir;
        FixedAppPaths paths(dir.path());
        FakeConnectivity connectivity(true);
        OfflineFacade offline(connectivity, paths);
        int mutations = 0;
        FakeClock clock;
        // The callback captures the counter by reference and only counts its calls, which is what
        // the later check against 0 reads.
        ClassesRepository classes(api, offline, clock, [&]() -> QCoro::Task<> {
            ++mutations;
            co_return;
        });
        FraisRepository frais(api);
        DashboardRepository dashboard(api);

        QVERIFY(!TestTask::await(classes.lister()).isEmpty());
        const Classe source = TestTask::await(classes.creer(u"CM2 Essai"_s, 30));
        QCOMPARE(source.capacite(), std::optional<qint64>(30));
        const Classe cible = TestTask::await(classes.creer(u"CM2 Essai B"_s, std::nullopt));
        QCOMPARE(cible.capacite(), std::nullopt);

        const QDate d(2026, 10, 5);
        // The drafts are given out of order on purpose. The result must come back as inscription,
        // the two scolarite instalments, then autre, so "Tranche 2" sits at index 2 with rank 2
        // within its type.
        const QList<Echeance> posees = TestTask::await(classes.remplacerBareme(source.id(),
            { periode(TypeFrais::scolarite, u"Tranche 1"_s, 40000, d),
                periode(TypeFrais::inscription, u"Inscription"_s, 15000, d),
                periode(TypeFrais::scolarite, u"Tranche 2"_s, 30000, d.addMonths(3)),
                periode(TypeFrais::autre, u"Tenue"_s, 2000, d) }));
        QCOMPARE(posees.size(), 4);
        QCOMPARE(posees.at(0).type(), TypeFrais::inscription);
        QCOMPARE(posees.at(2).libelle(), u"Tranche 2"_s);
        QCOMPARE(posees.at(2).ordre(), 2);
        QCOMPARE(posees.at(3).type(), TypeFrais::autre);
        QCOMPARE(TestTask::await(classes.listerEcheances(source.id())), posees);

        // The targets come first and the source second; swapping them would copy the empty scale
        // over the filled one. One target gives one result.
        const QList<ClassesRepository::ResultatDuplication> copie
            = TestTask::await(classes.dupliquerVersPlusieurs({ cible.id() }, source.id()));
        QCOMPARE(copie.size(), 1);
        QVERIFY(copie.first().applique);
        QCOMPARE(TestTask::await(classes.listerEcheances(cible.id())), posees);
        const Classe relue = TestTask::await(classes.obtenir(cible.id()));
        // 40000 + 15000 + 30000 + 2000 = 87000, read back from the copy and not from the source.
        QCOMPARE(relue.totalAnnee(), 87000);
        QVERIFY(relue.baremePret());
        // The creations, the replacement and the duplication above ran online and must not have
        // called the callback.
        QCOMPARE(mutations, 0);

        // The class was created with 30 places; no capacity together with true makes it unlimited.
        const Classe illimitee
            = TestTask::await(classes.modifier(source.id(), u"CM2 Essai"_s, std::nullopt, true));
        QVERIFY(illimitee.illimitee());

        // The fee scale lines, and a line of the fees screen with one instalment.
        const QList<LigneFacturation> lignes = TestTask::await(frais.lister());
        QStringList libelles;
        for (const LigneFacturation &l : lignes)
            libelles << l.libelle();
        QVERIFY2(libelles.contains(u"AUTRES FRAIS"_s), qPrintable(libelles.join(u", "_s)));
        const LigneFacturation cantine = TestTask::await(
            frais.creer(u"Cantine essai"_s, PorteeFrais::classes, { source.id() }, false, 9, 9));
        QCOMPARE(cantine.portee(), PorteeFrais::classes);
        QVERIFY(!cantine.obligatoire());
        TestTask::await(frais.definirEcheanceUniforme(cantine.id(), cantine.libelle(), 5000, d));
        const LigneFacturation mensuelle = TestTask::await(frais.definirRecurrence(cantine.id(), 5));
        QVERIFY(mensuelle.mensuelle());
        // (The reference server has no "generer-recurrence" route yet.)

        const SyntheseDashboard s = TestTask::await(dashboard.synthese());
        // A lower bound, because the server already held classes before this test added two.
        QVERIFY(s.nbClasses >= 2);
        QVERIFY(!s.annee.libelle.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ClassesServerTest)
#include "classes_server_test.moc"
