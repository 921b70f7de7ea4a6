/*
 * Checks how the server's figures become charts, at three levels. Pure functions turn figures into
 * chart data and choose an axis scale; a model derives the table, the bar values, the CSV and the
 * text description from that data; a controller fetches the figures, fills the models and exports
 * them. The first two are tested on figures built in memory, the controller against a scripted
 * HTTP server whose answers are queued before the request. The controller also listens to the
 * reports controller, whose period decides which receipts it asks for.
 */
#include "core/utils/pdf_download_io.h"
#include "features/auth/application/etat_session.h"
#include "features/rapports/application/controleur_graphiques.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/rapports/application/modele_graphique.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/rapports/domain/graphiques.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Narrow no-break space, expected between groups of thousands and before the percent sign. An
// ordinary space in its place would make the comparisons fail.
const QString nnbsp = u"\u202F"_s;

// Builds consecutive months from September 2026. The amount collected grows by 100,000 a month and
// the amount due stays at 150,000, so index 1 holds 200,000 and 150,000. The second class owes
// nothing and has no rate.
FiguresAnnee annee(int nombreMois)
{
    FiguresAnnee f;
    QDate m(2026, 9, 1);
    for (int i = 0; i < nombreMois; ++i, m = m.addMonths(1))
        f.mois.append({ m.toString(u"yyyy-MM"_s), 100'000 * (i + 1), 150'000 });
    f.classes = { { u"c1"_s, u"CP1"_s, 200'000, 150'000, 75 }, { u"c2"_s, u"6e A"_s, 0, 0, std::nullopt } };
    return f;
}

