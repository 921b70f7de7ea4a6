#include "core/utils/pdf_download_io.h"
#include "core/utils/recu_provisoire_pdf.h"

#include "support/pdf_texte.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QJsonObject payloadHorsLigne()
{
    return {
        { u"id"_s, u"6f1c2a8e-3b5d-4c7e-9a1f-2d3e4f5a6b7c"_s },
        { u"inscription_id"_s, u"ins-1"_s },
        { u"numero_recu"_s, u"REC-LOCAL-1A2B3C4D"_s },
        { u"montant"_s, qint64(25000) },
        { u"mode"_s, u"ESPECES"_s },
        { u"reference_externe"_s, QJsonValue::Null },
        { u"montant_remis"_s, qint64(30000) },
        { u"monnaie"_s, qint64(5000) },
        { u"date_paiement"_s, u"2026-01-05"_s },
        { u"statut"_s, u"VALIDE"_s },
    };
}

// pdftotext -layout may put several spaces between words.
QString simplifie(const QString &s)
{
    return s.simplified();
}

mode_t modeDe(const QString &chemin)
{
    struct stat st { };
    ::lstat(QFile::encodeName(chemin).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class RecuProvisoireTest : public QObject {
    Q_OBJECT

private slots:
    void recuComplet()
    {
        const QByteArray pdf = genererPdfRecuProvisoire(payloadHorsLigne());
        const QStringList pages = pdf_texte::pages(pdf);
        QCOMPARE(pages.size(), 1);
        const QString t = simplifie(pages.first());
        for (const QString &attendu : {
                 u"VELARO"_s,
                 u"REÇU PROVISOIRE"_s,
                 u"Ce numéro sera remplacé par le numéro définitif à la synchronisation."_s,
                 u"N° REC-LOCAL-1A2B3C4D"_s,
                 u"Date : 2026-01-05"_s,
                 u"Montant : 25000"_s,
                 u"Mode : ESPECES"_s,
                 // "P-" and the id's first ten characters without dashes, for the verification.
                 u"Code de vérification : P-6F1C2A8E3B"_s,
                 u"Document hors ligne — usage interne VELARO."_s,
             })
            QVERIFY2(t.contains(attendu), qPrintable(attendu + u"\n---\n"_s + t));

        const QString infos = pdf_texte::infos(pdf);
        // A5 portrait (the writer rounds 419.53 x 595.28 to whole points).
        QVERIFY2(
            infos.contains(QRegularExpression(u"Page size:\\s+420 x 595 pts \\(A5\\)"_s)), qPrintable(infos));
        QVERIFY(infos.contains(QRegularExpression(u"Title:\\s+Reçu provisoire REC-LOCAL-1A2B3C4D"_s)));

        // The footer sits at the bottom of the page, above the 24-point margin.
        const auto mots = pdf_texte::mots(pdf);
        QVERIFY(!mots.isEmpty());
        QCOMPARE(mots.constLast().texte, u"VELARO."_s);
        QVERIFY(mots.constLast().yMax > 595 - 24 - 12 && mots.constLast().yMax <= 595 - 24 + 1);
    }

    void cleManquante()
    {
        // A missing key prints a dash rather than "null" on a document handed to a parent.
        QJsonObject payload = payloadHorsLigne();
        payload.remove(u"date_paiement"_s);
        const QString t = simplifie(pdf_texte::texte(genererPdfRecuProvisoire(payload)));
        QVERIFY(t.contains(u"Montant : 25000"_s));
        QVERIFY(t.contains(u"Montant : 25000 Mode : ESPECES"_s)); // plain digits, no words
        QVERIFY(t.contains(u"Date : —"_s));
        QVERIFY(!t.contains(u"null"_s));
        QVERIFY(!t.contains(u"Élève"_s));
        QVERIFY(!t.contains(u"vingt"_s));
    }

    void nettoyageDuNom_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("propre");
        QTest::newRow("provisional receipt")
            << u"recu-REC-LOCAL-1A2B3C4D.pdf"_s << u"recu-REC-LOCAL-1A2B3C4D.pdf"_s;
        QTest::newRow("spaces and accents") << u"reçu 1.pdf"_s << u"re_u_1.pdf"_s;
        QTest::newRow("runs become one") << u"a  /\\:b.csv"_s << u"a_b.csv"_s;
        QTest::newRow("path climbing") << u"../../etc/passwd"_s << u".._.._etc_passwd"_s;
        QTest::newRow("dot dot") << u".."_s << u"document"_s;
        QTest::newRow("empty") << QString() << u"document"_s;
    }

    void nettoyageDuNom()
    {
        QFETCH(QString, nom);
        QFETCH(QString, propre);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        RecordingDocumentOpener opener;
        PdfDownloadIo io(opener, tmp.path());

        // The file lands under its cleaned name, in its own folder of this run's folder of the private
        // one, whatever it asked.
        const QFileInfo ecrit(io.openPdfBytes("x", nom));
        QCOMPARE(ecrit.fileName(), propre);
        QCOMPARE(QFileInfo(QFileInfo(ecrit.absolutePath()).absolutePath()).absolutePath(),
            QFileInfo(io.dossierPrive()).absoluteFilePath());
    }

    void ouvertureDansUnDossierPrive()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        RecordingDocumentOpener opener;
        PdfDownloadIo io(opener, tmp.path());
        const QByteArray octets = genererPdfRecuProvisoire(payloadHorsLigne());

        const QString chemin = io.openPdfBytes(octets, u"recu-REC-LOCAL-1A2B3C4D.pdf"_s);
        QCOMPARE(opener.chemins, QStringList { chemin });
        QCOMPARE(QFileInfo(chemin).fileName(), u"recu-REC-LOCAL-1A2B3C4D.pdf"_s);
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), octets);
        QCOMPARE(modeDe(chemin), mode_t(0600));

        // Private per-user folder 0700, this run's folder (0700), then a folder of its own with an
        // unforeseeable name.
        const QString prive = tmp.path() + u"/velaro-%1"_s.arg(::geteuid());
        QCOMPARE(modeDe(prive), mode_t(0700));
        const QString propre = QFileInfo(chemin).absolutePath();
        const QString session = QFileInfo(propre).absolutePath();
        QCOMPARE(QFileInfo(session).absolutePath(), prive);
        QCOMPARE(modeDe(session), mode_t(0700));
        QVERIFY(QFileInfo(propre).fileName().contains(QRegularExpression(u"^[0-9a-f]{32}$"_s)));
        QCOMPARE(modeDe(propre), mode_t(0700));

        // The same document twice: two files, both intact, never one written over the other.
        const QString second = io.openPdfBytes("%PDF-autre", u"recu-REC-LOCAL-1A2B3C4D.pdf"_s);
        QVERIFY(second != chemin);
        QCOMPARE(opener.chemins.size(), 2);
        QFile f2(second);
        QVERIFY(f2.open(QIODevice::ReadOnly));
        QCOMPARE(f2.readAll(), QByteArray("%PDF-autre"));
    }

    void dossierPriveResserreOuRefuse()
    {
        QTemporaryDir tmp;
        RecordingDocumentOpener opener;
        PdfDownloadIo io(opener, tmp.path());
        const QString prive = tmp.path() + u"/velaro-%1"_s.arg(::geteuid());

        // Our own folder left open to others is closed again.
        QVERIFY(QDir().mkdir(prive));
        QVERIFY(::chmod(QFile::encodeName(prive).constData(), 0777) == 0);
        io.openPdfBytes("x", u"a.pdf"_s);
        QCOMPARE(modeDe(prive), mode_t(0700));

        // A link planted in its place is refused, and nothing is written through it.
        QTemporaryDir ailleurs;
        QVERIFY(QDir(prive).removeRecursively());
        QVERIFY(QFile::link(ailleurs.path(), prive));
        QVERIFY_THROWS_EXCEPTION(DocumentErreur, io.openPdfBytes("x", u"b.pdf"_s));
        QVERIFY(QDir(ailleurs.path()).isEmpty());
        QCOMPARE(opener.chemins.size(), 1);
    }

    void echecDOuvertureRemonte()
    {
        QTemporaryDir tmp;
        RecordingDocumentOpener opener;
        opener.reponse = false;
        PdfDownloadIo io(opener, tmp.path());
        try {
            io.openPdfBytes("x", u"liste-eleves-6e.pdf"_s);
            QFAIL("no error raised");
        } catch (const DocumentErreur &e) {
            QVERIFY(e.message().contains(u"liste-eleves-6e.pdf"_s));
        }
    }

    void ecritureImpossibleRemonte()
    {
        QTemporaryDir tmp;
        RecordingDocumentOpener opener;
        // The temporary folder is a file: nothing can be created under it.
        const QString fichier = tmp.filePath(u"pas-un-dossier"_s);
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        PdfDownloadIo io(opener, fichier);
        QVERIFY_THROWS_EXCEPTION(DocumentErreur, io.openPdfBytes("x", u"a.pdf"_s));
        QVERIFY(opener.chemins.isEmpty());
    }
};

QTEST_MAIN(RecuProvisoireTest)
#include "recu_provisoire_pdf_test.moc"
