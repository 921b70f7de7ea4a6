/*
 * Checks the facade's generated identifiers, its online state and its database pointer, then the
 * connectivity class that listens to the platform. The facade tests use a fake connectivity
 * switched by hand and a temporary folder of their own. The last test instead sends the signals of
 * QNetworkInformation itself, so what it expects depends on the state of the machine at the start.
 */
#include "core/offline/offline_facade.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"

#include <QNetworkInformation>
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
            // The 10 characters of "REC-LOCAL-" and 8 hexadecimal digits. In the same way a
            // matricule has 4 + 8 = 12.
            QCOMPARE(r.size(), 18);
            QVERIFY2(recu.match(r).hasMatch(), qPrintable(r));
            const QString m = OfflineFacade::provisionalMatricule();
            QCOMPARE(m.size(), 12);
            QVERIFY2(matricule.match(m).hasMatch(), qPrintable(m));
            seen << id << r << m;
        }
        // 200 rounds of three values each; a single repeat would make the set smaller.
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
        // The second call sets the state already held, so it sends no signal.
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
        // Building the facade opens nothing; a caller has to expect null until the first open().
        QVERIFY(facade.db() == nullptr);
        auto db = QCoro::waitFor(facade.open(u"e1"_s));
        QCOMPARE(facade.db().get(), db.get());
    }

    void platformConnectivityFollowsReachability()
    {
        NetworkInformationConnectivity connectivity;
        // Asked for after the connectivity object exists. Qt returns null here as long as no
        // backend has been loaded.
        QNetworkInformation *info = QNetworkInformation::instance();
        if (!info) {
            // No backend on this machine: the state is unknown, which counts as online.
            QVERIFY(connectivity.isOnline());
            return;
        }
        // The backend's reports, given by hand: only Disconnected is offline (Unknown counts as
        // online), and a report equal to the state is not passed on.
        QSignalSpy changes(&connectivity, &Connectivity::onlineChanged);
        // The real state of the machine, which may be either.
        const bool avant = connectivity.isOnline();
        emit info->reachabilityChanged(QNetworkInformation::Reachability::Disconnected);
        emit info->reachabilityChanged(QNetworkInformation::Reachability::Disconnected);
        QVERIFY(!connectivity.isOnline());
        emit info->reachabilityChanged(QNetworkInformation::Reachability::Unknown);
        QVERIFY(connectivity.isOnline());
        // Unknown already counted as online, so going on to Site is no change and adds no report.
        emit info->reachabilityChanged(QNetworkInformation::Reachability::Site);
        QVERIFY(connectivity.isOnline());

        QList<bool> recus;
        for (const QList<QVariant> &change : std::as_const(changes))
            recus.append(change.first().toBool());
        // From online, the reports are false at the first Disconnected and true at Unknown. From
        // offline, Disconnected changes nothing and only the true remains.
        QCOMPARE(recus, avant ? (QList<bool> { false, true }) : (QList<bool> { true }));
    }
};

QTEST_GUILESS_MAIN(OfflineFacadeTest)
#include "offline_facade_test.moc"
