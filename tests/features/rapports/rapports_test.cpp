/*
 * Runs the report exports from controller to disk against a scripted HTTP server and an opener
 * that records paths. A queued answer goes through the API client and the repository and ends as a
 * file; the export returns its path, and the opener records the same path. Tests queue the answer
 * first, then await the task, then compare the request, the file name, the bytes and the busy
 * state. Each test and each data row gets a new fixture and controller, while the opener is one
 * shared object whose recorded paths are cleared in between.
 */
#include "core/utils/pdf_download_io.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/rapports/domain/exports_rapports.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The reports screen's exports: their requests, the file handed to the desktop, one at a time.
class RapportsTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    RecordingDocumentOpener m_opener;
    // Not reset in cleanup: the next init replaces it, after the controller that was built on it
    // is gone.
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<RapportsRepository> m_rapports;
    std::unique_ptr<ControleurRapports> m_controleur;

    // An unreadable file gives a marker instead of empty bytes, so a missing file cannot pass for
    // the empty export that exportDesRetardsSansQuery expects.
    static QByteArray contenu(const QString &chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<illisible>");
    }

private slots:
    void init()
    {
        // Must come first: the lines below use the fixture's connectivity, folder and API client.
        // If it fails, Qt Test skips the test function.
        QVERIFY(ouvrirFixture());
        m_connectivity->setOnline(true);
        m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.filePath(u"tmp"_s));
        m_rapports = std::make_unique<RapportsRepository>(*m_api);
        m_controleur = std::make_unique<ControleurRapports>(*m_rapports, *m_documents);
    }

    void cleanup()
    {
        // The controller goes before the repository it was given, and both go before the fixture
        // closes the API client underneath them.
        m_controleur.reset();
        m_rapports.reset();
        fermerFixture();
        m_opener.chemins.clear();
    }

    void periodes_data()
    {
        QTest::addColumn<QString>("choisie");
        QTest::addColumn<QString>("retenue");
        QTest::addColumn<QString>("fichier");
        QTest::newRow("jour") << u"jour"_s << u"jour"_s << u"encaissements-jour.csv"_s;
        QTest::newRow("semaine") << u"semaine"_s << u"semaine"_s << u"encaissements-semaine.csv"_s;
        QTest::newRow("année") << u"annee"_s << u"annee"_s << u"encaissements-annee.csv"_s;
        // From here on the rows are values outside the offered list, and they fall back to "mois".
        // "ANNEE" shows that the match is case-sensitive, and "../../x" that such text does not
        // end up in the file name.
        QTest::newRow("choix effacé") << QString() << u"mois"_s << u"encaissements-mois.csv"_s;
        QTest::newRow("inconnue") << u"ANNEE"_s << u"mois"_s << u"encaissements-mois.csv"_s;
        QTest::newRow("chemin") << u"../../x"_s << u"mois"_s << u"encaissements-mois.csv"_s;
    }

    void periodes()
    {
        QFETCH(QString, choisie);
        QFETCH(QString, retenue);
        QFETCH(QString, fichier);
        // Moves to a different period first, so that the next call has something to change. The
        // fallback rows thus start from "jour", which tells a return to "mois" apart from a setter
        // that ignored the value or a controller still at its initial "mois".
        m_controleur->setPeriode(u"jour"_s == choisie ? u"annee"_s : u"jour"_s);
        m_controleur->setPeriode(choisie);
        QCOMPARE(m_controleur->periode(), retenue);
        QCOMPARE(m_controleur->fichierEncaissements(), fichier);
    }

    void periodesOffertesEtInitiale()
    {
        QCOMPARE(m_controleur->periode(), u"mois"_s);
        QStringList offertes;
        // Joins value and label into one string per entry, so a single comparison checks the
        // order, the values and the wording.
        for (const QVariant &p : m_controleur->periodes())
            offertes << p.toMap().value(u"valeur"_s).toString() + u'=' + p.toMap().value(u"libelle"_s).toString();
        QCOMPARE(offertes,
            (QStringList { u"jour=Aujourd’hui"_s, u"semaine=Cette semaine"_s, u"mois=Ce mois"_s,
                u"annee=Année scolaire"_s }));
    }

    void exportDeLAnnee()
    {
        m_controleur->setPeriode(u"annee"_s);
        // The literal is split after \xBF because a hex escape takes in every hex digit that
        // follows, and "Da" of "Date" would be read as part of it.
        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "\xEF\xBB\xBF" "Date;\xC3\x89l\xC3\xA8ve;Montant\r\n", "text/csv"));
        // The export returns an optional task; dereferencing it is valid because no other export
        // is running on this new controller.
        const QString chemin = TestTask::await(std::move(*m_controleur->exporterEncaissements()));
        QCOMPARE(requetes(*m_server), QStringList { u"GET /rapports/encaissements.csv"_s });
        // The period travels in the query, which the list compared above leaves out.
        QCOMPARE(m_server->requests().last().query.toString(), u"periode=annee"_s);
        QCOMPARE(QFileInfo(chemin).fileName(), u"encaissements-annee.csv"_s);
        QCOMPARE(m_opener.chemins, QStringList { chemin });
        // The bytes are kept as received, byte order mark included.
        QCOMPARE(contenu(chemin), QByteArray("\xEF\xBB\xBF" "Date;\xC3\x89l\xC3\xA8ve;Montant\r\n"));
        QCOMPARE(m_controleur->messagePret(m_controleur->fichierEncaissements()),
            u"Export encaissements-annee.csv prêt."_s);
        QVERIFY(!m_controleur->occupe());
    }

    void exportDesRetardsSansQuery()
    {
        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, QByteArray(), "text/csv"));
        const QString chemin = TestTask::await(std::move(*m_controleur->exporterRetards()));
        QCOMPARE(requetes(*m_server), QStringList { u"GET /rapports/retards.csv"_s });
        QVERIFY(m_server->requests().last().query.isEmpty());
        // A lone trailing "?" would also parse as an empty query, so the raw path is checked as
        // well.
        QVERIFY(!m_server->requests().last().rawPath.contains('?'));
        QCOMPARE(QFileInfo(chemin).fileName(), u"retards.csv"_s);
        // An empty answer is an empty file, still opened.
        QCOMPARE(contenu(chemin), QByteArray());
        QCOMPARE(m_opener.chemins.size(), 1);
    }

    // While one export runs, neither export starts; once it ends, the next one does.
    void unExportALaFois()
    {
        // Attached before the first export, so that it sees the change to busy as well as the
        // change back.
        QSignalSpy occupe(m_controleur.get(), &ControleurRapports::occupeChanged);
        m_server->enqueue(ScriptedHttpServer::Answer::hold());
        auto premier = m_controleur->exporterRetards();
        QVERIFY(premier.has_value());
        QVERIFY(m_controleur->occupe());
        // The request leaves through the event loop; waiting until the server holds it makes the
        // request count below meaningful and gives answerHeld something to answer.
        QTRY_COMPARE(m_server->heldCount(), 1);

        QVERIFY(!m_controleur->exporterEncaissements().has_value());
        QVERIFY(!m_controleur->exporterRetards().has_value());
        QJSEngine engine;
        // Without this, the engine would take ownership of a parentless object and could delete
        // what the unique_ptr owns. It has to be set before newQObject wraps the controller.
        QJSEngine::setObjectOwnership(m_controleur.get(), QJSEngine::CppOwnership);
        engine.globalObject().setProperty(u"rapports"_s, engine.newQObject(m_controleur.get()));
        engine.evaluate(u"var appels = 0; function rappel() { appels++ }"_s);
        // The script entry point reports a refusal as false, where the C++ one returns an empty
        // optional.
        QCOMPARE(engine.evaluate(u"rapports.telechargerEncaissements(rappel)"_s).toBool(), false);
        QCOMPARE(m_server->requests().size(), 1);

        QVERIFY(m_server->answerHeld(ScriptedHttpServer::Answer::bytes(200, "a;b\r\n", "text/csv")));
        TestTask::await(std::move(*premier));
        QVERIFY(!m_controleur->occupe());
        // One change when the export starts and one when it ends; the three refused calls in
        // between add none.
        QCOMPARE(occupe.size(), 2);
        // A refused call drops its callback: it is not kept and run when the first export ends.
        QCOMPARE(engine.evaluate(u"appels"_s).toInt(), 0);

        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "a;b\r\n", "text/csv"));
        QCOMPARE(engine.evaluate(u"rapports.telechargerEncaissements(rappel)"_s).toBool(), true);
        // The callback runs only after the download, hence the wait. The total of 1 belongs to the
        // accepted call alone.
        QTRY_COMPARE(engine.evaluate(u"appels"_s).toInt(), 1);
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_opener.chemins.size(), 2);
    }

    // A refusal shows the server's message, opens nothing and leaves the screen ready.
    void echecs_data()
    {
        QTest::addColumn<int>("statut");
        QTest::addColumn<bool>("ouvre");
        QTest::addColumn<QString>("message");
        // The opener would accept here, so the failure can only come from the 422 answer. In the
        // next row the download succeeds and the opener refuses, so the message is the
        // application's own.
        QTest::newRow("refus du serveur") << 422 << true << u"Aucune année scolaire active."_s;
        QTest::newRow("document impossible à ouvrir") << 200 << false
                                                      << u"Impossible d’ouvrir le document «\u202Fretards.csv\u202F»\u202F: aucune "
                                                         u"application n’est disponible."_s;
    }

    void echecs()
    {
        QFETCH(int, statut);
        QFETCH(bool, ouvre);
        QFETCH(QString, message);
        m_opener.reponse = ouvre;
        if (statut == 200)
            m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "x", "text/csv"));
        else
            m_server->enqueue(ScriptedHttpServer::Answer::json(statut,
                QJsonObject { { u"code"_s, u"VALIDATION_ERROR"_s }, { u"message"_s, message } }));
        // Both kinds of failure come out of the same task as an ApiError, so one check covers
        // them.
        const ApiError e = erreur(std::move(*m_controleur->exporterRetards()));
        QCOMPARE(e.message(), message);
        // The busy state must end on failure too, otherwise every later export would be refused.
        QVERIFY(!m_controleur->occupe());
    }
};

QTEST_GUILESS_MAIN(RapportsTest)
#include "rapports_test.moc"
