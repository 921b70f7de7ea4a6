// The arrears against the real velaro-server on a fixed day: the secretary's list and its amounts
// as each student's schedule gives them, the printed list, the CSV export, and a payment that takes
// a student off the list.

#include "common/money_format.h"
#include "core/utils/pdf_download_io.h"
#include "features/auth/application/etat_session.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/retards/application/controleur_retards.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Client : ClientE2e {
    using ClientE2e::ClientE2e;
    RecordingDocumentOpener opener;
    PdfDownloadIo documents { opener, dir.filePath(u"tmp"_s) };
    EtatSession etat;
    RapportsRepository rapports { api };
    ControleurRetards retards { dashboard, classes, rapports, etat, documents, clock };
};

QByteArray lire(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class RetardsE2eTest : public QObject {
    Q_OBJECT

private slots:
    void lateStudentsPrintedExportedAndPaid()
    {
        RealServer server;
        server.argumentsEnPlus = { u"--today"_s, u"2026-12-15"_s };
        QVERIFY2(server.start(), "velaro-server did not start");
        Client c(server.baseUrl());
        QVERIFY(c.connecterDemo(u"secretaire@demo.velaro.test"_s));
        c.etat.appliquer(c.session.state());
        QVERIFY(!c.etat.nomEtablissement().isEmpty());
        ApiClient api(server.baseUrl());
        TestTask::await(connecterDemo(api, u"secretaire@demo.velaro.test"_s));

        // The screen's first page, each amount as the student's own schedule gives it.
        c.retards.ouvrir();
        QTRY_VERIFY_WITH_TIMEOUT(!c.retards.chargement() && c.retards.choixClasses().size() > 1, 20000);
        QVERIFY(c.retards.erreur().isEmpty());
        const qint64 total = c.retards.total();
        QVERIFY(total > ControleurRetards::taillePage);
        QCOMPARE(c.retards.items().size(), ControleurRetards::taillePage);
        QCOMPARE(c.retards.textePagination(), QString::number(total) + u" élève(s) · page 1"_s);
        QVERIFY(c.retards.suivantActif() && !c.retards.precedentActif());
        for (const QVariant &v : c.retards.items()) {
            const RetardListItem r = v.value<RetardListItem>();
            const QJsonObject fiche
                = TestTask::await(api.get(u"/eleves/"_s + r.eleveId)).body.json().toObject();
            qint64 echu = 0;
            for (const auto &e : fiche.value(u"echeancier"_s).toArray())
                if (e[u"etat"_s].toString() == u"ECHUE"_s)
                    echu += e[u"reste"_s].toInteger();
            QCOMPARE(r.reste, echu);
        }

        // Every row, printed for all classes; the overall total is the sum of the rows.
        const RetardsTous tous = TestTask::await(c.dashboard.retardsTous(std::nullopt), 20000);
        QCOMPARE(tous.items.size(), total);
        QVERIFY(!tous.incomplet);
        qint64 somme = 0;
        for (const RetardListItem &r : tous.items)
            somme += r.reste;
        const QVariantMap imprime = TestTask::await(c.retards.imprimerTache(), 30000);
        const QString chemin = imprime.value(u"chemin"_s).toString();
        QCOMPARE(QFileInfo(chemin).fileName(), u"retards-toutes-classes.pdf"_s);
        QCOMPARE(c.opener.chemins.last(), chemin);
        const QString texte = pdf_texte::texte(lire(chemin)).simplified();
        QVERIFY2(texte.startsWith(c.etat.nomEtablissement() + u" Liste des élèves en retard "_s
                     + QString::number(total) + u" élèves"_s),
            qPrintable(texte.left(160)));
        QVERIFY(texte.contains(
            u"Total des retards : "_s + money_format::formatMontant(somme, c.etat.devise()).simplified()));
        // scripts/captures.sh keeps a copy of the printed list to look at.
        if (const QString copie = qEnvironmentVariable("VELARO_COPIE_RETARDS"); !copie.isEmpty()) {
            QFile::remove(copie);
            QVERIFY(QFile::copy(chemin, copie));
        }

        // The server's CSV, under its name.
        const QVariantMap csv = TestTask::await(c.retards.exporterCsvTache(), 20000);
        QCOMPARE(QFileInfo(csv.value(u"chemin"_s).toString()).fileName(), u"retards.csv"_s);
        QCOMPARE(csv.value(u"message"_s).toString(), u"Export retards.csv prêt."_s);
        const QByteArray octets = lire(csv.value(u"chemin"_s).toString());
        QVERIFY(octets.startsWith("\xEF\xBB\xBFMatricule;"));
        QCOMPARE(octets.count("\r\n"), total + 1);

        // The reminders of every row, one file; the busy flag cleared once it is opened.
        const QVariantMap rappels = TestTask::await(c.retards.exporterRappelsTache(), 30000);
        QCOMPARE(QFileInfo(rappels.value(u"chemin"_s).toString()).fileName(), u"rappels-toutes-classes.txt"_s);
        QCOMPARE(rappels.value(u"nombre"_s).toLongLong(), total);
        const QString texteRappels = QString::fromUtf8(lire(rappels.value(u"chemin"_s).toString()));
        QVERIFY(texteRappels.contains(tous.items.first().nom));
        // The parents are told how to reach the school, as the server knows it.
        QVERIFY(texteRappels.contains(
            u"contacter le secrétariat au +225 27 22 44 58 90 ou à contact@flamboyants.demo.velaro.test."_s));
        QVERIFY(!c.retards.exportEnCours());

        // One class: only its rows.
        const QVariantMap classe = c.retards.choixClasses().at(1).toMap();
        c.retards.choisirClasse(classe.value(u"id"_s).toString());
        QTRY_VERIFY_WITH_TIMEOUT(!c.retards.chargement(), 20000);
        for (const QVariant &v : c.retards.items())
            QCOMPARE(v.value<RetardListItem>().classe, classe.value(u"nom"_s).toString());

        // The balance of the smallest arrears paid: that student leaves the list.
        const RetardListItem dernier = tous.items.last();
        const qint64 solde = TestTask::await(api.get(u"/eleves/"_s + dernier.eleveId))
                                 .body.json()
                                 .toObject()
                                 .value(u"reste_a_payer"_s)
                                 .toInteger();
        TestTask::await(c.paiements.encaisser(
            dernier.inscriptionId, std::nullopt, ModePaiement::especes, solde, std::nullopt, std::nullopt));
        const RetardsTous apres = TestTask::await(c.dashboard.retardsTous(std::nullopt), 20000);
        QCOMPARE(apres.items.size(), total - 1);
        for (const RetardListItem &r : apres.items)
            QVERIFY(r.eleveId != dernier.eleveId);
        c.retards.choisirClasse(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!c.retards.chargement(), 20000);
        QCOMPARE(c.retards.total(), total - 1);
    }
};

QTEST_MAIN(RetardsE2eTest)
#include "retards_e2e_test.moc"
