#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/offline_facade.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class OfflineFacadeTest : public QObject {
    Q_OBJECT

private slots:
    void idsAndProvisionalNumbers()
    {
        const QRegularExpression uuid(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        const QRegularExpression recu(u"^REC-LOCAL-[0-9A-F]{8}$"_s);
        const QRegularExpression matricule(u"^TMP-[0-9A-F]{8}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = OfflineFacade::newId();
            QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
            const QString r = OfflineFacade::provisionalRecu();
            QCOMPARE(r.size(), 18);
            QVERIFY2(recu.match(r).hasMatch(), qPrintable(r));
            const QString m = OfflineFacade::provisionalMatricule();
            QCOMPARE(m.size(), 12);
            QVERIFY2(matricule.match(m).hasMatch(), qPrintable(m));
            seen << id << r << m;
        }
        QCOMPARE(seen.size(), 600);
    }

    void isOnlineFollowsConnectivity()
    {
        QTemporaryDir dir;
        FixedAppPaths paths(dir.path());
        FakeConnectivity connectivity(false);
        OfflineFacade facade(connectivity, paths);
        QVERIFY(!QCoro::waitFor(facade.isOnline()));

        QSignalSpy changed(&connectivity, &Connectivity::onlineChanged);
        connectivity.setOnline(true);
        connectivity.setOnline(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(QCoro::waitFor(facade.isOnline()));
    }

    void dbIsNullUntilOpened()
    {
        QTemporaryDir dir;
        FixedAppPaths paths(dir.path());
        FakeConnectivity connectivity;
        OfflineFacade facade(connectivity, paths);
        QVERIFY(facade.db() == nullptr);
        auto db = QCoro::waitFor(facade.open(u"e1"_s));
        QCOMPARE(facade.db().get(), db.get());
    }

    void platformConnectivityAnswers()
    {
        // Whatever the machine's state, the real seam answers without waiting.
        NetworkInformationConnectivity connectivity;
        Q_UNUSED(connectivity.isOnline());
    }
};

QTEST_GUILESS_MAIN(OfflineFacadeTest)
#include "offline_facade_test.moc"