// October has collected 0 while the second class has a null rate: a real zero and a missing value,
// which the charts must keep apart.
QJsonObject anneeJson()
{
    return { { u"mois"_s,
                 QJsonArray { QJsonObject { { u"mois"_s, u"2026-09"_s }, { u"encaisse"_s, 1'250'000 }, { u"du"_s, 2'000'000 } },
                     QJsonObject { { u"mois"_s, u"2026-10"_s }, { u"encaisse"_s, 0 }, { u"du"_s, 500'000 } } } },
        { u"classes"_s,
            QJsonArray { QJsonObject { { u"classe_id"_s, u"c1"_s }, { u"classe"_s, u"CP1"_s }, { u"du"_s, 100 },
                             { u"recouvre"_s, 50 }, { u"taux_pct"_s, 50 } },
                QJsonObject { { u"classe_id"_s, u"c2"_s }, { u"classe"_s, u"Tle D"_s }, { u"du"_s, 0 },
                    { u"recouvre"_s, 0 }, { u"taux_pct"_s, QJsonValue::Null } } } } };
}

// The same amount goes into both breakdowns. Tests vary only the period and the amount, which is
// enough to tell which of two answers was kept.
QJsonObject encaissementsJson(const QString &periode, qint64 especes)
{
    return { { u"periode"_s, periode },
        { u"par_mode"_s,
            QJsonArray { QJsonObject { { u"mode"_s, u"ESPECES"_s }, { u"libelle"_s, u"Espèces"_s },
                { u"montant"_s, especes }, { u"nombre"_s, 3 } } } },
        { u"par_caissier"_s,
            QJsonArray { QJsonObject { { u"utilisateur_id"_s, u"u1"_s }, { u"nom"_s, u"Awa Koné"_s },
                { u"montant"_s, especes }, { u"nombre"_s, 3 } } } } };
}

} // namespace

// What the charts show of the server's figures, their tables, CSV and text alternative, and the
// controller that fetches them.
class GraphiquesTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // Held by value, so unlike the objects below it lives through all the tests. cleanup empties
    // its recorded paths, otherwise an export test would also see those of earlier tests.
    RecordingDocumentOpener m_opener;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<RapportsRepository> m_rapports;
    std::unique_ptr<EtatSession> m_session;
    std::unique_ptr<ControleurRapports> m_controleurRapports;
    std::unique_ptr<ControleurGraphiques> m_controleur;

private slots:
    void init()
    {
        // Must come first: the client, the server and the temporary folder used below belong to
        // the fixture. If it fails, init returns here and Qt Test does not run the test.
        QVERIFY(ouvrirFixture());
        m_connectivity->setOnline(true);
        m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.filePath(u"tmp"_s));
        m_rapports = std::make_unique<RapportsRepository>(*m_api);
        m_session = std::make_unique<EtatSession>();
        m_controleurRapports = std::make_unique<ControleurRapports>(*m_rapports, *m_documents);
        m_controleur = std::make_unique<ControleurGraphiques>(*m_rapports, *m_documents, *m_session, *m_controleurRapports);
    }

    void cleanup()
    {
        // Released before the objects it was built on, and the repository before the fixture that
        // holds its client.
        m_controleur.reset();
        m_controleurRapports.reset();
        m_rapports.reset();
        fermerFixture();
        m_opener.chemins.clear();
    }

    void mois_data()
    {
        QTest::addColumn<int>("nombre");
        QTest::addColumn<QString>("premiere");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("a school year") << 10 << u"sept."_s << u"Septembre 2026"_s;
        // Fourteen months from September 2026 include September and October twice. The short axis
        // label then needs its year, "sept. 26", while the full label carries it in both cases.
        QTest::newRow("more than twelve months: the year shown") << 14 << u"sept. 26"_s << u"Septembre 2026"_s;
    }
    void mois()
    {
        QFETCH(int, nombre);
        QFETCH(QString, premiere);
        QFETCH(QString, libelle);
        const DonneesGraphique d = graphiques::encaissementsParMois(annee(nombre), u"XOF"_s);
        QCOMPARE(d.categories.size(), nombre);
        QCOMPARE(d.categories.first(), premiere);
        QCOMPARE(d.libelles.first(), libelle);
        QCOMPARE(d.series, (QStringList { u"Encaissé"_s, u"Échu dans le mois"_s }));
        QCOMPARE(d.valeurs.at(0).at(1), std::optional<qint64>(200'000));
        QCOMPARE(d.valeurs.at(1).at(1), std::optional<qint64>(150'000));
    }

    void echelle_data()
    {
        QTest::addColumn<qint64>("plusGrand");
        QTest::addColumn<qint64>("diviseur");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("titre");
        // With no amount the top of the axis is 1 and not 0, so that the axis keeps a height.
        QTest::newRow("nothing") << qint64(0) << qint64(1) << 1.0 << u"En F CFA"_s;
        QTest::newRow("small") << qint64(9'999) << qint64(1) << 10'000.0 << u"En F CFA"_s;
        // 881,000 divided by 1,000 gives 881, raised to the round value 1,000. In the same way
        // 23,400,000 becomes 23.4 million, raised to 25.
        QTest::newRow("thousands") << qint64(881'000) << qint64(1'000) << 1'000.0 << u"En milliers de F CFA"_s;
        // 2,000,000 is still shown in thousands, and as 2,000 is already round it is kept as the
        // top, not raised to the next step.
        QTest::newRow("round top kept") << qint64(2'000'000) << qint64(1'000) << 2'000.0 << u"En milliers de F CFA"_s;
        QTest::newRow("millions") << qint64(23'400'000) << qint64(1'000'000) << 25.0 << u"En millions de F CFA"_s;
    }
    void echelle()
    {
        QFETCH(qint64, plusGrand);
        QFETCH(qint64, diviseur);
        QFETCH(double, maximum);
        QFETCH(QString, titre);
        // Two bars, the second half the first, so the scale has to follow the largest one.
        FiguresEncaissements f { u"mois"_s, { { u"Espèces"_s, plusGrand, 1 }, { u"Chèque"_s, plusGrand / 2, 1 } }, {} };
        const graphiques::Echelle e
            = graphiques::echelle(graphiques::encaissementsParMode(f, u"XOF"_s, u"Ce mois"_s));
        QCOMPARE(e.diviseur, diviseur);
        QCOMPARE(e.maximum, maximum);
        QCOMPARE(e.titre, titre);
        // Whatever the rounding, the tallest bar must fit: for 23,400,000 the top is 25 ×
        // 1,000,000.
        QVERIFY(e.maximum * double(e.diviseur) >= double(plusGrand));
    }

    // A class that owes nothing has no rate: a dash in the table, an empty CSV cell, no bar.
    void tableauCsvEtTexte()
    {
        ModeleGraphique modele;
        modele.definir(graphiques::recouvrementParClasse(annee(1)));
        QCOMPARE(modele.entetes(), (QStringList { u"Classe"_s, u"Taux de recouvrement"_s }));
        QCOMPARE(modele.lignes(),
            (QVariantList { QStringList { u"CP1"_s, u"75"_s + nnbsp + u'%' }, QStringList { u"6e A"_s, u"—"_s } }));
        // The bar list needs a number for each category, so the missing rate becomes 0.0 here. The
        // table and the description show a dash instead, which keeps it distinct from a true 0%.
        QCOMPARE(modele.series().first().toMap().value(u"valeurs"_s).toList(), (QVariantList { 75.0, 0.0 }));
        QCOMPARE(modele.maximum(), 100.0);
        // The file starts with a UTF-8 byte order mark and uses semicolons and CRLF. The literal
        // is split after \xBF because the C of "Classe" is a hex digit and would be read as part
        // of the escape.
        QCOMPARE(modele.csv(), QByteArray("\xEF\xBB\xBF" "Classe;Taux de recouvrement (%)\r\nCP1;75\r\n6e A;\r\n"));
        QCOMPARE(modele.description(),
            u"Taux de recouvrement par classe. CP1\u202F: Taux de recouvrement 75\u202F%\u202F; "
            u"6e A\u202F: Taux de recouvrement —."_s);
    }

    void montantsDansLeTableau()
    {
        ModeleGraphique modele;
        FiguresEncaissements f { u"jour"_s, {}, { { u"=Awa; Koné"_s, 1'250'000, 4 } } };
        modele.definir(graphiques::encaissementsParCaissier(f, u"XOF"_s, u"Aujourd’hui"_s));
        // The title uses the label passed in, the file name the period code "jour" from the
        // figures.
        QCOMPARE(modele.titre(), u"Encaissements par caissier — Aujourd’hui"_s);
        QCOMPARE(modele.nomFichier(), u"encaissements-par-caissier-jour.csv"_s);
        // One amount takes three forms: grouped with its currency in the table, divided by 1,000
        // for the bars, and whole without grouping in the CSV.
        QCOMPARE(modele.lignes(),
            (QVariantList { QStringList { u"=Awa; Koné"_s, u"1"_s + nnbsp + u"250"_s + nnbsp + u"000 F CFA"_s } }));
        // Divided for the axis, in thousands.
        QCOMPARE(modele.series().first().toMap().value(u"valeurs"_s).toList(), QVariantList { 1250.0 });
        // A name that looks like a formula never runs as one.
        QCOMPARE(modele.csv(), QByteArray("\xEF\xBB\xBF" "Caissier;Encaissé\r\n\"'=Awa; Kon\xC3\xA9\";1250000\r\n"));
        // Empty chart data must replace the previous content entirely. The title is empty too, so
        // the description begins with the separator.
        modele.definir({});
        QVERIFY(modele.vide());
        QCOMPARE(modele.description(), u"\u202F: aucune donnée."_s);
    }

    void anneeChargeeEtExportee()
    {
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, anneeJson()));
        TestTask::await(m_controleur->chargerAnneeTache());
        QCOMPARE(requetes(*m_server), QStringList { u"GET /rapports/graphiques/annee"_s });
        QCOMPARE(m_controleur->mensuel()->categories(), (QStringList { u"sept."_s, u"oct."_s }));
        QCOMPARE(m_controleur->classes()->categories(), (QStringList { u"CP1"_s, u"Tle D"_s }));
        QVERIFY(!m_controleur->chargementAnnee());
        QVERIFY(m_controleur->erreurAnnee().isEmpty());

        // The export returns the path of the file it wrote, and the opener must have received that
        // same path once.
        const QString chemin = m_controleur->exporterTache(*m_controleur->mensuel());
        QCOMPARE(QFileInfo(chemin).fileName(), u"encaissements-par-mois.csv"_s);
        QCOMPARE(m_opener.chemins, QStringList { chemin });
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // October's zero is written as 0, while a missing rate leaves its cell empty. The literal
        // is split before "chu" because c is a hex digit and would extend the \x89 escape.
        QCOMPARE(f.readAll(),
            QByteArray("\xEF\xBB\xBF" "Mois;Encaiss\xC3\xA9;\xC3\x89" "chu dans le mois\r\n"
                       "Septembre 2026;1250000;2000000\r\nOctobre 2026;0;500000\r\n"));

        // A failure keeps what is shown and says why.
        m_server->enqueue(ScriptedHttpServer::Answer::json(
            422, QJsonObject { { u"code"_s, u"VALIDATION_ERROR"_s }, { u"message"_s, u"Aucune année scolaire active."_s } }));
        TestTask::await(m_controleur->chargerAnneeTache());
        QCOMPARE(m_controleur->erreurAnnee(), u"Aucune année scolaire active."_s);
        QCOMPARE(m_controleur->mensuel()->categories().size(), 2);
    }

    // The period follows the reports screen; an answer overtaken by a newer request is dropped.
    void periodeSuivieEtReponsePerimeeIgnoree()
    {
        // The server keeps this first request open without answering, so that a newer one can
        // overtake it.
        m_server->enqueue(ScriptedHttpServer::Answer::hold());
        auto ancienne = m_controleur->chargerEncaissementsTache();
        // Wait until the server holds the first request before queuing the next answer, otherwise
        // the answer could go to the wrong request.
        QTRY_COMPARE(m_server->heldCount(), 1);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, encaissementsJson(u"jour"_s, 3000)));
        // Changing the period on the reports controller is enough to start the new request; the
        // test does not ask for a load itself.
        m_controleurRapports->setPeriode(u"jour"_s);
        QTRY_COMPARE(m_controleur->modes()->nomFichier(), u"encaissements-par-mode-jour.csv"_s);
        QVERIFY(m_controleur->modes()->titre().startsWith(u"Encaissements par mode — "_s));
        // The old answer is released only once the newer figures are shown. It carries 9,000 for
        // the month, so the 3,000 checked below proves that it was dropped.
        QVERIFY(m_server->answerHeld(ScriptedHttpServer::Answer::json(200, encaissementsJson(u"mois"_s, 9000))));
        // The overtaken task still has to end normally. Waiting for it ensures that the late
        // answer has been handled before the checks.
        TestTask::await(std::move(ancienne));
        QCOMPARE(m_controleur->modes()->donnees().valeurs.at(0).at(0), std::optional<qint64>(3000));
        QCOMPARE(m_server->requests().last().query.toString(), u"periode=jour"_s);
        QVERIFY(!m_controleur->chargementEncaissements());
    }

    void reponseMalformee()
    {
        // A successful status with a number where a list is expected. The reading error must end
        // up as a message on the controller, not escape from the task, and the chart stays empty.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"mois"_s, 3 } }));
        TestTask::await(m_controleur->chargerAnneeTache());
        QVERIFY(!m_controleur->erreurAnnee().isEmpty());
        QVERIFY(m_controleur->mensuel()->vide());
    }
};

// No display is needed: the charts are checked through their data, and QCoreApplication provides
// the event loop for the network.
QTEST_GUILESS_MAIN(GraphiquesTest)
#include "graphiques_test.moc"
