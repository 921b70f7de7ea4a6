// The fees screen's controller closed while its lists are on their way.

#include "core/network/api_client.h"
#include "core/offline/offline_facade.h"
#include "features/classes/data/classes_repository.h"
#include "features/frais/application/controleur_frais.h"
#include "features/frais/data/frais_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

class ControleurFraisTest : public QObject {
    Q_OBJECT

private slots:
    void detruitPendantLeChargement_data()
    {
        // Number of requests answered before the next one is held, and also the index in reponses
        // of the answer sent late. With 2, the classes and the years are answered and the lines
        // are held.
        QTest::addColumn<int>("retenue");
        QTest::addColumn<QStringList>("attendues");
        const QStringList lignes { u"GET /classes"_s, u"GET /annees"_s, u"GET /annees/a1/lignes-facturation"_s };
        // The lines held: the classes must not be asked for by a controller that is gone.
        QTest::newRow("lignes en attente") << 2 << lignes;
        QTest::newRow("classes en attente") << 3 << (lignes + QStringList { u"GET /classes"_s });
    }

    // The screen closes while a request of the load is pending: its late answer reaches nothing, and
    // nothing more is asked.
    void detruitPendantLeChargement()
    {
        QFETCH(int, retenue);
        QFETCH(QStringList, attendues);
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        FixedAppPaths chemins(dossier.path());
        FakeConnectivity connectivite(true);
        FakeClock horloge;
        OfflineFacade offline(connectivite, chemins, horloge);
        offline.openNow(u"etab-1"_s);
        ScriptedHttpServer serveur;
        ApiClient api(serveur.baseUrl());
        FraisRepository frais(api);
        ClassesRepository classes(api, offline, horloge, []() -> QCoro::Task<> { co_return; });
        auto controleur = std::make_unique<ControleurFrais>(frais, classes, horloge);

        // Listed in the order of the requests: an empty class list leads to a request for the
        // years, where a1 is active, then come the lines of a1 and the classes again.
        const QList<Answer> reponses { Answer::json(200, QJsonArray {}),
            Answer::json(200,
                QJsonArray { QJsonObject { { u"id"_s, u"a1"_s }, { u"libelle"_s, u"2025-2026"_s },
                    { u"active"_s, true } } }),
            Answer::json(200, QJsonArray {}), Answer::json(200, QJsonArray {}) };
        for (int i = 0; i < retenue; ++i)
            serveur.enqueue(reponses[i]);
        serveur.enqueue(Answer::hold());

        auto issue = TestTask::run(controleur->chargerTache(), 0);
        // The request must have reached the server before the controller goes, otherwise the load
        // wouldn't be interrupted at the chosen point.
        QTRY_COMPARE_WITH_TIMEOUT(serveur.heldCount(), qsizetype(1), 5000);
        controleur.reset();
        // The late answer is delivered once the controller is destroyed. The load must then
        // finish, and without an error.
        QVERIFY(serveur.answerHeld(reponses[retenue]));
        QTRY_VERIFY_WITH_TIMEOUT(issue->finished, 5000);
        QVERIFY(!issue->error);
        // The list must stop at the held request. With the lines held, a second GET /classes would
        // show that the load went on.
        QCOMPARE(requetes(serveur), attendues);
    }
};

QTEST_GUILESS_MAIN(ControleurFraisTest)
#include "controleur_frais_test.moc"
