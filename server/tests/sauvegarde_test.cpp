/*
 * Runs the built server binary as a child process to check its two one-shot database commands, one
 * of them against a file that another server is writing at that moment. One TestServer holds the
 * live file for the whole class. The first slot starts it and enrols a student, and the payments
 * of the next slot go to that enrolment, so the order of the slots matters. The number of
 * payments, read straight from each SQLite file, tells what a copy holds.
 */
#include "server_harness.h"

#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// --backup copies the live database while payments are being written; --restore puts a copy back.
class SauvegardeTest : public QObject {
    Q_OBJECT

private:
    // Declaration order matters: m_dbPath is built from m_dir and m_server from m_dbPath.
    // Destruction runs the other way, so the server is stopped before its folder is removed.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"ecole.sqlite"_s);
    TestServer m_server { { u"--demo"_s, u"--db"_s, m_dbPath } };
    QString m_secretaire;
    QString m_inscriptionId;

    // velaro-server run for one command; its exit code and standard error.
    static std::pair<int, QString> lancer(const QStringList &arguments)
    {
        // A command that cannot start or lasts more than 60 s gives -1, which differs from the 0
        // and the 1 the slots expect.
        QProcess processus;
        processus.start(QStringLiteral(VELARO_SERVER_PATH), arguments);
        if (!processus.waitForFinished(60000))
            return { -1, {} };
        return { processus.exitCode(), QString::fromUtf8(processus.readAllStandardError()) };
    }

    static qint64 nombrePaiements(const QString &chemin)
    {
        Database db(chemin);
        Statement compte(db, "SELECT count(*) FROM paiements");
        return compte.step() ? compte.columnInt64(0) : -1;
    }

    bool encaisser()
    {
        const QJsonObject corps { { u"inscription_id"_s, m_inscriptionId }, { u"montant"_s, 100 },
            { u"mode"_s, u"ESPECES"_s } };
        // A request that times out has status 0, so it counts as a failure too.
        return m_server.post(u"/paiements"_s, corps, m_secretaire).status == 201;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_secretaire = m_server.jeton(kSecretaire);
        const QString classeId = m_server.get(u"/classes"_s, m_secretaire).arr().first().toObject().value(u"id"_s).toString();
        const HttpReply eleve = m_server.post(u"/eleves"_s,
            QJsonObject { { u"nom"_s, u"Sauvegarde"_s }, { u"prenom"_s, u"Awa"_s }, { u"classe_id"_s, classeId },
                { u"parent_nom"_s, u"Koné"_s }, { u"parent_telephone"_s, u"70112233"_s },
                { u"forcer_capacite"_s, true } },
            m_secretaire);
        QCOMPARE(eleve.status, 201);
        m_inscriptionId = eleve.obj().value(u"inscription"_s).toObject().value(u"id"_s).toString();
    }

    void copieCoherentePendantLesEncaissements()
    {
        for (int i = 0; i < 20; ++i)
            QVERIFY(encaisser());
        // Lower bound, read before the backup starts: these payments are already committed, so the
        // copy must hold them.
        const qint64 avant = nombrePaiements(m_dbPath);
        const QString copie = m_dir.filePath(u"copie.sqlite"_s);

        QProcess sauvegarde;
        sauvegarde.start(QStringLiteral(VELARO_SERVER_PATH), { u"--db"_s, m_dbPath, u"--backup"_s, copie });
        QVERIFY(sauvegarde.waitForStarted(10000));
        // The cashier goes on collecting while the copy is made.
        while (sauvegarde.state() != QProcess::NotRunning) {
            QVERIFY(encaisser());
            // The short wait paces the payments and lets QProcess notice the exit, which ends the
            // loop.
            sauvegarde.waitForFinished(10);
        }
        QCOMPARE(sauvegarde.exitCode(), 0);
        // Password hashes and the families' data: whatever the umask, the owner alone reads the copy.
        const QFileDevice::Permissions autres = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(copie).permissions() & autres, QFileDevice::Permissions {});
        // Upper bound, read once the backup has ended. With 120 payments before and 135 after, a
        // copy of 128 passes and one of 119 or 136 fails.
        const qint64 apres = nombrePaiements(m_dbPath);

        const qint64 copies = nombrePaiements(copie);
        QVERIFY2(copies >= avant && copies <= apres, qPrintable(u"%1 ≤ %2 ≤ %3"_s.arg(avant).arg(copies).arg(apres)));
        Database db(copie);
        // SQLite answers a single row "ok" when it finds no damage; otherwise the rows describe
        // the problems.
        Statement integrite(db, "PRAGMA integrity_check");
        QVERIFY(integrite.step());
        QCOMPARE(integrite.columnText(0), u"ok"_s);
        // The copy stands alone, without a write-ahead log beside it.
        QVERIFY(!QFile::exists(copie + u"-wal"_s) || QFileInfo(copie + u"-wal"_s).size() == 0);

        // Never over an existing file.
        const auto [code, message] = lancer({ u"--db"_s, m_dbPath, u"--backup"_s, copie });
        QCOMPARE(code, 1);
        QVERIFY(message.contains(u"existe déjà"_s));

        // Put back into another file: the same payments.
        const QString restauree = m_dir.filePath(u"restauree.sqlite"_s);
        // The target does not exist yet, and the live server's file is not involved.
        QCOMPARE(lancer({ u"--db"_s, restauree, u"--restore"_s, copie }).first, 0);
        QCOMPARE(nombrePaiements(restauree), copies);
    }

    void uneCopieAbimeeNEstNiRestaureeNiCopiee()
    {
        const QString abimee = m_dir.filePath(u"abimee.sqlite"_s);
        QFile fichier(abimee);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header, which these 8192 identical bytes lack, so it
        // cannot be read as a database.
        fichier.write(QByteArray(8192, 'x'));
        fichier.close();
        const QString cible = m_dir.filePath(u"cible.sqlite"_s);
        const auto [code, message] = lancer({ u"--db"_s, cible, u"--restore"_s, abimee });
        QCOMPARE(code, 1);
        QVERIFY(!message.isEmpty());

        // A backup that fails leaves nothing behind: no half copy, nothing to block the next one.
        const QString copie = m_dir.filePath(u"copie-abimee.sqlite"_s);
        QCOMPARE(lancer({ u"--db"_s, abimee, u"--backup"_s, copie }).first, 1);
        // A leftover file would make the next backup to this path fail, as the refusal in the slot
        // above shows.
        QVERIFY(!QFile::exists(copie));
    }
};

QTEST_GUILESS_MAIN(SauvegardeTest)
#include "sauvegarde_test.moc"
