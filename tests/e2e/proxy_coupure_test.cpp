// The answer-losing proxy the idempotency tests rely on: a chosen request reaches the server, its
// answer never reaches the client; other requests pass untouched.

#include "core/network/api_client.h"
#include "support/await_task.h"
#include "support/proxy_coupure.h"
#include "support/real_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

class ProxyCoupureTest : public QObject {
    Q_OBJECT

private slots:
    void couperPerdLaReponseMaisLaRequeteArrive()
    {
        RealServer serveur;
        QVERIFY(serveur.start());
        ProxyCoupure proxy(serveur.baseUrl());
        proxy.setCouper([](const QByteArray &methode, const QByteArray &chemin) {
            return methode == "POST" && chemin.endsWith("/auth/login");
        });
        ApiClient api(proxy.baseUrl());
        const QJsonObject identifiants { { u"identifiant"_s, u"secretaire@demo.velaro.test"_s },
            { u"mot_de_passe"_s, u"velaro-demo"_s } };

        bool echec = false;
        try {
            TestTask::await(api.post(u"/auth/login"_s, identifiants));
        } catch (...) {
            echec = true;
        }
        QVERIFY(echec);
        // Qt's network access may send the request again once on a new connection.
        const int coupees = proxy.reponsesCoupees();
        QVERIFY(coupees >= 1);

        // With nothing cut the same request passes.
        proxy.setCouper({});
        const ApiResponse reponse = TestTask::await(api.post(u"/auth/login"_s, identifiants));
        QCOMPARE(reponse.statusCode, 200);
        QCOMPARE(proxy.reponsesCoupees(), coupees);
    }
};

QTEST_GUILESS_MAIN(ProxyCoupureTest)
#include "proxy_coupure_test.moc"
