// A student's creation against the real velaro-server: one id per creation, so that a creation whose
// answer was lost, which the repository then makes locally and pushes, still gives the school one
// student and one enrolment; the full-class refusal with its figures; an edit that clears the sex.

#include "app/auth_session_source.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/clock.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/classes/data/classes_repository.h"
#include "features/eleves/application/controleur_eleves.h"
#include "features/eleves/data/eleves_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/proxy_coupure.h"
#include "support/real_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The client as the application builds it, talking to the server through the answer-losing proxy.
struct Client : ClientE2e {
    using ClientE2e::ClientE2e;
};

ElevesRepository::NouvelEleve nouvelEleve(const QString &classeId, const QString &nom)
{
    ElevesRepository::NouvelEleve v;
    v.id = OfflineFacade::newId();
    v.classeId = classeId;
    v.forcerCapacite = true;
    v.modeAcces = u"NORMAL"_s;
    v.nom = nom;
    v.prenom = u"Awa"_s;
    v.sexe = u"F"_s;
    v.parentNom = u"Moussa "_s + nom;
    v.parentTelephone = u"70 12 34 56"_s;
    v.parentLien = u"Père"_s;
    return v;
}

} // namespace

class EleveCreationE2eTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<RealServer>();
        QVERIFY2(m_server->start(), "velaro-server did not start");
        m_proxy = std::make_unique<ProxyCoupure>(m_server->baseUrl());
        m_client = std::make_unique<Client>(m_proxy->baseUrl());
        QTRY_COMPARE_WITH_TIMEOUT(m_client->session.statusText(), u"unauthenticated"_s, 10000);
        TestTask::await(m_client->session.login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_client->sync.hasLastSyncAt(), 30000);
        m_classes = TestTask::await(m_client->classes.lister(), 30000);
        QVERIFY(!m_classes.isEmpty());
    }

    void cleanup()
    {
        m_client.reset();
        m_proxy.reset();
        m_server.reset();
    }

    // The server created the student but its answer never came: the repository falls back to the
    // local store with the same id, the push finds the first student, and the school has one
    // student with one enrolment.
    void lostAnswerGivesOneStudentAndOneEnrolment()
    {
        Client &c = *m_client;
        m_proxy->setCouper([](const QByteArray &methode, const QByteArray &chemin) {
            return methode == "POST" && chemin.endsWith("/api/v1/eleves");
        });
        const ElevesRepository::NouvelEleve v = nouvelEleve(m_classes.first().id(), u"Perdue"_s);
        const EleveDetail d = TestTask::await(c.eleves.creer(v), 60000);
        QVERIFY(m_proxy->reponsesCoupees() >= 1);
        QCOMPARE(d.eleve().id(), v.id);
        m_proxy->setCouper({});

        QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
        TestTask::await(c.sync.syncNow(), 30000);
        const EleveListResult serveur
            = TestTask::await(c.eleves.lister(std::nullopt, 1, u"tous"_s, u"Perdue"_s), 30000);
        QCOMPARE(serveur.total(), 1);
        QCOMPARE(serveur.items().first().id(), v.id);

        LocalDb &db = *c.offline.db();
        QList<QJsonObject> eleves = db.listPayloads(u"eleves"_s);
        eleves.removeIf([](const QJsonObject &e) { return e.value("nom"_L1).toString() != "Perdue"_L1; });
        QCOMPARE(eleves.size(), 1);
        const QList<QJsonObject> inscriptions
            = db.listPayloads(u"inscriptions"_s, u"eleve_id = ?"_s, { v.id });
        QCOMPARE(inscriptions.size(), 1);
        QVERIFY(!eleves.first().value("matricule"_L1).toString().startsWith(u"TMP-"_s));

        // Sent again online with the same id (other names even): the first student comes back.
        ElevesRepository::NouvelEleve encore = v;
        encore.nom = u"Autre"_s;
        const EleveDetail repete = TestTask::await(c.eleves.creer(encore), 30000);
        QCOMPARE(repete.eleve().id(), v.id);
        QCOMPARE(repete.eleve().nom(), u"Perdue"_s);
        QCOMPARE(repete.inscription().id(), inscriptions.first().value("id"_L1).toString());
        QCOMPARE(TestTask::await(c.eleves.lister(std::nullopt, 1, u"tous"_s, u"Perdue"_s), 30000).total(), 1);
    }

    void malformedIdAndFullClassAreRefused()
    {
        Client &c = *m_client;
        ElevesRepository::NouvelEleve v = nouvelEleve(m_classes.first().id(), u"Malforme"_s);
        v.id = u"pas-un-uuid"_s;
        const std::optional<ApiError> e = TestTask::failure<ApiError>(c.eleves.creer(v), 30000);
        QVERIFY(e);
        QCOMPARE(e->statusCode(), std::optional<int>(400));
        QCOMPARE(e->message(), u"Identifiant d’élève invalide : un UUID est attendu."_s);
        QCOMPARE(c.offline.db()->countPendingOutbox(), 0);

        const auto pleine
            = std::find_if(m_classes.begin(), m_classes.end(), [](const Classe &k) { return k.estPleine(); });
        QVERIFY2(pleine != m_classes.end(), "the demo school has a full class");
        ElevesRepository::NouvelEleve p = nouvelEleve(pleine->id(), u"Pleine"_s);
        p.forcerCapacite = false;
        const std::optional<ApiError> refus = TestTask::failure<ApiError>(c.eleves.creer(p), 30000);
        QVERIFY(refus);
        QCOMPARE(refus->code(), u"CLASSE_PLEINE"_s);
        QCOMPARE(refus->details().value("capacite"_L1).toInteger(), *pleine->capacite());
        QVERIFY(refus->details().value("effectif"_L1).toInteger() >= *pleine->capacite());
        // The refused creation made nothing: the same id, forced, creates the student.
        p.forcerCapacite = true;
        QCOMPARE(TestTask::await(c.eleves.creer(p), 30000).eleve().id(), p.id);
    }

    // Choosing no sex and no relationship clears them on the server.
    void editClearsSexAndRelationship()
    {
        Client &c = *m_client;
        const ElevesRepository::NouvelEleve v = nouvelEleve(m_classes.first().id(), u"Modifiee"_s);
        TestTask::await(c.eleves.creer(v), 30000);
        ElevesRepository::ModificationEleve m;
        m.nom = v.nom;
        m.prenom = v.prenom;
        m.parentNom = v.parentNom;
        m.parentTelephone = v.parentTelephone;
        const Eleve e = TestTask::await(c.eleves.modifier(v.id, m), 30000);
        QCOMPARE(e.sexe(), std::nullopt);
        QCOMPARE(e.parentLien(), std::nullopt);
        const EleveDetail relu = TestTask::await(c.eleves.obtenir(v.id), 30000);
        QCOMPARE(relu.eleve().sexe(), std::nullopt);
        QCOMPARE(relu.eleve().parentLien(), std::nullopt);
    }

    // The form's model as Etat.eleves makes it: the classes, a full class refused with its figures
    // for the question, then the enrolment forced under the same id; the new EleveDetail comes back.
    void enrolmentThroughTheFormModel()
    {
        Client &c = *m_client;
        ControleurEleves controleur(c.eleves, c.classes);
        std::unique_ptr<FormulaireEleve> f(controleur.formulaire(QVariant(), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(!f->chargementClasses(), 30000);
        QVERIFY(!f->optionsClasses().isEmpty());
        const auto pleine
            = std::find_if(m_classes.begin(), m_classes.end(), [](const Classe &k) { return k.estPleine(); });
        QVERIFY(pleine != m_classes.end());
        f->setClasseId(pleine->id());
        f->setModeAcces(u"TRANSFERT"_s);
        f->setNom(u" SYLLA "_s);
        f->setPrenom(u"Ami"_s);
        f->setParentNom(u"Oumar Sylla"_s);
        f->setParentTelephone(u"70 11 22 33"_s);
        QSignalSpy question(f.get(), &FormulaireEleve::questionExcedent);
        QSignalSpy reussi(f.get(), &FormulaireEleve::reussi);
        f->soumettre();
        QVERIFY(question.wait(30000));
        QCOMPARE(f->messageExcedent(),
            u"Effectif actuel\u202F: %1 / %2."_s.arg(pleine->effectif()).arg(*pleine->capacite()));

        f->accepterExcedent();
        QTRY_COMPARE_WITH_TIMEOUT(reussi.size(), 1, 30000);
        const EleveDetail detail = reussi.at(0).at(0).toMap().value(u"detail"_s).value<EleveDetail>();
        QCOMPARE(detail.eleve().id(), f->idCreation());
        QCOMPARE(detail.eleve().nom(), u"SYLLA"_s);
        QCOMPARE(detail.inscription().classeId(), pleine->id());
        QCOMPARE(detail.eleve().sexe(), std::nullopt);
    }

private:
    std::unique_ptr<RealServer> m_server;
    std::unique_ptr<ProxyCoupure> m_proxy;
    std::unique_ptr<Client> m_client;
    QList<Classe> m_classes;
};

QTEST_GUILESS_MAIN(EleveCreationE2eTest)
#include "eleve_creation_e2e_test.moc"
