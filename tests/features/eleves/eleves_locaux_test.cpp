// The offline list keeps the store's students decoded between queries: whatever changes the store
// must show in the very next query, and another establishment's students never.
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "features/eleves/data/eleves_locaux.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/repository_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The registration number is derived from the id, so e1 becomes M-e1; the name and first name
// decide the place in the list, because the other fields of two students built here differ only by
// id.
QJsonObject eleve(const QString &id, const QString &nom, const QString &prenom)
{
    return { { u"id"_s, id }, { u"matricule"_s, QString(u"M-"_s + id) }, { u"nom"_s, nom },
        { u"prenom"_s, prenom }, { u"parent_nom"_s, u"Parent"_s }, { u"parent_telephone"_s, u"620"_s },
        { u"updated_at"_s, u"x"_s } };
}

// The class c1, the year a1 and the status INSCRIT are fixed, so a student given such a row
// belongs to the current students. The class must match the one in facturer, whose instalments are
// attached to c1.
QJsonObject inscription(const QString &id, const QString &eleveId)
{
    return { { u"id"_s, id }, { u"eleve_id"_s, eleveId }, { u"classe_id"_s, u"c1"_s },
        { u"annee_id"_s, u"a1"_s }, { u"date_inscription"_s, u"2026-09-14"_s }, { u"statut"_s, u"INSCRIT"_s },
        { u"updated_at"_s, u"x"_s } };
}

// The status is VALIDE, so the whole amount counts as paid by the student who holds inscriptionId.
// A test that needs a cancelled payment overwrites the status on the returned object, as the
// "annulation" case does.
QJsonObject paiement(const QString &id, const QString &inscriptionId, qint64 montant)
{
    return { { u"id"_s, id }, { u"inscription_id"_s, inscriptionId },
        { u"numero_recu"_s, QString(u"R-"_s + id) }, { u"montant"_s, montant }, { u"statut"_s, u"VALIDE"_s },
        { u"updated_at"_s, u"x"_s } };
}

// Ties a part of one payment to one instalment. The parts given for a payment should add up to no
// more than its amount: p1 of 12 000 is split below into 10 000 and 2 000.
QJsonObject imputation(
    const QString &id, const QString &paiementId, const QString &echeanceId, qint64 montant)
{
    return { { u"id"_s, id }, { u"paiement_id"_s, paiementId }, { u"echeance_id"_s, echeanceId },
        { u"montant_impute"_s, montant }, { u"updated_at"_s, u"x"_s } };
}

// A compulsory registration line and an optional canteen line subscribed by i1, each with one
// instalment for class c1: the balances then depend on every table the list reads.
void facturer(LocalDb &db)
{
    // With the two instalments below, a compulsory 10 000 and an optional 4 000 subscribed by i1
    // alone, i1 owes 14 000 and i2 owes 10 000. The difference makes a wrongly read subscription
    // visible in the totals.
    db.upsertRows(u"lignes_facturation"_s,
        { { { u"id"_s, u"l-ins"_s }, { u"libelle"_s, u"Inscription"_s }, { u"type"_s, u"INSCRIPTION"_s },
              { u"annee_id"_s, u"a1"_s }, { u"portee"_s, u"ETABLISSEMENT"_s }, { u"obligatoire"_s, true },
              { u"actif"_s, true }, { u"ordre_imputation"_s, 1 } },
            { { u"id"_s, u"l-can"_s }, { u"libelle"_s, u"Cantine"_s }, { u"type"_s, u"AUTRE"_s },
                { u"annee_id"_s, u"a1"_s }, { u"portee"_s, u"ETABLISSEMENT"_s }, { u"obligatoire"_s, false },
                { u"actif"_s, true }, { u"ordre_imputation"_s, 2 } } });
    db.upsertRows(u"echeances"_s,
        { { { u"id"_s, u"e-ins"_s }, { u"ligne_facturation_id"_s, u"l-ins"_s }, { u"classe_id"_s, u"c1"_s },
              { u"ordre"_s, 1 }, { u"libelle"_s, u"Inscription"_s }, { u"montant"_s, 10000 },
              { u"date_limite"_s, u"2026-09-30"_s } },
            { { u"id"_s, u"e-can"_s }, { u"ligne_facturation_id"_s, u"l-can"_s }, { u"classe_id"_s, u"c1"_s },
                { u"ordre"_s, 1 }, { u"libelle"_s, u"Cantine"_s }, { u"montant"_s, 4000 },
                { u"date_limite"_s, u"2026-10-31"_s } } });
    db.upsertRows(u"souscriptions_frais"_s,
        { { { u"id"_s, u"s1"_s }, { u"inscription_id"_s, u"i1"_s }, { u"ligne_facturation_id"_s, u"l-can"_s },
            { u"actif"_s, true } } });
}

} // namespace

class ElevesLocauxTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    FakeClock m_clock;
    std::unique_ptr<ElevesRepository> m_repo;

    // Every student of the store: "Nom Prénom paid", in list order.
    QString liste()
    {
        // The directory "tous" applies no status filter and no class is given, and a page of 100
        // holds the few students of these tests, so one call returns the whole list in its order.
        const EleveListResult r
            = TestTask::await(m_repo->lister(std::nullopt, 1, u"tous"_s, std::nullopt, 100));
        QStringList lignes;
        for (const EleveListItem &i : r.items())
            lignes << u"%1 %2 %3"_s.arg(i.nom(), i.prenom()).arg(i.totalPaye());
        return lignes.join(u", "_s);
    }

    // Creates a third student through the repository, without an id or optional fields. Keïta
    // sorts after Ba and Diallo, so the expected lists can name her last. The class c1 must
    // already be stored, since an offline creation in an unknown class is refused.
    void creerKeita()
    {
        ElevesRepository::NouvelEleve v;
        v.classeId = u"c1"_s;
        v.modeAcces = u"NORMAL"_s;
        v.nom = u"Keïta"_s;
        v.prenom = u"Fanta"_s;
        v.parentNom = u"Sekou"_s;
        v.parentTelephone = u"621"_s;
        TestTask::await(m_repo->creer(v));
    }

