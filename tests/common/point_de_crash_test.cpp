/*
 * Checks that a crash point armed through the environment kills the process at the wanted passage.
 * The test binary starts itself again as a child: main picks the role from an environment
 * variable, the child passes the point and prints, and the parent compares the output and the kind
 * of exit.
 */
#include "common/point_de_crash.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// The child: passes point "a" three times, printing after each passage.
static int enfant()
{
    for (int n = 1; n <= 3; ++n) {
        velaro::pointDeCrash("a");
        std::printf("%d\n", n);
        // Output to a pipe is buffered: without the flush, a killed child would lose the lines it
        // had already printed.
        std::fflush(stdout);
    }
    return 0;
}

class PointDeCrashTest : public QObject {
    Q_OBJECT

private slots:
    void tueAuPassageVoulu_data()
    {
        QTest::addColumn<QString>("armement");
        QTest::addColumn<QByteArray>("sortie");
        QTest::addColumn<bool>("tue");
        QTest::newRow("désarmé") << QString() << "1\n2\n3\n"_ba << false;
        QTest::newRow("autre point") << u"b"_s << "1\n2\n3\n"_ba << false;
        QTest::newRow("premier passage") << u"a"_s << QByteArray() << true;
        QTest::newRow("deuxième passage") << u"a:2"_s << "1\n"_ba << true;
        QTest::newRow("compte illisible, premier") << u"a:x"_s << QByteArray() << true;
    }

    void tueAuPassageVoulu()
    {
        QFETCH(QString, armement);
        QFETCH(QByteArray, sortie);
        QFETCH(bool, tue);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"POINT_DE_CRASH_ENFANT"_s, u"1"_s);
        // An arming inherited from the caller's environment would otherwise reach the "désarmé"
        // row.
        env.remove(u"VELARO_CHAOS_KILL_AT"_s);
        if (!armement.isEmpty())
            env.insert(u"VELARO_CHAOS_KILL_AT"_s, armement);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.readAllStandardOutput(), sortie);
        QCOMPARE(p.exitStatus() == QProcess::CrashExit, tue);
    }
};

int main(int argc, char **argv)
{
    // Decided before QTest starts, or the child would run the tests and spawn children in turn.
    if (qEnvironmentVariableIsSet("POINT_DE_CRASH_ENFANT"))
        return enfant();
    QCoreApplication app(argc, argv);
    PointDeCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "point_de_crash_test.moc"
