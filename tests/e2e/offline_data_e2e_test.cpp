// The offline-first repositories against the real velaro-server: a payment collected online with
// its preview and the server's receipt; then, with no connection, a payment on a chosen billing line
// with its provisional receipt, a cancellation and a new student; back online, the sync gives the
// payment its definitive number and the server allocates it to the line the cashier chose.

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/classes/data/classes_repository.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"


#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The client as the application builds it, with a fake connectivity; the repositories' local writes
// ask the sync supervisor to synchronise, as in the application.
struct Client : ClientE2e {
    using ClientE2e::ClientE2e;
};

qint64 provisoire(LocalDb &db, const QString &id)
{
    Database lecture(db.filePath());
    Statement st = lecture.prepare("SELECT provisoire FROM paiements WHERE id = ?");
    st.bind(1, id);
    if (!st.step())
        throw std::runtime_error("no payment row");
    return st.columnInt64(0);
}

} // namespace

class OfflineDataE2eTest : public QObject {
    Q_OBJECT

private slots:
    void onlineStudentsWithTheCapacityRule();
    void paymentsAndStudentsOnlineThenOffline();
};

void OfflineDataE2eTest::onlineStudentsWithTheCapacityRule()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    Client c(server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(c.session.statusText(), u"unauthenticated"_s, 10000);
    TestTask::await(c.session.login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s));

    // The server's list, in pages, sorted by name.
    const EleveListResult page = TestTask::await(c.eleves.lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
    QVERIFY(page.total() > 100);
    QCOMPARE(page.items().size(), 20);
    for (int i = 1; i < page.items().size(); ++i)
        QVERIFY(ElevesRepository::compareAlpha(page.items().at(i - 1), page.items().at(i)) <= 0);

    // A full class refuses a new student until the capacity is forced.
    const QList<Classe> classes = TestTask::await(c.classes.lister());
    const auto pleine
        = std::find_if(classes.begin(), classes.end(), [](const Classe &k) { return k.estPleine(); });
    QVERIFY2(pleine != classes.end(), "the demo school has a full class");
    ElevesRepository::NouvelEleve nouveau;
    nouveau.classeId = pleine->id();
    nouveau.nom = u"Excédent"_s;
    nouveau.prenom = u"Ismaël"_s;
    nouveau.parentNom = u"Traoré"_s;
    nouveau.parentTelephone = u"70112233"_s;
    nouveau.modeAcces = u"NORMAL"_s;
    const std::optional<ApiError> refus = TestTask::failure<ApiError>(c.eleves.creer(nouveau), 30000);
    QVERIFY(refus);
    QCOMPARE(refus->code(), u"CLASSE_PLEINE"_s);
    QVERIFY(!refus->details().isEmpty());

    nouveau.forcerCapacite = true;
    const EleveDetail cree = TestTask::await(c.eleves.creer(nouveau), 30000);
    QVERIFY(!cree.eleve().matricule().value_or(u"TMP-"_s).startsWith(u"TMP-"_s));
    const EleveDetail relu = TestTask::await(c.eleves.obtenir(cree.eleve().id()), 30000);
    QCOMPARE(relu.eleve().nomComplet(), u"Ismaël Excédent"_s);
    QCOMPARE(relu.inscription().id(), cree.inscription().id());
}