private slots:
    void init()
    {
        // The fixture must be open first: it provides m_api, m_facade and m_db, which the lines
        // below dereference.
        QVERIFY(ouvrirFixture());
        m_repo = std::make_unique<ElevesRepository>(*m_api, *m_facade, m_clock, compteurMutations());
        m_db->upsertRows(
            u"classes"_s, { { { u"id"_s, u"c1"_s }, { u"annee_id"_s, u"a1"_s }, { u"nom"_s, u"CM1"_s } } });
        m_db->upsertRows(
            u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s), eleve(u"e2"_s, u"Diallo"_s, u"Awa"_s) });
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s), inscription(u"i2"_s, u"e2"_s) });
    }

    void cleanup()
    {
        // The repository was built on the fixture's client and facade, so it goes before the
        // fixture closes them.
        m_repo.reset();
        fermerFixture();
    }

    void nextQuerySeesEveryChange_data()
    {
        // The first column picks the branch of the test and the second is the complete list
        // expected afterwards. Each row starts again from Ba Ali and Diallo Awa with nothing paid,
        // since init runs before every row.
        QTest::addColumn<QString>("changement");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("paiement encaissé hors ligne") << u"paiement"_s << u"Ba Ali 5000, Diallo Awa 0"_s;
        QTest::newRow("élève créé hors ligne") << u"creation"_s << u"Ba Ali 0, Diallo Awa 0, Keïta Fanta 0"_s;
        QTest::newRow("pull") << u"pull"_s << u"Ba Ali 0, Diallo Awa 7000, Sow Issa 0"_s;
        // Discarding the local side of a refused creation takes the provisional student out.
        QTest::newRow("conflit abandonné") << u"conflit"_s << u"Ba Ali 0, Diallo Awa 0"_s;
        QTest::newRow("autre connexion au fichier") << u"autre connexion"_s << u"Ba Ali 0, Diallo Awa 3000"_s;
    }

    void nextQuerySeesEveryChange()
    {
        QFETCH(QString, changement);
        QFETCH(QString, attendu);
        // This first query fills the kept list. Without it the query at the end would be a first
        // reading of the store and would pass even if changes were never noticed.
        QCOMPARE(liste(), u"Ba Ali 0, Diallo Awa 0"_s);

        if (changement == "paiement"_L1) {
            // The payment goes through another repository, so the students' repository gets no
            // call of its own: it has to learn of the write from the store they share.
            PaiementsRepository paiements(*m_api, *m_facade, m_clock, {});
            TestTask::await(
                paiements.encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 5000, 5000, std::nullopt));
        } else if (changement == "creation"_L1) {
            creerKeita();
        } else if (changement == "pull"_L1) {
            // One pull brings a new student with an enrolment and a payment of 7 000 for i2, which
            // is Diallo Awa's. The expected list therefore changes in two places at once.
            m_server->enqueue(ScriptedHttpServer::Answer::json(200,
                QJsonObject { { u"eleves"_s, QJsonArray { eleve(u"e3"_s, u"Sow"_s, u"Issa"_s) } },
                    { u"inscriptions"_s, QJsonArray { inscription(u"i3"_s, u"e3"_s) } },
                    { u"paiements"_s, QJsonArray { paiement(u"p1"_s, u"i2"_s, 7000) } },
                    { u"cursor"_s, u"1"_s } }));
            SyncEngine engine(*m_api, *m_facade, m_clock);
            TestTask::await(engine.syncNow(true));
            // Nothing was written on this device, so the synchronisation consists of the pull
            // alone.
            QCOMPARE(requetes(*m_server), QStringList { u"GET /sync/pull"_s });
        } else if (changement == "conflit"_L1) {
            creerKeita();
            // The provisional student has to be in the kept list before the conflict is resolved,
            // otherwise her removal would not be tested.
            QCOMPARE(liste(), u"Ba Ali 0, Diallo Awa 0, Keïta Fanta 0"_s);
            // The conflict is linked to the creation by its mutation id, read from the only
            // pending outbox row. Resolving k1 then finds the creation whose local side is to be
            // dropped.
            const QString mutation = m_db->pendingOutbox().first().value("client_mutation_id"_L1).toString();
            m_db->replaceConflicts({ { { u"id"_s, u"k1"_s }, { u"client_mutation_id"_s, mutation },
                { u"entity"_s, u"eleve"_s }, { u"reason"_s, u"Classe pleine"_s } } });
            m_db->resolveConflictLocal(u"k1"_s, true);
        } else if (changement == "autre connexion"_L1) {
            // A second connection to the same file goes round m_db entirely, so the change can be
            // seen only from the database itself.
            Database brut(m_db->filePath());
            brut.exec(u"INSERT INTO paiements (id, inscription_id, payload) VALUES (?, ?, ?)"_s,
                { u"p2"_s, u"i2"_s,
                    QString::fromUtf8(
                        R"({"id":"p2","inscription_id":"i2","montant":3000,"statut":"VALIDE"})") });
        }
        QCOMPARE(liste(), attendu);
    }

    // After each kind of write the kept students are brought up to date, not read again, and every
    // figure equals a reading of the store from scratch.
    void updatedListEqualsAColdRead_data()
    {
        QTest::addColumn<QString>("changement");
        QTest::newRow("paiement encaissé hors ligne") << u"paiement"_s;
        QTest::newRow("élève créé hors ligne") << u"creation"_s;
        QTest::newRow("élève modifié hors ligne") << u"modification"_s;
        QTest::newRow("annulation tirée") << u"annulation"_s;
        QTest::newRow("souscription retirée, imputation tirée") << u"souscription"_s;
    }

    void updatedListEqualsAColdRead()
    {
        // The stored accounts are set up before the first query, so they belong to the first
        // reading and do not count as an update. Only the change made by the branch may be counted
        // at the end.
        QFETCH(QString, changement);
        facturer(*m_db);
        m_db->upsertRows(u"paiements"_s, { paiement(u"p1"_s, u"i2"_s, 12000) });
        m_db->upsertRows(u"imputations"_s,
            { imputation(u"m1"_s, u"p1"_s, u"e-ins"_s, 10000),
                imputation(u"m2"_s, u"p1"_s, u"e-can"_s, 2000) });
        const auto lister = [this](const QString &repertoire, const std::optional<QString> &recherche) {
            return TestTask::await(m_repo->lister(std::nullopt, 1, repertoire, recherche, 100));
        };
        // Each call decodes the store anew with lire and then builds the page with the same
        // arguments, which gives the reference for the kept list.
        const auto aFroid = [this](const QString &repertoire, const std::optional<QString> &recherche) {
            return ElevesLocaux::lire(*m_db)->page(std::nullopt, 1, 100, repertoire, recherche);
        };
        QCOMPARE(lister(u"tous"_s, std::nullopt), aFroid(u"tous"_s, std::nullopt));
        // The address is remembered to tell an update in place from a replacement by a newly read
        // list.
        const ElevesLocaux *garde = m_repo->elevesLocaux();
        QVERIFY(garde);

        PaiementsRepository paiements(*m_api, *m_facade, m_clock, {});
        if (changement == "paiement"_L1) {
            TestTask::await(
                paiements.encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 6000, 6000, std::nullopt));
        } else if (changement == "creation"_L1) {
            creerKeita();
        } else if (changement == "modification"_L1) {
            ElevesRepository::ModificationEleve m;
            m.nom = u"Yattara"_s; // moves to the end of the alphabet
            m.prenom = u"Ali"_s;
            m.parentNom = u"Parent"_s;
            m.parentTelephone = u"620"_s;
            TestTask::await(m_repo->modifier(u"e1"_s, m));
        } else if (changement == "annulation"_L1) {
            // The pulled row has the same id as the stored p1 and differs by its status, so it
            // replaces that row and the 12 000 paid by i2 must leave the totals.
            QJsonObject annule = paiement(u"p1"_s, u"i2"_s, 12000);
            annule.insert(u"statut"_s, u"ANNULE"_s);
            m_server->enqueue(ScriptedHttpServer::Answer::json(
                200, QJsonObject { { u"paiements"_s, QJsonArray { annule } }, { u"cursor"_s, u"2"_s } }));
            SyncEngine engine(*m_api, *m_facade, m_clock);
            TestTask::await(engine.syncNow(true));
        } else if (changement == "souscription"_L1) {
            // Two tables change in one pull: i1 loses the canteen subscription, and the part m2
            // falls from 2 000 to 1 500. Both must be covered by a single update.
            m_server->enqueue(ScriptedHttpServer::Answer::json(200,
                QJsonObject {
                    { u"souscriptions_frais"_s,
                        QJsonArray { QJsonObject { { u"id"_s, u"s1"_s }, { u"inscription_id"_s, u"i1"_s },
                            { u"ligne_facturation_id"_s, u"l-can"_s }, { u"actif"_s, false } } } },
                    { u"imputations"_s, QJsonArray { imputation(u"m2"_s, u"p1"_s, u"e-can"_s, 1500) } },
                    { u"cursor"_s, u"2"_s } }));
            SyncEngine engine(*m_api, *m_facade, m_clock);
            TestTask::await(engine.syncNow(true));
        }

        // The first of these queries brings the kept list up to date; the following ones find the
        // store unchanged. Checking the three directories catches a student left in the wrong one.
        for (const QString &repertoire : { u"tous"_s, u"actifs"_s, u"anciens"_s })
            QCOMPARE(lister(repertoire, std::nullopt), aFroid(repertoire, std::nullopt));
        QCOMPARE(lister(u"tous"_s, u"ali"_s), aFroid(u"tous"_s, u"ali"_s));
        // The same object still serves after one query before the change and four after it, and it
        // was updated exactly once. A new reading would change the address, and an update per
        // query would raise the count to four.
        QCOMPARE(m_repo->elevesLocaux(), garde);
        QCOMPARE(garde->misesAJour(), 1);
    }

    void anotherEstablishmentsStudentsNeverShow()
    {
        QCOMPARE(liste(), u"Ba Ali 0, Diallo Awa 0"_s);

        // Opening another establishment makes its store the current one for the repository, which
        // reads through the facade. The returned pointer is needed to write there, as m_db stays
        // on the first store.
        const std::shared_ptr<LocalDb> autre = m_facade->openNow(u"etab-2"_s);
        QCOMPARE(liste(), QString());
        autre->upsertRows(u"eleves"_s, { eleve(u"x1"_s, u"Camara"_s, u"Binta"_s) });
        QCOMPARE(liste(), u"Camara Binta 0"_s);

        // Going back and forth checks that a list kept for one store is not served for the other,
        // even though neither store has changed since it was last read.
        m_facade->openNow(u"etab-1"_s);
        QCOMPARE(liste(), u"Ba Ali 0, Diallo Awa 0"_s);
        m_facade->openNow(u"etab-2"_s);
        QCOMPARE(liste(), u"Camara Binta 0"_s);
    }
};

// A core application without a GUI is enough: the tasks need an event loop but no window. The moc
// include that follows is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(ElevesLocauxTest)
#include "eleves_locaux_test.moc"
