// What the client prints on its console by default: the "[VELARO]" lines as written, the areas'
// warnings with their category, never their debug messages.

#include "core/utils/logging.h"
#include "core/utils/run_detached.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The child: the program's handler, then one message of each kind.
static int enfant()
{
    // The handler goes in before the first message, because the parent compares the child's whole
    // error output and a line printed in another form would fail it.
    velaro::installerJournalConsole();
    // The text carries its own line break and must come out unchanged, with no category in front
    // of either line.
    velaro::journal(u"[VELARO] sync error: panne\n(pile d’appels indisponible)"_s);
    qCWarning(lcDb) << "local store: disque plein";
    qCDebug(lcSync) << "détail de synchronisation";
    qCInfo(lcNetwork) << "requête envoyée";
    qCWarning(lcAuth) << "session";
    return 0;
}

// The executable plays two parts: run normally it is the test, run with LOGGING_ENFANT set it is
// the child whose output the test reads.
class LoggingTest : public QObject {
    Q_OBJECT

private slots:
    void niveauxParDefaut_data()
    {
        QTest::addColumn<QString>("categorie");
        for (const char *nom : { "network", "sync", "db", "auth", "journal" })
            QTest::newRow(nom) << QString::fromLatin1(nom);
    }

    void niveauxParDefaut()
    {
        QFETCH(QString, categorie);
        const QHash<QString, const QLoggingCategory *> categories { { u"network"_s, &lcNetwork() },
            { u"sync"_s, &lcSync() }, { u"db"_s, &lcDb() }, { u"auth"_s, &lcAuth() },
            { u"journal"_s, &lcJournal() } };
        // value() gives a null pointer for a name missing from the hash, so a row added to the
        // data function needs its entry here too.
        const QLoggingCategory &c = *categories.value(categorie);
        QCOMPARE(QString::fromLatin1(c.categoryName()), u"velaro."_s + categorie);
        QVERIFY(c.isCriticalEnabled());
        QVERIFY(c.isWarningEnabled());
        QVERIFY(!c.isInfoEnabled());
        QVERIFY(!c.isDebugEnabled());
    }

    // Without QT_LOGGING_RULES, as the program starts.
    void consoleParDefaut()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LOGGING_ENFANT"_s, u"1"_s);
        // The child's error stream is a pipe, not a terminal; this variable makes Qt write there
        // all the same.
        env.insert(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);
        env.remove(u"QT_LOGGING_RULES"_s);
        env.remove(u"QT_MESSAGE_PATTERN"_s);
        env.remove(u"QT_LOGGING_CONF"_s);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
            u"[VELARO] sync error: panne\n(pile d’appels indisponible)\n"
            "velaro.db: local store: disque plein\n"
            "velaro.auth: session\n"_s);
    }
};

int main(int argc, char **argv)
{
    // Checked before anything else: a child that went on to qExec would run consoleParDefaut and
    // start a further child.
    if (qEnvironmentVariableIsSet("LOGGING_ENFANT"))
        return enfant();
    QCoreApplication app(argc, argv);
    LoggingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "logging_test.moc"
