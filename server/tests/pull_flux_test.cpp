#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The full pull is streamed (chunked) as it is read, in the very bytes of the whole compact JSON
// object it used to build: keys in their sorted order, every row as one compact object.
class PullFluxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void streamedInTheBytesOfOneObject_data()
    {
        QTest::addColumn<QString>("compte");
        QTest::addColumn<bool>("depuisCurseur");
        QTest::newRow("secrétaire, tout") << kSecretaire << false; // payments included
        QTest::newRow("gérant, tout") << kGerant << false; // tables it may not read stay empty
        QTest::newRow("secrétaire, rien de neuf") << kSecretaire << true;
    }
    void streamedInTheBytesOfOneObject()
    {
        QFETCH(QString, compte);
        QFETCH(bool, depuisCurseur);
        const QString jeton = m_server.jeton(compte, kEtab1);
        QVERIFY(!jeton.isEmpty());
        QUrlQuery query;
        if (depuisCurseur) {
            const HttpReply tout = m_server.get(u"/sync/pull"_s, jeton);
            query.addQueryItem(u"since"_s, tout.obj().value(u"cursor"_s).toString());
        }
        const HttpReply r = m_server.get(u"/sync/pull"_s, jeton, query);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Transfer-Encoding"), QByteArray("chunked"));
        QVERIFY(r.json.isObject());
        QCOMPARE(r.body, QJsonDocument(r.obj()).toJson(QJsonDocument::Compact));
        QCOMPARE(r.obj().keys().size(), 13);
        if (depuisCurseur)
            QVERIFY(r.obj().value(u"eleves"_s).toArray().isEmpty());
        else
            QVERIFY(r.obj().value(u"eleves"_s).toArray().size() >= 150);
        QCOMPARE(r.obj().value(u"paiements"_s).toArray().isEmpty(), depuisCurseur || compte == kGerant);
    }

private:
    TestServer m_server;
};

QTEST_GUILESS_MAIN(PullFluxTest)
#include "pull_flux_test.moc"
