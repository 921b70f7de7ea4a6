/*
 * Checks the class repository, the records it reads and the provider on top of it, against a
 * scripted HTTP server and a local database. A test seeds local rows or queues server answers,
 * awaits a repository call, then compares the result, the requests received, the stored rows and
 * the outbox. The fixture starts offline, so tests of the network path first call setOnline(true).
 * Queued answers are used up in order, so they must be enqueued in the order in which the
 * repository sends its requests. The fixture and repository are rebuilt around each test, so no
 * rows or requests carry over.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "core/offline/app_paths.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "features/classes/application/classes_provider.h"
#include "features/classes/data/classes_repository.h"
#include "features/classes/domain/classe.h"
#include "features/classes/domain/echeance.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Holds the three keys that Classe::fromJson refuses to do without, plus updated_at. Counters and
// flags are left out so that a test adds just the ones it is about.
QJsonObject classe(const QString &id, const QString &nom, const QString &anneeId = u"a1"_s)
{
    return { { u"id"_s, id }, { u"annee_id"_s, anneeId }, { u"nom"_s, nom }, { u"updated_at"_s, u"x"_s } };
}

// The label and due date are derived from ordre: 2 gives "Tranche 2" and 2026-10-02. Keep ordre
// between 1 and 9, since 10 would produce the malformed date 2026-10-010. Passing Undefined as
// montant leaves that key out of the object, because QJsonObject drops undefined values.
QJsonObject echeance(
    const QString &id, const QString &classeId, const QString &type, int ordre, const QJsonValue &montant)
{
    return {
        { u"id"_s, id },
        { u"classe_id"_s, classeId },
        { u"ordre"_s, ordre },
        { u"type"_s, type },
        { u"libelle"_s, QString(u"Tranche "_s + QString::number(ordre)) },
        { u"montant"_s, montant },
        { u"date_limite"_s, QString(u"2026-10-0"_s + QString::number(ordre)) },
        { u"updated_at"_s, u"x"_s },
    };
}

// The pupil id follows from the enrolment id, so i1 belongs to e-i1 and two enrolments never share
// a pupil unless their ids are equal.
QJsonObject inscription(const QString &id, const QString &classeId, const QString &statut = u"INSCRIT"_s)
{
    return { { u"id"_s, id }, { u"eleve_id"_s, QString(u"e-"_s + id) }, { u"classe_id"_s, classeId },
        { u"statut"_s, statut }, { u"updated_at"_s, u"x"_s } };
}

// An Undefined type or actif means the key is absent, which lets a test cover how the repository
// reads a line that lacks it.
QJsonObject ligne(const QString &id, const QString &libelle, const QJsonValue &type, bool differencie = true,
    const QJsonValue &actif = QJsonValue::Undefined)
{
    QJsonObject l { { u"id"_s, id }, { u"annee_id"_s, u"a1"_s }, { u"libelle"_s, libelle },
        { u"differencie_par_classe"_s, differencie } };
    if (!type.isUndefined())
        l.insert(u"type"_s, type);
    if (!actif.isUndefined())
        l.insert(u"actif"_s, actif);
    return l;
}

PeriodeDraft periode(TypeFrais type, const QString &libelle, qint64 montant, int ordre = 9)
{
    return {
        .ordre = ordre, .type = type, .libelle = libelle, .montant = montant, .dateLimite = QDate(2026, 10, 5)
    };
}

} // namespace

// QObject has to come first among the bases for moc to accept the class. The server, database,
// facade, connectivity and mutation counters used below are inherited from RepositoryFixture. Qt
// Test runs the private slots as tests, with init and cleanup around each one and around each data
// row.
class ClassesRepositoryTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // The time is fixed so that stored timestamps can be compared exactly; offlineCreateAndChange
    // expects this very instant in updated_at. Being declared before m_repo, the clock is also
    // destroyed after it.
    FakeClock m_clock { QDateTime(QDate(2026, 9, 1), QTime(7, 15), Qt::UTC) };
    std::unique_ptr<ClassesRepository> m_repo;

    ClassesRepository &repo() { return *m_repo; }

    QList<QJsonObject> outbox() { return m_db->pendingOutbox(); }

private slots:
    void init()
    {
        // QVERIFY returns from init on failure, so the repository is not built on a fixture that
        // did not open.
        QVERIFY(ouvrirFixture());
        m_repo = std::make_unique<ClassesRepository>(*m_api, *m_facade, m_clock, compteurMutations());
    }

    void cleanup()
    {
        // The repository was built on the fixture's API client and facade, so it has to go before
        // they are closed.
        m_repo.reset();
        fermerFixture();
    }

    // ---- records ----

    void classeReadingDefaults()
    {
        // Missing counters read as 0 and missing flags as false, but a missing capacity or level
        // stays nullopt. That keeps "no capacity given" apart from a number.
        const Classe vide = Classe::fromJson(classe(u"c1"_s, u"CM1"_s));
        QCOMPARE(vide.effectif(), 0);
        QCOMPARE(vide.totalAnnee(), 0);
        QCOMPARE(vide.nbElevesEnRetard(), 0);
        QCOMPARE(vide.resteARecouvrer(), 0);
        QVERIFY(!vide.estPleine() && !vide.baremePret() && !vide.fraisInscriptionOk());
        QCOMPARE(vide.capacite(), std::nullopt);
        QCOMPARE(vide.niveau(), std::nullopt);
        QCOMPARE(vide.labelPlaces(), u"0 élève(s) · places illimitées"_s);

        QJsonObject json = classe(u"c1"_s, u"CM1"_s);
        json.insert(u"effectif"_s, 12.0);
        json.insert(u"capacite"_s, 40);
        // Fractions are cut off, not rounded: 75000.9 gives 75000 and 3.5 gives 3, where rounding
        // would give 75001 and 4.
        json.insert(u"total_annee"_s, 75000.9);
        json.insert(u"nb_eleves_en_retard"_s, 3.5);
        // Five billion does not fit in 32 bits, whose signed maximum is 2147483647, so this
        // catches an amount narrowed on the way.
        json.insert(u"reste_a_recouvrer"_s, 5000000000.0);
        json.insert(u"est_pleine"_s, true);
        // Text under this key must not make the reading fail, and the label checked below comes
        // from effectif and capacite instead.
        json.insert(u"places_restantes"_s, u"n’importe quoi"_s);
        const Classe c = Classe::fromJson(json);
        QCOMPARE(c.effectif(), 12);
        QCOMPARE(c.totalAnnee(), 75000);
        QCOMPARE(c.nbElevesEnRetard(), 3);
        QCOMPARE(c.resteARecouvrer(), Q_INT64_C(5000000000));
        QVERIFY(c.estPleine());
        QCOMPARE(c.labelPlaces(), u"12 / 40 places"_s);
        // A class made unlimited offline keeps capacity 0 until the next pull.
        QCOMPARE(c.copyWith({ .capacite = std::optional<qint64>(0) }).labelPlaces(),
            u"12 élève(s) · places illimitées"_s);

        for (const QString &requise : { u"id"_s, u"annee_id"_s, u"nom"_s }) {
            // Each round starts from a full copy, so the missing key is the one thing that can
            // cause the exception.
            QJsonObject sans = json;
            sans.remove(requise);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Classe::fromJson(sans));
        }
        // An absent counter reads as 0, but one of the wrong type is an error: the text "12" is
        // not converted to a number.
        json.insert(u"effectif"_s, u"12"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Classe::fromJson(json));
    }

    // Type names match by exact case, and whatever is not recognised, null or absent becomes autre
    // instead of raising an error. The column holds QJsonValue because Undefined and null are
    // separate cases.
    void echeanceReading_data()
    {
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<int>("attendu");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << int(TypeFrais::autre);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << int(TypeFrais::autre);
        QTest::newRow("autre casse") << QJsonValue(u"Scolarite"_s) << int(TypeFrais::autre);
        QTest::newRow("SCOLARITE") << QJsonValue(u"SCOLARITE"_s) << int(TypeFrais::scolarite);
        QTest::newRow("INSCRIPTION") << QJsonValue(u"INSCRIPTION"_s) << int(TypeFrais::inscription);
    }

    void echeanceReading()
    {
        QFETCH(QJsonValue, type);
        QFETCH(int, attendu);
        QJsonObject json = echeance(u"x"_s, u"c1"_s, u"-"_s, 2, 1500);
        // The helper always writes a type, so it is removed first; otherwise the "absent" row
        // would be testing the "-" placeholder.
        json.remove(u"type"_s);
        if (!type.isUndefined())
            json.insert(u"type"_s, type);
        const Echeance e = Echeance::fromJson(json);
        QCOMPARE(int(e.type()), attendu);
        QCOMPARE(e.ordre(), 2);
        QCOMPARE(e.montant(), 1500);
        QCOMPARE(e.dateLimite(), QDate(2026, 10, 2));
    }

    void echeanceRefusals()
    {
        const QJsonObject bonne = echeance(u"x"_s, u"c1"_s, u"AUTRE"_s, 1, 10);
        // Each row spoils one field of a valid object, and Undefined means that the key is
        // removed. The last two rows differ in kind: 5/10/2026 is not in ISO form, while
        // 2026-02-30 has the right form but is no calendar day.
        const QList<std::pair<QString, QJsonValue>> mauvaises {
            { u"id"_s, QJsonValue::Undefined },
            { u"id"_s, 7 },
            { u"classe_id"_s, 7 },
            { u"ordre"_s, QJsonValue::Undefined },
            { u"libelle"_s, QJsonValue::Null },
            { u"montant"_s, u"10"_s },
            { u"date_limite"_s, u"5/10/2026"_s },
            { u"date_limite"_s, u"2026-02-30"_s },
        };
        for (const auto &[cle, valeur] : mauvaises) {
            QJsonObject json = bonne;
            if (valeur.isUndefined())
                json.remove(cle);
            else
                json.insert(cle, valeur);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Echeance::fromJson(json));
        }
        // The class id may be missing although a wrongly typed one is refused above. The server's
        // instalment lists can omit it, as onlineInstalmentsOfAClass shows. There is no check
        // after the call because a throw would fail the test.
        QJsonObject sansClasse = bonne;
        sansClasse.remove(u"classe_id"_s);
        Echeance::fromJson(sansClasse);
    }

    void periodeDraftApiJson()
    {
        PeriodeDraft p = periode(TypeFrais::inscription, u"Inscription"_s, 25000, 3);
        // A year below 1000 shows that the year is padded to four digits: 987 is sent as 0987.
        p.dateLimite = QDate(987, 3, 5);
        const QJsonObject json = p.toApiJson();
        QCOMPARE(json,
            (QJsonObject { { u"ordre"_s, 3 }, { u"type"_s, u"INSCRIPTION"_s },
                { u"libelle"_s, u"Inscription"_s }, { u"montant"_s, 25000 },
                { u"date_limite"_s, u"0987-03-05"_s } }));
    }

    // ---- offline list ----

    void offlineListComputesCounters()
    {
        // The stored values contradict the other tables: this class has no enrolment or instalment
        // rows, so 99 pupils and a ready scale must come back as 0 and false.
        QJsonObject c2 = classe(u"c2"_s, u"CM2"_s);
        c2.insert(u"effectif"_s, 99);
        c2.insert(u"bareme_pret"_s, true);
        c2.insert(u"nb_eleves_en_retard"_s, 4);
        m_db->upsertRows(u"classes"_s, { classe(u"c1"_s, u"CM1"_s), c2 });
        // The expected total is 50000 + 25000 = 75000; the third row has no amount and adds
        // nothing.
        m_db->upsertRows(u"echeances"_s,
            { echeance(u"x1"_s, u"c1"_s, u"SCOLARITE"_s, 1, 50000),
                echeance(u"x2"_s, u"c1"_s, u"SCOLARITE"_s, 2, 25000),
                echeance(u"x3"_s, u"c1"_s, u"AUTRE"_s, 3, QJsonValue::Undefined) });
        // Three of these four rows belong to c1, which gives the expected 3. The SORTI row is
        // counted too, so the status plays no part, and i4 is left out because of its class.
        m_db->upsertRows(u"inscriptions"_s,
            { inscription(u"i1"_s, u"c1"_s), inscription(u"i2"_s, u"c1"_s, u"SORTI"_s),
                inscription(u"i3"_s, u"c1"_s), inscription(u"i4"_s, u"autre"_s) });

        const QList<Classe> classes = TestTask::await(repo().lister());
        QCOMPARE(classes.size(), 2);
        QCOMPARE(classes.at(0).id(), u"c1"_s);
        QCOMPARE(classes.at(0).effectif(), 3);
        QCOMPARE(classes.at(0).totalAnnee(), 75000);
        QVERIFY(classes.at(0).baremePret());
        // Stored counters are recomputed; the others keep their stored values.
        QCOMPARE(classes.at(1).effectif(), 0);
        QCOMPARE(classes.at(1).totalAnnee(), 0);
        QVERIFY(!classes.at(1).baremePret());
        QCOMPARE(classes.at(1).nbElevesEnRetard(), 4);
        QVERIFY(m_server->requests().isEmpty());
    }

    void offlineErrorsWithoutLocalData()
    {
        // This second facade shares the fixture's paths but has no local database to read, which
        // is a different case from an empty one.
        FakeConnectivity horsLigne(false);
        OfflineFacade sansBase(horsLigne, *m_paths);
        ClassesRepository r(*m_api, sansBase, m_clock, {});
        const ApiError liste = erreur(r.lister());
        QCOMPARE(liste.code(), u"OFFLINE"_s);
        // The text is compared exactly, including the narrow no-break space (U+202F) before the
        // colon.
        QCOMPARE(liste.message(), u"Hors ligne\u202F: synchronisez d’abord sur ce poste."_s);
        QVERIFY(liste.details().isEmpty());
        QCOMPARE(erreur(r.creer(u"CP"_s, std::nullopt)).message(), u"Hors ligne."_s);
        QCOMPARE(erreur(r.obtenir(u"c1"_s)).message(), u"Classe introuvable hors ligne."_s);
        QCOMPARE(
            erreur(r.modifier(u"c1"_s, u"CP"_s, 3, false)).message(), u"Classe introuvable hors ligne."_s);

        // With a database but no year stored, or no such class.
        QCOMPARE(erreur(repo().creer(u"CP"_s, std::nullopt)).message(), u"Aucune année scolaire en cache."_s);
        QCOMPARE(erreur(repo().obtenir(u"inconnue"_s)).message(), u"Classe introuvable hors ligne."_s);
        // A write that fails its local checks must not leave anything queued for the server.
        QCOMPARE(m_db->countPendingOutbox(), 0);
    }

    // ---- online, and falling back ----

    void onlineListAndServerError()
    {
        m_connectivity->setOnline(true);
        QJsonObject c = classe(u"srv"_s, u"6e A"_s);
        // The local database is empty here, so a recomputed count would be 0. Getting 31 shows
        // that online counters are taken as the server sent them.
        c.insert(u"effectif"_s, 31);
        m_server->enqueue(Answer::json(200, QJsonArray { c }));
        const QList<Classe> classes = TestTask::await(repo().lister());
        QCOMPARE(classes.size(), 1);
        QCOMPARE(classes.first().effectif(), 31);
        QCOMPARE(m_server->requests().first().path, u"/api/v1/classes"_s);

        // A server error is the server's, not a reason to read the local copy.
        m_db->upsertRows(u"classes"_s, { classe(u"local"_s, u"CM1"_s) });
        m_server->enqueue(Answer::json(403, QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s } }));
        const ApiError refus = erreur(repo().lister());
        QCOMPARE(refus.code(), u"ACCES_REFUSE"_s);
        QCOMPARE(refus.statusCode(), std::optional<int>(403));
    }

    void connectionFailureReadsTheLocalCopy()
    {
        m_connectivity->setOnline(true);
        // The id exists only in the local table, so finding it in the result shows where the list
        // came from.
        m_db->upsertRows(u"classes"_s, { classe(u"local"_s, u"CM1"_s) });
        // No connection could be made: the local copy answers.
        m_server->stopListening();
        const QList<Classe> classes = TestTask::await(repo().lister());
        QCOMPARE(classes.size(), 1);
        QCOMPARE(classes.first().id(), u"local"_s);

        // Deleting has no local path.
        QCOMPARE(erreur(repo().supprimer(u"local"_s)).code(), u"CONNEXION_IMPOSSIBLE"_s);
    }

    void onlineCreateAndChangeBodies()
    {
        m_connectivity->setOnline(true);
        // All five calls get the same answer, since the test looks at the request bodies and not
        // at what is returned.
        m_server->setFallback(Answer::json(200, classe(u"c9"_s, u"CE1"_s)));
        TestTask::await(repo().creer(u"CE1"_s, std::nullopt));
        TestTask::await(repo().creer(u"CE1"_s, 30));
        // The last argument asks for unlimited places and wins over the number: 30 with true sends
        // capacite 0. With false, 25 is sent as it is, and nullopt leaves the key out of the body.
        TestTask::await(repo().modifier(u"c9"_s, u"CE1"_s, 30, true));
        TestTask::await(repo().modifier(u"c9"_s, u"CE1 B"_s, 25, false));
        TestTask::await(repo().modifier(u"c9"_s, u"CE1 C"_s, std::nullopt, false));
        const auto &r = m_server->requests();
        // This helper gives the method and the path without the /api/v1 prefix that the raw
        // request path carries.
        QCOMPARE(requetes(*m_server),
            (QStringList { u"POST /classes"_s, u"POST /classes"_s, u"PATCH /classes/c9"_s,
                u"PATCH /classes/c9"_s, u"PATCH /classes/c9"_s }));
        QCOMPARE(r.at(0).jsonBody(), QJsonValue(QJsonObject { { u"nom"_s, u"CE1"_s } }));
        QCOMPARE(
            r.at(1).jsonBody(), QJsonValue(QJsonObject { { u"nom"_s, u"CE1"_s }, { u"capacite"_s, 30 } }));
        QCOMPARE(
            r.at(2).jsonBody(), QJsonValue(QJsonObject { { u"nom"_s, u"CE1"_s }, { u"capacite"_s, 0 } }));
        QCOMPARE(
            r.at(3).jsonBody(), QJsonValue(QJsonObject { { u"nom"_s, u"CE1 B"_s }, { u"capacite"_s, 25 } }));
        QCOMPARE(r.at(4).jsonBody(), QJsonValue(QJsonObject { { u"nom"_s, u"CE1 C"_s } }));
        // Writes that go straight to the server do not count as local mutations; the offline ones
        // below do.
        QCOMPARE(m_mutationsCommencees, 0);
    }

    // ---- offline writes ----

    void offlineCreateAndChange()
    {
        // The active year is placed second, so code that simply took the first row would give a0
        // and fail.
        QJsonObject ancienne { { u"id"_s, u"a0"_s }, { u"libelle"_s, u"2025-2026"_s },
            { u"active"_s, false } };
        QJsonObject active { { u"id"_s, u"a1"_s }, { u"libelle"_s, u"2026-2027"_s }, { u"active"_s, true } };
        m_db->upsertRows(u"annees"_s, { ancienne, active });

        const Classe creee = TestTask::await(repo().creer(u"CP B"_s, 35));
        QCOMPARE(m_mutationsFinies, 1);
        QCOMPARE(creee.anneeId(), u"a1"_s);
        QCOMPARE(creee.capacite(), std::optional<qint64>(35));
        QCOMPARE(creee.effectif(), 0);
        // The id is made on this machine; 36 characters is the length of a UUID written without
        // braces, 32 hex digits and 4 hyphens.
        QCOMPARE(creee.id().size(), 36);
        const std::optional<QJsonObject> stockee = m_db->getPayload(u"classes"_s, creee.id());
        QVERIFY(stockee);
        // The key must be stored with an explicit null: for a missing key, value() returns
        // Undefined, and isNull() is false for that.
        QVERIFY(stockee->value(u"niveau"_s).isNull());
        QCOMPARE(stockee->value(u"updated_at"_s).toString(), u"2026-09-01T07:15:00.000Z"_s);

        // Asking for unlimited places offline stores capacity 0, the same value that the online
        // request sends, and not null or an absent key.
        const Classe modifiee = TestTask::await(repo().modifier(creee.id(), u"CP C"_s, std::nullopt, true));
        QCOMPARE(m_mutationsFinies, 2);
        QCOMPARE(modifiee.nom(), u"CP C"_s);
        QCOMPARE(modifiee.capacite(), std::optional<qint64>(0));
        QCOMPARE(m_db->getPayload(u"classes"_s, creee.id())->value(u"capacite"_s), QJsonValue(0));

        const QList<QJsonObject> rows = outbox();
        // The change is queued as its own row behind the creation, not merged into it, so the
        // order of the rows matters.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)[u"entity"_s], QJsonValue(u"classe"_s));
        QCOMPARE(rows.at(0)[u"op"_s], QJsonValue(u"create"_s));
        // A creation carries the local id in client_entity_id and not in its payload. An update
        // does the reverse: client_entity_id is null and the payload holds the id.
        QCOMPARE(rows.at(0)[u"client_entity_id"_s], QJsonValue(creee.id()));
        // The whole payload is compared, so an extra key such as updated_at would fail here.
        QCOMPARE(rows.at(0)[u"payload"_s].toObject(),
            (QJsonObject { { u"annee_id"_s, u"a1"_s }, { u"nom"_s, u"CP B"_s },
                { u"niveau"_s, QJsonValue::Null }, { u"capacite"_s, 35 } }));
        QCOMPARE(rows.at(1)[u"op"_s], QJsonValue(u"update"_s));
        QVERIFY(rows.at(1)[u"client_entity_id"_s].isNull());
        const QJsonObject maj = rows.at(1)[u"payload"_s].toObject();
        QCOMPARE(maj[u"id"_s], QJsonValue(creee.id()));
        QCOMPARE(maj[u"capacite"_s], QJsonValue(0));
        QCOMPARE(maj[u"nom"_s], QJsonValue(u"CP C"_s));
        // The caller never passes a year to modifier; it must come from the stored class.
        QCOMPARE(maj[u"annee_id"_s], QJsonValue(u"a1"_s));
    }

    void offlineCreateWithoutActiveYearTakesTheFirst()
    {
        // Neither year counts as active: a0 has no flag, and the text "oui" on a1 is not the
        // boolean true. The choice therefore falls back to the first row, a0.
        m_db->upsertRows(u"annees"_s,
            { QJsonObject { { u"id"_s, u"a0"_s } },
                QJsonObject { { u"id"_s, u"a1"_s }, { u"active"_s, u"oui"_s } } });
        QCOMPARE(TestTask::await(repo().creer(u"CP"_s, std::nullopt)).anneeId(), u"a0"_s);
    }

    // ---- fee scales ----

    void onlineInstalmentsOfAClass()
    {
        m_connectivity->setOnline(true);
        // The class is fetched first because its annee_id, a1, is needed to build the address of
        // the billing lines.
        m_server->enqueue(Answer::json(200, classe(u"c1"_s, u"CM1"_s)));
        // Only l-autre and l-ins lead to a further request. l-com is not split by class and l-arch
        // is inactive, so both are skipped, and just two more answers are queued. A line without
        // actif counts as active.
        m_server->enqueue(Answer::json(200,
            QJsonArray { ligne(u"l-autre"_s, u"AUTRES FRAIS"_s, QJsonValue::Undefined),
                ligne(u"l-com"_s, u"Cantine"_s, u"AUTRE"_s, false),
                ligne(u"l-arch"_s, u"Ancienne"_s, u"SCOLARITE"_s, true, false),
                ligne(u"l-ins"_s, u"INSCRIPTION"_s, u"INSCRIPTION"_s, true, true) }));
        // An instalment without a class id is still kept, as the request was already limited to c1
        // by its query.
        QJsonObject sansClasse = echeance(u"e1"_s, u"-"_s, u"SCOLARITE"_s, 2, 100);
        sansClasse.remove(u"classe_id"_s);
        m_server->enqueue(
            Answer::json(200, QJsonArray { sansClasse, echeance(u"e2"_s, u"c1"_s, u"SCOLARITE"_s, 1, 200) }));
        m_server->enqueue(Answer::json(200, QJsonArray { echeance(u"e3"_s, u"c1"_s, u"AUTRE"_s, 1, 300) }));

        const QList<Echeance> e = TestTask::await(repo().listerEcheances(u"c1"_s));
        QCOMPARE(requetes(*m_server),
            (QStringList { u"GET /classes/c1"_s, u"GET /annees/a1/lignes-facturation"_s,
                u"GET /lignes-facturation/l-autre/echeances"_s,
                u"GET /lignes-facturation/l-ins/echeances"_s }));
        QCOMPARE(m_server->requests().at(2).query.queryItemValue(u"classe_id"_s), u"c1"_s);
        // Traced through: 300 comes from l-ins, so it becomes a registration fee and leads despite
        // its own type AUTRE. The other two come from l-autre and follow by order, 200 with order
        // 1 and then 100 with order 2.
        QCOMPARE(e.size(), 3);
        // The line's type wins; registration first, then by order.
        QCOMPARE(e.at(0).montant(), 300);
        QCOMPARE(e.at(0).type(), TypeFrais::inscription);
        QCOMPARE(e.at(1).montant(), 200);
        QCOMPARE(e.at(1).type(), TypeFrais::autre);
        QCOMPARE(e.at(2).montant(), 100);
    }

    // One request carries the whole scale, each type numbered from 1 in list order.
    void onlineReplacementSendsTheWholeScaleAtOnce()
    {
        m_connectivity->setOnline(true);
        QJsonObject t1 = echeance(u"s1"_s, u"c1"_s, u"SCOLARITE"_s, 1, 40000);
        t1.insert(u"libelle"_s, u"T1"_s);
        QJsonObject t2 = echeance(u"s2"_s, u"c1"_s, u"SCOLARITE"_s, 2, 30000);
        QJsonObject ins = echeance(u"s3"_s, u"c1"_s, u"INSCRIPTION"_s, 1, 15000);
        ins.insert(u"libelle"_s, u"Ins"_s);
        // The answer is deliberately out of order. The result must be sorted again into Ins, T1,
        // T2, with the registration fee first.
        m_server->enqueue(Answer::json(200, QJsonArray { t2, t1, ins }));

        // All drafts carry order 7, so the numbers sent can only come from the repository: T1 gets
        // 1, Ins gets 1 as the first of its type, and T2 gets 2.
        const QList<Echeance> e = TestTask::await(repo().remplacerBareme(u"c1"_s,
            { periode(TypeFrais::scolarite, u"T1"_s, 40000, 7),
                periode(TypeFrais::inscription, u"Ins"_s, 15000, 7),
                periode(TypeFrais::scolarite, u"T2"_s, 30000, 7) }));

        QCOMPARE(requetes(*m_server), (QStringList { u"PUT /classes/c1/bareme"_s }));
        const QJsonArray liste = m_server->requests().at(0).jsonBody()[u"echeances"_s].toArray();
        QCOMPARE(liste.size(), 3);
        QCOMPARE(liste.at(0)[u"type"_s], QJsonValue(u"SCOLARITE"_s));
        QCOMPARE(liste.at(0)[u"ordre"_s], QJsonValue(1));
        QCOMPARE(liste.at(1)[u"type"_s], QJsonValue(u"INSCRIPTION"_s));
        QCOMPARE(liste.at(1)[u"ordre"_s], QJsonValue(1));
        QCOMPARE(liste.at(2)[u"ordre"_s], QJsonValue(2));
        QCOMPARE(liste.at(2)[u"date_limite"_s], QJsonValue(u"2026-10-05"_s));

        QCOMPARE(e.size(), 3);
        QCOMPARE(e.at(0).libelle(), u"Ins"_s);
        QCOMPARE(e.at(1).libelle(), u"T1"_s);
        QCOMPARE(e.at(2).ordre(), 2);
        QCOMPARE(m_mutationsCommencees, 0);
    }

    // Saving a scale needs the server: offline, unreachable, or with its answer lost, nothing is written
    // locally and the message says what became of the scale.
    void replacementNeedsTheServer()
    {
        m_db->upsertRows(u"classes"_s, { classe(u"c1"_s, u"CM1"_s) });
        // This row is the witness: a local replacement would remove it, and a local addition would
        // bring the count to 2.
        m_db->upsertRows(u"echeances"_s, { echeance(u"old"_s, u"c1"_s, u"SCOLARITE"_s, 1, 50000) });
        const QList<PeriodeDraft> periodes { periode(TypeFrais::scolarite, u"N"_s, 1, 1) };

        ApiError e = erreur(repo().remplacerBareme(u"c1"_s, periodes));
        QCOMPARE(e.code(), u"OFFLINE"_s);
        QCOMPARE(e.message(),
            u"Hors ligne\u202F: enregistrer un barème demande une connexion au serveur. Rien n’a été enregistré."_s);

        // Connectivity now reports online while the server accepts no connection, so the call gets
        // past the offline check and fails on the request itself, with a different message.
        m_connectivity->setOnline(true);
        m_server->stopListening();
        e = erreur(repo().remplacerBareme(u"c1"_s, periodes));
        QCOMPARE(e.message(),
            u"Serveur injoignable\u202F: le barème n’a pas été enregistré. Réessayez une fois la connexion revenue."_s);

        QCOMPARE(m_db->listPayloads(u"echeances"_s).size(), 1);
        QVERIFY(m_db->getPayload(u"echeances"_s, u"old"_s));
        QCOMPARE(m_db->countPendingOutbox(), 0);
        QCOMPARE(m_mutationsCommencees, 0);
    }

    void refusedReplacementGivesTheServerMessage()
    {
        m_connectivity->setOnline(true);
        // An HTTP refusal is not treated as an unreachable server: its own code reaches the
        // caller, and nothing is queued for a later attempt.
        m_server->enqueue(Answer::json(409,
            QJsonObject { { u"code"_s, u"BAREME_VERROUILLE"_s },
                { u"message"_s,
                    u"Ce barème a déjà des paiements\u202F; certaines périodes ne peuvent pas être supprimées."_s } }));
        const ApiError e
            = erreur(repo().remplacerBareme(u"c1"_s, { periode(TypeFrais::scolarite, u"N"_s, 1, 1) }));
        QCOMPARE(e.code(), u"BAREME_VERROUILLE"_s);
        QCOMPARE(m_db->countPendingOutbox(), 0);
    }

    // ---- duplication ----

    // The source is read once; a refused target does not stop the others.
    void duplicationReportsEachTarget()
    {
        m_connectivity->setOnline(true);
        // The first three answers serve the reading of the source: class, lines, instalments. One
        // answer per target follows, so the first PUT is request number 3 counting from 0, the
        // index used in the checks below.
        m_server->enqueue(Answer::json(200, classe(u"src"_s, u"CM1"_s)));
        m_server->enqueue(Answer::json(200, QJsonArray { ligne(u"l1"_s, u"SCOLARITE"_s, u"SCOLARITE"_s) }));
        m_server->enqueue(
            Answer::json(200, QJsonArray { echeance(u"e1"_s, u"src"_s, u"SCOLARITE"_s, 1, 9000) }));
        m_server->enqueue(
            Answer::json(200, QJsonArray { echeance(u"n1"_s, u"t1"_s, u"SCOLARITE"_s, 1, 9000) }));
        // The refusal sits in the middle so that t3 can only succeed if the loop goes on after an
        // error.
        m_server->enqueue(Answer::json(
            409, QJsonObject { { u"code"_s, u"BAREME_VERROUILLE"_s }, { u"message"_s, u"Déjà payé."_s } }));
        m_server->enqueue(
            Answer::json(200, QJsonArray { echeance(u"n3"_s, u"t3"_s, u"SCOLARITE"_s, 1, 9000) }));

        // Targets come first and the source last, as in dupliquerEcheancier; both are plain
        // strings there, so swapping them would still compile.
        const QList<ClassesRepository::ResultatDuplication> r
            = TestTask::await(repo().dupliquerVersPlusieurs({ u"t1"_s, u"t2"_s, u"t3"_s }, u"src"_s));
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).classeId, u"t1"_s);
        QVERIFY(r.at(0).applique);
        QCOMPARE(r.at(1).classeId, u"t2"_s);
        QVERIFY(!r.at(1).applique);
        QCOMPARE(r.at(1).message, u"Déjà payé."_s);
        QVERIFY(r.at(2).applique);
        const QStringList req = requetes(*m_server);
        QCOMPARE(req.mid(3),
            (QStringList {
                u"PUT /classes/t1/bareme"_s, u"PUT /classes/t2/bareme"_s, u"PUT /classes/t3/bareme"_s }));
        // Amount and due date are copied from the source instalment, whose order 1 gave it the
        // date 2026-10-01.
        const QJsonArray envoyees = m_server->requests().at(3).jsonBody()[u"echeances"_s].toArray();
        QCOMPARE(envoyees.at(0)[u"montant"_s], QJsonValue(9000));
        QCOMPARE(envoyees.at(0)[u"date_limite"_s], QJsonValue(u"2026-10-01"_s));
    }

    void duplicationFromAClassWithoutFeeScale()
    {
        // The source is stored without instalments, t1 is not stored at all, and the fixture is
        // offline. The error is still about the source, so that check comes before the one for a
        // connection.
        m_db->upsertRows(u"classes"_s, { classe(u"src"_s, u"CM1"_s) });
        const ApiError e = erreur(repo().dupliquerEcheancier(u"t1"_s, u"src"_s));
        QCOMPARE(e.code(), u"VALIDATION_ERROR"_s);
        QCOMPARE(e.message(), u"La classe source n’a pas encore de barème."_s);
        QCOMPARE(m_db->countPendingOutbox(), 0);
    }

    // ---- holder ----

    void providerLoadsTheClasses()
    {
        m_db->upsertRows(u"classes"_s, { classe(u"c1"_s, u"CM1"_s) });
        ClassesProvider provider(repo());
        provider.watch();
        // The load started by watch() finishes later, so this macro keeps the event loop running
        // until data arrives or five seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(provider.hasData(), 5000);
        QCOMPARE(provider.classes().size(), 1);
        // data() exposes the same classes as a QVariant list, and each entry must convert back to
        // a Classe.
        QCOMPARE(provider.data().toList().first().value<Classe>().nom(), u"CM1"_s);

        FakeConnectivity horsLigne(false);
        OfflineFacade sansBase(horsLigne, *m_paths);
        ClassesRepository r(*m_api, sansBase, m_clock, {});
        // A failed load must end in the error state with the repository's code and an empty list,
        // not stay pending.
        ClassesProvider enErreur(r);
        enErreur.watch();
        QTRY_VERIFY_WITH_TIMEOUT(enErreur.hasError(), 5000);
        QCOMPARE(enErreur.errorCode(), u"OFFLINE"_s);
        QVERIFY(enErreur.classes().isEmpty());
    }
};

// No test needs a window, so this main creates a QCoreApplication only. The moc output is included
// after it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(ClassesRepositoryTest)
#include "classes_repository_test.moc"
