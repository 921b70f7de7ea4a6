#include "core/utils/pdf_download_io.h"
#include "core/utils/registre_documents.h"
#include "support/recording_document_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct AfficheurEnregistreur : AfficheurDocuments {
    void afficher(const QString &chemin, const QString &, bool recu) override
    {
        chemins.append(chemin);
        recus.append(recu);
    }
    QStringList chemins;
    QList<bool> recus;
};

void ecrire(const QString &chemin, const QByteArray &octets = "x")
{
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// The PID of a process that has ended.
qint64 pidTermine()
{
    QProcess p;
    p.start(u"true"_s, {});
    if (!p.waitForStarted())
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

} // namespace

// Documents with names and amounts never outlive the run that wrote them: removed when it ends,
// and at the next start when it crashed; a run still going keeps its own.
class RegistreDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void nettoyerALaFin()
    {
        QTemporaryDir dir;
        RecordingDocumentOpener opener;
        AfficheurEnregistreur afficheur;
        QString chemin;
        QString session;
        {
            PdfDownloadIo io(opener, dir.filePath(u"tmp"_s));
            io.setAfficheur(&afficheur);
            chemin = io.openPdfBytes("%PDF-1.4", u"recu-REC-1.pdf"_s, true);
            // The view shows it; the desktop is not asked.
            QCOMPARE(afficheur.chemins, QStringList { chemin });
            QCOMPARE(afficheur.recus, QList<bool> { true });
            QVERIFY(opener.chemins.isEmpty());
            QVERIFY(QFileInfo(chemin).isFile());
            session = QFileInfo(QFileInfo(chemin).absolutePath()).absolutePath();
            QVERIFY(QFileInfo::exists(session + u".lock"_s));
            io.nettoyer();
            QVERIFY(!QFileInfo::exists(chemin));
            QVERIFY(!QFileInfo::exists(session));
            QVERIFY(!QFileInfo::exists(session + u".lock"_s));
            // Documents after a clean-up go to a new run folder; the end of the object takes it.
            chemin = io.openPdfBytes("%PDF-1.4", u"liste.pdf"_s);
            session = QFileInfo(QFileInfo(chemin).absolutePath()).absolutePath();
            QVERIFY(QFileInfo(chemin).isFile());
        }
        QVERIFY(!QFileInfo::exists(session));
        QVERIFY(!QFileInfo::exists(session + u".lock"_s));
    }

    void balayerLesRestesDUnPlantage()
    {
        QTemporaryDir dir;
        const QString prive = dir.filePath(u"prive"_s);
        QVERIFY(QDir().mkpath(prive));

        // A run still going: its folder stays.
        RegistreDocumentsTemporaires enCours(prive);
        const QString vivant = enCours.dossierSession();
        QVERIFY(!vivant.isEmpty());
        ecrire(vivant + u"/a.pdf"_s);
        enCours.inscrire(vivant + u"/a.pdf"_s);

        // A run that crashed: its lock names a process that has ended.
        const QString mort = QDir(prive).filePath(u"session-mort"_s);
        QVERIFY(QDir().mkpath(mort + u"/x"_s));
        ecrire(mort + u"/x/recu.pdf"_s);
        {
            QLockFile verrou(mort + u".lock"_s);
            QVERIFY(verrou.tryLock(0));
            QFile f(mort + u".lock"_s);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray contenu = f.readAll();
            f.close();
            verrou.unlock();
            const qint64 pid = pidTermine();
            QVERIFY(pid > 0);
            contenu = QByteArray::number(pid) + contenu.mid(contenu.indexOf('\n'));
            ecrire(mort + u".lock"_s, contenu);
        }
        // An older version's folder (no lock) and a loose file.
        const QString ancien = QDir(prive).filePath(u"0123abcd"_s);
        QVERIFY(QDir().mkpath(ancien));
        ecrire(ancien + u"/identifiants.pdf"_s);
        ecrire(QDir(prive).filePath(u"export.csv"_s));

        QCOMPARE(RegistreDocumentsTemporaires::balayerRestes(prive), 3);
        QVERIFY(!QFileInfo::exists(mort));
        QVERIFY(!QFileInfo::exists(mort + u".lock"_s));
        QVERIFY(!QFileInfo::exists(ancien));
        QVERIFY(!QFileInfo::exists(QDir(prive).filePath(u"export.csv"_s)));
        QVERIFY(QFileInfo::exists(vivant + u"/a.pdf"_s));
        QVERIFY(QFileInfo::exists(vivant + u".lock"_s));

        enCours.nettoyer();
        QCOMPARE(QDir(prive).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(RegistreDocumentsTest)
#include "registre_documents_test.moc"