void OfflineDataE2eTest::paymentsAndStudentsOnlineThenOffline()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    Client c(server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(c.session.statusText(), u"unauthenticated"_s, 10000);

    // Sign-in opens the establishment's store; the first sync fills it. The administrator, who alone
    // may cancel a payment, chooses the demo school.
    TestTask::await(c.session.login(u"admin@demo.velaro.test"_s, u"velaro-demo"_s));
    for (const EtablissementHub &e : c.session.state().etablissementsHub()) {
        if (e.nom() == u"Groupe Scolaire Les Flamboyants"_s)
            TestTask::await(c.session.selectEtablissement(e.id()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(c.sync.hasLastSyncAt(), 30000);
    QVERIFY(c.offline.db());
    LocalDb &db = *c.offline.db();
    QVERIFY(!db.listPayloads(u"inscriptions"_s).isEmpty());

    // A student who still owes money on at least two billing lines.
    std::optional<EleveDetail> detail;
    for (const QJsonObject &e : db.listPayloads(u"eleves"_s)) {
        const EleveDetail d = TestTask::await(c.eleves.obtenir(e.value("id"_L1).toString()), 30000);
        int lignesDues = 0;
        for (const SituationLigneFacturation &l : d.lignes())
            lignesDues += l.reste() > 0 ? 1 : 0;
        if (d.resteAPayer() >= 20000 && lignesDues >= 2) {
            detail = d;
            break;
        }
    }
    QVERIFY2(detail, "no demo student owes money on two billing lines");
    const QString inscriptionId = detail->inscription().id();
    // The last line owed: not the one the automatic order would pay first.
    QString ligneCiblee;
    for (const SituationLigneFacturation &l : detail->lignes()) {
        if (l.reste() > 0)
            ligneCiblee = l.ligneId();
    }

    // Online: the preview, the payment with change, the server's receipt, the history.
    const PaiementPreview apercu = TestTask::await(c.paiements.preview(inscriptionId, std::nullopt, 5000));
    QVERIFY(!apercu.imputations().isEmpty());
    qint64 impute = 0;
    for (const ImputationLigne &i : apercu.imputations())
        impute += i.montantImpute();
    QCOMPARE(impute, qint64(5000));

    const PaiementResult enLigne = TestTask::await(
        c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 5000, 10000, std::nullopt));
    const Paiement &p1 = enLigne.paiement();
    QVERIFY2(!p1.estProvisoire() && p1.numeroRecu().startsWith(u"REC-"_s), qPrintable(p1.numeroRecu()));
    QCOMPARE(p1.monnaie(), std::optional<qint64>(5000));
    QCOMPARE(enLigne.resteAPayer(), apercu.resteAPayer());
    const QByteArray recuServeur = TestTask::await(c.paiements.telechargerRecu(p1.id()));
    QVERIFY(recuServeur.startsWith("%PDF"));
    QVERIFY(pdf_texte::texte(recuServeur).contains(p1.numeroRecu()));
    bool trouve = false;
    for (const Paiement &p : TestTask::await(c.paiements.historique(inscriptionId)))
        trouve = trouve || p.id() == p1.id();
    QVERIFY(trouve);
    TestTask::await(c.sync.syncNow());
    QVERIFY(db.getPayload(u"paiements"_s, p1.id()));

    // Offline: a payment on the chosen line, with its provisional receipt drawn on the device.
    c.connectivity.setOnline(false);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.statusText(), u"offline"_s, 10000);
    const PaiementResult horsLigne = TestTask::await(c.paiements.encaisser(
        inscriptionId, ligneCiblee, ModePaiement::especes, 3000, std::nullopt, std::nullopt));
    const Paiement &p2 = horsLigne.paiement();
    QVERIFY2(p2.numeroRecu().startsWith(u"REC-LOCAL-"_s), qPrintable(p2.numeroRecu()));
    QCOMPARE(horsLigne.recuUrl(), u"local://provisoire/"_s + p2.id());
    QCOMPARE(provisoire(db, p2.id()), qint64(1));
    const QString recuLocal = pdf_texte::texte(TestTask::await(c.paiements.telechargerRecu(p2.id())));
    QVERIFY2(recuLocal.contains(u"REÇU PROVISOIRE"_s) && recuLocal.contains(p2.numeroRecu()),
        qPrintable(recuLocal));
    QVERIFY(recuLocal.contains(u"Montant : 3000"_s));
    QVERIFY(TestTask::await(c.paiements.preview(inscriptionId, std::nullopt, 1000)).imputations().isEmpty());

    // Offline cancellation of the payment collected online.
    TestTask::await(c.paiements.annuler(u"Erreur de saisie"_s, p1.id()));
    QCOMPARE(db.getPayload(u"paiements"_s, p1.id())->value("statut"_L1).toString(), u"ANNULE"_s);
    QCOMPARE(c.sync.statusText(), u"offline"_s);
    QCOMPARE(c.sync.pending(), 2);
    QCOMPARE(TestTask::await(c.paiements.historique(inscriptionId)).size(),
        db.listPayloads(u"paiements"_s, u"inscription_id = ?"_s, { inscriptionId }).size());

    // Offline student: created in a class of the store, then listed and read back.
    const QList<Classe> classes = TestTask::await(c.classes.lister());
    QVERIFY(!classes.isEmpty());
    const QString classeId = classes.first().id();
    ElevesRepository::NouvelEleve nouveau;
    nouveau.classeId = classeId;
    nouveau.nom = u"Horsligne"_s;
    nouveau.prenom = u"Mariam"_s;
    nouveau.parentNom = u"Koné"_s;
    nouveau.parentTelephone = u"620112233"_s;
    const EleveDetail cree = TestTask::await(c.eleves.creer(nouveau));
    QVERIFY(cree.eleve().matricule().value_or(QString()).startsWith(u"TMP-"_s));
    const EleveListResult liste = TestTask::await(c.eleves.lister(classeId, 1, u"actifs"_s, u"Horsligne"_s));
    QCOMPARE(liste.items().size(), 1);
    QCOMPARE(liste.items().first().id(), cree.eleve().id());
    QCOMPARE(TestTask::await(c.eleves.obtenir(cree.eleve().id())).eleve().nom(), u"Horsligne"_s);
    QCOMPARE(c.sync.pending(), 3);

    // Back online: the next run pushes everything and pulls the server's records.
    c.connectivity.setOnline(true);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(c.sync.statusText() == u"idle"_s, 30000);
    TestTask::await(c.sync.syncNow());
    QCOMPARE(c.sync.statusText(), u"idle"_s);

    const QJsonObject ligne2 = *db.getPayload(u"paiements"_s, p2.id());
    const QString numero = ligne2.value("numero_recu"_L1).toString();
    QVERIFY2(numero.startsWith(u"REC-"_s) && !numero.startsWith(u"REC-LOCAL-"_s), qPrintable(numero));
    QCOMPARE(provisoire(db, p2.id()), qint64(0));
    QCOMPARE(ligne2.value("statut"_L1).toString(), u"VALIDE"_s);
    // The server kept the cashier's line.
    QCOMPARE(ligne2.value("ligne_facturation_ciblee_id"_L1).toString(), ligneCiblee);
    QCOMPARE(db.getPayload(u"paiements"_s, p1.id())->value("statut"_L1).toString(), u"ANNULE"_s);

    // The server's side: history, the definitive receipt, and the student with a real number.
    QString statutP1, numeroP2;
    for (const Paiement &p : TestTask::await(c.paiements.historique(inscriptionId))) {
        if (p.id() == p1.id())
            statutP1 = p.statut();
        if (p.id() == p2.id())
            numeroP2 = p.numeroRecu();
    }
    QCOMPARE(statutP1, u"ANNULE"_s);
    QCOMPARE(numeroP2, numero);
    QVERIFY(pdf_texte::texte(TestTask::await(c.paiements.telechargerRecu(p2.id()))).contains(numero));
    const EleveDetail serveur = TestTask::await(c.eleves.obtenir(cree.eleve().id()));
    QVERIFY(serveur.eleve().matricule() && !serveur.eleve().matricule()->startsWith(u"TMP-"_s));
}

QTEST_MAIN(OfflineDataE2eTest)
#include "offline_data_e2e_test.moc"
