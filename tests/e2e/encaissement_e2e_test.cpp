// The desk's day against velaro-server, through the client's own repositories: a student enrolled,
// the enrolment fee collected in cash with change to give back, the receipt fetched and opened, the
// balances lower (the student's, the class's, the dashboard's), an optional line subscribed and its
// instalments in the schedule; then a collection offline with its provisional receipt, pushed once
// back online under its definitive number.

#include "core/offline/offline_facade.h"
#include "core/utils/pdf_download_io.h"
#include "features/paiements/application/modele_encaissement.h"
#include "features/paiements/application/ouvrir_recu.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Client = ClientDocumentsE2e;

QByteArray lire(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class EncaissementE2eTest : public QObject {
    Q_OBJECT

private slots:
    void deskJourney();
};

void EncaissementE2eTest::deskJourney()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    Client c(server.baseUrl());
    QVERIFY(c.connecterDemo(u"secretaire@demo.velaro.test"_s));

    const auto classeDe = [&](const QString &id) { return TestTask::await(c.classes.obtenir(id), 30000); };
    const auto resteGlobal = [&] { return TestTask::await(c.dashboard.synthese(), 30000).resteGlobal; };

    // Enrolled in a class whose scale has an enrolment fee, under the form's own id.
    const QList<Classe> classes = TestTask::await(c.classes.lister(), 30000);
    const auto classe = std::find_if(classes.begin(), classes.end(),
        [](const Classe &k) { return k.fraisInscriptionOk() && k.baremePret() && !k.estPleine(); });
    QVERIFY2(classe != classes.end(), "the demo school has a class with an enrolment fee and room");
    ElevesRepository::NouvelEleve v;
    v.id = OfflineFacade::newId();
    v.classeId = classe->id();
    v.modeAcces = u"NORMAL"_s;
    v.nom = u"Guichet"_s;
    v.prenom = u"Fatou"_s;
    v.sexe = u"F"_s;
    v.parentNom = u"Ousmane Guichet"_s;
    v.parentTelephone = u"70 11 22 33"_s;
    const EleveDetail inscrit = TestTask::await(c.eleves.creer(v), 30000);
    QCOMPARE(inscrit.eleve().id(), v.id);
    const QString eleveId = v.id;
    const QString inscriptionId = inscrit.inscription().id();
    const std::optional<qint64> frais = ModeleEncaissement::montantInscription(inscrit);
    QVERIFY2(frais, "the new enrolment owes its enrolment fee");

    const qint64 resteClasse = classeDe(classe->id()).resteARecouvrer();
    const std::optional<qint64> resteEcole = resteGlobal();
    QVERIFY2(resteEcole, "the secretary sees the school's balance");

    // The fee in cash, more handed over than due: the change is recorded.
    const qint64 remis = (*frais / 10000 + 1) * 10000;
    const PaiementResult r
        = TestTask::await(c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, *frais,
                              remis, std::nullopt, OfflineFacade::newId()),
            30000);
    const Paiement p = r.paiement();
    QVERIFY2(!p.estProvisoire(), qPrintable(p.numeroRecu()));
    QCOMPARE(p.montant(), *frais);
    QCOMPARE(p.monnaie(), std::optional<qint64>(remis - *frais));

    // Its receipt, opened under its number.
    const QString chemin
        = TestTask::await(ouvrirRecu(c.paiements, c.documents, p.id(), p.numeroRecu()), 30000);
    QCOMPARE(c.ouvreur.chemins, QStringList { chemin });
    QVERIFY2(chemin.endsWith(u"/recu-"_s + p.numeroRecu() + u".pdf"_s), qPrintable(chemin));
    const QByteArray recu = lire(chemin);
    QVERIFY(recu.startsWith("%PDF"));
    QVERIFY(pdf_texte::texte(recu).contains(p.numeroRecu()));
    // For scripts/captures.sh: the receipt kept where it asks.
    const QString copie = qEnvironmentVariable("VELARO_COPIE_RECU");
    if (!copie.isEmpty())
        QVERIFY(QFile::copy(chemin, copie) || (QFile::remove(copie) && QFile::copy(chemin, copie)));

    // Lower balances everywhere they are shown.
    const EleveDetail apres = TestTask::await(c.eleves.obtenir(eleveId), 30000);
    QCOMPARE(apres.resteAPayer(), inscrit.resteAPayer() - *frais);
    QCOMPARE(ModeleEncaissement::montantInscription(apres), std::nullopt);
    QCOMPARE(classeDe(classe->id()).resteARecouvrer(), resteClasse - *frais);
    QCOMPARE(resteGlobal(), std::optional<qint64>(*resteEcole - *frais));

    // An optional line subscribed: its instalments join the schedule and the balance.
    const QList<SouscriptionEtat> etats = TestTask::await(c.souscriptions.lister(inscriptionId), 30000);
    const auto option = std::find_if(etats.begin(), etats.end(),
        [](const SouscriptionEtat &e) { return e.situation() == SituationSouscription::jamaisSouscrit; });
    QVERIFY2(option != etats.end(), "the demo school has an optional line");
    TestTask::await(c.souscriptions.agir(inscriptionId, *option), 30000);
    const EleveDetail souscrit = TestTask::await(c.eleves.obtenir(eleveId), 30000);
    QVERIFY(souscrit.echeancier().size() > apres.echeancier().size());
    QVERIFY(souscrit.totalDu() > apres.totalDu());
    QCOMPARE(souscrit.resteAPayer() - apres.resteAPayer(), souscrit.totalDu() - apres.totalDu());

    // Offline: a provisional payment and receipt, drawn on the device.
    const qsizetype avant = TestTask::await(c.paiements.historique(inscriptionId), 30000).size();
    c.connectivity.setOnline(false);
    const QString idHorsLigne = OfflineFacade::newId();
    const PaiementResult r2
        = TestTask::await(c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 1000,
                              std::nullopt, std::nullopt, idHorsLigne),
            30000);
    QVERIFY2(r2.paiement().estProvisoire(), qPrintable(r2.paiement().numeroRecu()));
    QCOMPARE(r2.paiement().id(), idHorsLigne);
    const QString provisoire = TestTask::await(
        ouvrirRecu(c.paiements, c.documents, idHorsLigne, r2.paiement().numeroRecu()), 30000);
    QVERIFY(pdf_texte::texte(lire(provisoire)).contains(u"REÇU PROVISOIRE"_s));
    if (!copie.isEmpty()) {
        const QString copieProvisoire = QString(copie).replace(u".pdf"_s, u"-provisoire.pdf"_s);
        QFile::remove(copieProvisoire);
        QVERIFY(QFile::copy(provisoire, copieProvisoire));
    }

    // Online again: pushed once, under a definitive number.
    c.connectivity.setOnline(true);
    TestTask::await(c.sync.syncNow(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
    const QList<Paiement> serveur = TestTask::await(c.paiements.historique(inscriptionId), 30000);
    QCOMPARE(serveur.size(), avant + 1);
    const auto pousse = std::find_if(
        serveur.begin(), serveur.end(), [&](const Paiement &q) { return q.id() == idHorsLigne; });
    QVERIFY(pousse != serveur.end());
    QVERIFY2(!pousse->estProvisoire(), qPrintable(pousse->numeroRecu()));
    QCOMPARE(pousse->montant(), qint64(1000));
}

// A GUI application: the provisional receipt is drawn with the application's fonts.
QTEST_MAIN(EncaissementE2eTest)
#include "encaissement_e2e_test.moc"
