#include "core/utils/pdf_download_io.h"
#include "support/recording_document_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Names come from the server or from a choice on screen: whatever they hold, the file lands in its own
// folder inside the private one, under the cleaned name.
class PdfDownloadIoTest : public QObject {
    Q_OBJECT

private slots:
    void nomNettoyeDansLeDossier_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("reçu") << u"recu-REC-000012.pdf"_s << u"recu-REC-000012.pdf"_s;
        QTest::newRow("espaces et accents") << u"reçu 1.pdf"_s << u"re_u_1.pdf"_s;
        QTest::newRow("remontée") << u"../../.ssh/authorized_keys"_s << u".._.._.ssh_authorized_keys"_s;
        QTest::newRow("chemin absolu") << u"/etc/encaissements-mois.csv"_s << u"_etc_encaissements-mois.csv"_s;
        QTest::newRow("antislash") << u"..\\..\\x.csv"_s << u".._.._x.csv"_s;
        QTest::newRow("parent seul") << u".."_s << u"document"_s;
        QTest::newRow("vide") << QString() << u"document"_s;
    }

    void nomNettoyeDansLeDossier()
    {
        QFETCH(QString, nom);
        QFETCH(QString, attendu);
        QTemporaryDir dir;
        RecordingDocumentOpener opener;
        PdfDownloadIo io(opener, dir.filePath(u"tmp"_s));
        const QString chemin = io.openPdfBytes("a;b\r\n", nom);
        const QFileInfo info(chemin);
        QCOMPARE(info.fileName(), attendu);
        QVERIFY(info.isFile());
        // Its own fresh folder inside this run's folder of the private one.
        QCOMPARE(QFileInfo(QFileInfo(info.absolutePath()).absolutePath()).absolutePath(),
            QFileInfo(io.dossierPrive()).absoluteFilePath());
        QCOMPARE(opener.chemins, QStringList { chemin });
    }

    // A document removed before the daily sweep goes with its folder; a file elsewhere is left alone.
    void retirer()
    {
        QTemporaryDir dir;
        RecordingDocumentOpener opener;
        PdfDownloadIo io(opener, dir.filePath(u"tmp"_s));
        const QString chemin = io.openPdfBytes("%PDF", u"identifiants-M-1.pdf"_s);
        const QString autre = io.openPdfBytes("%PDF", u"recu.pdf"_s);
        const QString ailleurs = dir.filePath(u"garder.pdf"_s);
        QFile f(ailleurs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        io.retirer(chemin);
        io.retirer(ailleurs);
        io.retirer(io.dossierPrive() + u"/../garder.pdf"_s);
        QVERIFY(!QFileInfo::exists(chemin));
        QVERIFY(!QFileInfo::exists(QFileInfo(chemin).absolutePath()));
        QVERIFY(QFileInfo::exists(autre));
        QVERIFY(QFileInfo::exists(ailleurs));
    }
};

QTEST_GUILESS_MAIN(PdfDownloadIoTest)
#include "pdf_download_io_test.moc"
