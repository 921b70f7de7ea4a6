/*
 * Drives PaiementsRepository against a scripted HTTP server and a local database, and checks what
 * it returns, what it sends and what it stores. Offline, a collection or cancellation becomes a
 * row in "paiements" plus an outbox entry; online, the same calls become HTTP requests and leave
 * the database alone. Tests that don't switch the connectivity on run offline. When the connection
 * fails or the answer does not come, the online calls end on the local path, whereas an error
 * answer is reported as an ApiError. The fixture's database, server and mutation counters are
 * shared by the repository and the assertions, so answers and rows must be in place before the
 * call under test.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/pdf_texte.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Serves both as a server answer and as a stored row, so one shape feeds the online and offline
// tests. Optional fields are present with an explicit null; tests insert or remove keys to get the
// variant they need.
QJsonObject paiementServeur(const QString &id, const QString &numero, qint64 montant)
{
    return {
        { u"id"_s, id },
        { u"inscription_id"_s, u"i1"_s },
        { u"numero_recu"_s, numero },
        { u"montant"_s, montant },
        { u"mode"_s, u"ESPECES"_s },
        { u"reference_externe"_s, QJsonValue::Null },
        { u"date_paiement"_s, u"2026-03-10T09:00:00.000Z"_s },
        { u"statut"_s, u"VALIDE"_s },
        { u"montant_remis"_s, QJsonValue::Null },
        { u"monnaie"_s, QJsonValue::Null },
        { u"updated_at"_s, u"2026-03-10T09:00:00.000Z"_s },
    };
}

// One allocation that covers the whole 15000 of the collection and of the preview in
// onlineRequests().
QJsonArray imputationsJson()
{
    return { QJsonObject { { u"echeance_id"_s, u"e1"_s }, { u"echeance_libelle"_s, u"Inscription"_s },
        { u"montant_impute"_s, 15000 } } };
}

// Comparing whole key lists catches an extra key as well as a missing one. The expected list is
// sorted too, so the order in which keys are written does not matter.
QStringList cles(const QJsonObject &o)
{
    QStringList k = o.keys();
    k.sort();
    return k;
}

} // namespace

// QObject has to be the first base for moc. The fixture is a private base, and its members, such
// as m_db, m_server and the mutation counters, are used directly by the slots.
class PaiementsRepositoryTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // 00:30 on 11 March one hour east of Greenwich: still 10 March in UTC.
    FakeClock m_clock { QDateTime(QDate(2026, 3, 11), QTime(0, 30), Qt::OffsetFromUTC, 3600) };
    // Rebuilt by init() for each test function and each data row, so no repository state passes
    // from one case to the next.
    std::unique_ptr<PaiementsRepository> m_repo;

    // Valid only between init() and cleanup(); outside them m_repo is null.
    PaiementsRepository &repo() { return *m_repo; }

    // Waits for the coroutine and returns its result. It passes no id, so the repository has to
    // make one. It does not force the offline path itself: the caller must leave the connectivity
    // off.
    PaiementResult encaisserLocal(std::optional<QString> ligne, ModePaiement mode, qint64 montant,
        std::optional<qint64> remis, std::optional<QString> reference)
    {
        return TestTask::await(repo().encaisser(u"i1"_s, ligne, mode, montant, remis, reference));
    }

    // Reads the flag from its own column instead of from the JSON payload. A missing row throws,
    // because returning 0 would look like the "not provisional" value that offlineCancellation()
    // expects.
    qint64 provisoire(const QString &id)
    {
        // Opens the same file a second time, beside m_db, so the value comes from what was stored
        // there.
        Database lecture(m_db->filePath());
        Statement st = lecture.prepare("SELECT provisoire FROM paiements WHERE id = ?");
        // Placeholders are numbered from 1, while result columns, as in columnInt64(0) below, are
        // numbered from 0.
        st.bind(1, id);
        if (!st.step())
            throw std::runtime_error("no row");
        return st.columnInt64(0);
    }

private slots:
    void init()
    {
        // If this check fails, init() returns before the repository is built, and Qt Test does not
        // run the test function.
        QVERIFY(ouvrirFixture());
        // The fake clock makes the stored dates predictable. The fixture's counter lets tests tell
        // whether a local write was begun (m_mutationsCommencees) and ended (m_mutationsFinies).
        m_repo = std::make_unique<PaiementsRepository>(*m_api, *m_facade, m_clock, compteurMutations());
    }

    void cleanup()
    {
        // The repository was built on the fixture's API client and facade, so it goes before the
        // fixture closes them.
        m_repo.reset();
        fermerFixture();
    }

    // ---- offline collection ----

    void offlineCollection_data()
    {
        // The optional inputs travel as QJsonValue, so one column can hold null, a number or text
        // and can be compared directly with the stored row and the queued payload.
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("montant");
        QTest::addColumn<QJsonValue>("remis");
        QTest::addColumn<QJsonValue>("reference");
        QTest::addColumn<QJsonValue>("ligne");
        QTest::addColumn<QJsonValue>("monnaie");

        // Change is the amount handed over minus the amount collected: 30000 - 25000 = 5000.
        QTest::newRow("cash with change, targeted line")
            << int(ModePaiement::especes) << qint64(25000) << QJsonValue(30000)
            << QJsonValue(QJsonValue::Null) << QJsonValue(u"lf-scolarite"_s) << QJsonValue(5000);
        // With nothing handed over the change must be null, not 0; with no targeted line the
        // payload must lack that key altogether.
        QTest::newRow("transfer, nothing handed over, automatic order")
            << int(ModePaiement::virement) << qint64(40000) << QJsonValue(QJsonValue::Null)
            << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
        // An amount of 1 is the smallest whole number above the refused 0, so this row also holds
        // the lower limit.
        QTest::newRow("mobile money with reference")
            << int(ModePaiement::mobileMoney) << qint64(1) << QJsonValue(QJsonValue::Null)
            << QJsonValue(u"OM-778"_s) << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
    }

    void offlineCollection()
    {
        QFETCH(int, mode);
        QFETCH(qint64, montant);
        QFETCH(QJsonValue, remis);
        QFETCH(QJsonValue, reference);
        QFETCH(QJsonValue, ligne);
        QFETCH(QJsonValue, monnaie);
        const ModePaiement m = ModePaiement(mode);
        // Turns a null cell into an empty optional, which is how encaisser() is told that a text
        // was not given.
        const auto optTexte = [](const QJsonValue &v) {
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // A null cell means that no amount was handed over, which is different from an amount of
        // 0.
        const std::optional<qint64> optRemis
            = remis.isNull() ? std::nullopt : std::optional<qint64>(remis.toInteger());

        const PaiementResult r = encaisserLocal(optTexte(ligne), m, montant, optRemis, optTexte(reference));
        QCOMPARE(m_mutationsFinies, 1);

        const Paiement &p = r.paiement();
        // A local number is the fixed prefix followed by eight upper-case hexadecimal digits; on a
        // mismatch the number itself is printed.
        QVERIFY2(QRegularExpression(u"^REC-LOCAL-[0-9A-F]{8}$"_s).match(p.numeroRecu()).hasMatch(),
            qPrintable(p.numeroRecu()));
        QVERIFY(p.estProvisoire());
        // With no server address to give, the receipt address is built from the payment's own id.
        QCOMPARE(r.recuUrl(), u"local://provisoire/"_s + p.id());
        // No allocation is worked out offline: the list is empty and both totals are 0, whatever
        // the amount. These zeros do not mean that the enrolment is fully paid.
        QVERIFY(r.imputations().isEmpty());
        QCOMPARE(r.resteAPayer(), qint64(0));
        QCOMPARE(r.tropPercu(), qint64(0));
        QCOMPARE(p.montant(), montant);
        QCOMPARE(p.mode(), m);
        QCOMPARE(p.statut(), u"VALIDE"_s);

        const QJsonObject row = *m_db->getPayload(u"paiements"_s, p.id());
        // The row keeps just the day, while updated_at and the queued payload carry the full
        // instant. 00:30 at one hour east is 23:30 UTC on the day before, so using the local day
        // would give 11 March here.
        QCOMPARE(row.value("date_paiement"_L1).toString(), u"2026-03-10"_s);
        QCOMPARE(row.value("updated_at"_L1).toString(), u"2026-03-10T23:30:00.000Z"_s);
        // value() gives Undefined for a missing key, and that is not equal to null. These
        // comparisons therefore also require the row to hold the key with an explicit null when
        // nothing was given.
        QCOMPARE(row.value("monnaie"_L1), monnaie);
        QCOMPARE(row.value("montant_remis"_L1), remis);
        QCOMPARE(row.value("reference_externe"_L1), reference);
        QCOMPARE(row.value("ligne_facturation_ciblee_id"_L1), ligne);
        QCOMPARE(row.value("mode"_L1).toString(), modePaiementWire(m));
        QCOMPARE(row.value("statut"_L1).toString(), u"VALIDE"_s);
        // The column must agree with estProvisoire() for a payment collected offline.
        QCOMPARE(provisoire(p.id()), qint64(1));

        const QList<QJsonObject> outbox = m_db->pendingOutbox();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox[0].value("entity"_L1).toString(), u"paiement"_s);
        QCOMPARE(outbox[0].value("op"_L1).toString(), u"create"_s);
        // The entry is tied to the local row by this id. The payload itself carries no id, as the
        // key list below shows.
        QCOMPARE(outbox[0].value("client_entity_id"_L1).toString(), p.id());
        const QJsonObject payload = outbox[0].value("payload"_L1).toObject();
        QStringList attendues { u"date_paiement"_s, u"inscription_id"_s, u"mode"_s, u"montant"_s,
            u"montant_remis"_s, u"reference_externe"_s };
        // The targeted line is the one optional field left out when empty; montant_remis and
        // reference_externe stay in the payload as null.
        if (ligne.isString())
            attendues << u"ligne_facturation_ciblee_id"_s;
        attendues.sort();
        QCOMPARE(cles(payload), attendues);
        // The change is kept in the local row and is not part of what is queued for the server.
        QVERIFY(!payload.contains("monnaie"_L1));
        QCOMPARE(payload.value("inscription_id"_L1).toString(), u"i1"_s);
        QCOMPARE(payload.value("montant"_L1).toInteger(), montant);
        QCOMPARE(payload.value("montant_remis"_L1), remis);
        QCOMPARE(payload.value("reference_externe"_L1), reference);
        // Holds for untargeted rows too: a missing key and a null value both convert to an empty
        // string.
        QCOMPARE(payload.value("ligne_facturation_ciblee_id"_L1).toString(), ligne.toString());
        // The payload carries the full UTC instant, unlike the row's date_paiement, which stops at
        // the day.
        QCOMPARE(payload.value("date_paiement"_L1).toString(), u"2026-03-10T23:30:00.000Z"_s);
    }

    // The amounts are checked before a mutation begins, which is why the started counter stays at
    // 0. The limits covered are an amount of 0 (refused), 9000 handed over for 10000 (refused) and
    // 10000 for 10000 (accepted).
    void offlineCollectionRefusals()
    {
        // Amounts the server would refuse when the mutation arrives: nothing stored, nothing queued.
        ApiError e
            = erreur(repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 0, std::nullopt, {}));
        QCOMPARE(e.code(), u"VALIDATION_ERROR"_s);
        QCOMPARE(e.message(), u"Le montant doit être supérieur à 0."_s);
        e = erreur(repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 10000, 9000, {}));
        QCOMPARE(e.code(), u"VALIDATION_ERROR"_s);
        QCOMPARE(e.message(), u"Le montant remis doit être supérieur ou égal au montant encaissé."_s);
        QVERIFY(m_db->listPayloads(u"paiements"_s).isEmpty());
        QCOMPARE(m_db->countPendingOutbox(), 0);
        QCOMPARE(m_mutationsCommencees, 0);

        // Handed over exactly the amount: no change.
        const PaiementResult r
            = encaisserLocal(std::nullopt, ModePaiement::especes, 10000, 10000, std::nullopt);
        // The optional must hold 0 and not be empty: money was handed over, and 10000 - 10000
        // leaves nothing to give back.
        QCOMPARE(r.paiement().monnaie(), std::optional<qint64>(0));

        // Without a local store.
        m_db->close();
        // The amount is valid here, so the closed store is the sole reason for the failure.
        // Closing comes last because the earlier checks still need the database.
        e = erreur(repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 5000, std::nullopt, {}));
        QCOMPARE(e.code(), u"OFFLINE"_s);
        QCOMPARE(e.message(), u"Hors ligne."_s);
        QVERIFY(e.details().isEmpty());
        // No HTTP answer was received, so the error has no status to report.
        QVERIFY(!e.statusCode());
    }

    // ---- offline reads ----

    void offlineHistoryPreviewAndReceipt()
    {
        QJsonObject carte = paiementServeur(u"p1"_s, u"REC-000001"_s, 12000);
        carte.insert(u"mode"_s, u"CARTE"_s);
        QJsonObject autre = paiementServeur(u"p2"_s, u"REC-000002"_s, 3000);
        autre.insert(u"inscription_id"_s, u"i2"_s);
        QJsonObject illisible = paiementServeur(u"p3"_s, u"REC-000003"_s, 1000);
        // Without "statut" the row cannot be turned into a Paiement, which throws for a missing
        // required key. The history has to skip such a row instead of failing as a whole.
        illisible.remove(u"statut"_s);
        m_db->upsertRows(u"paiements"_s, { carte, autre, illisible });

        // An unknown mode reads as cash; another enrolment's and unreadable rows are left out.
        const QList<Paiement> h = TestTask::await(repo().historique(u"i1"_s));
        QCOMPARE(h.size(), 1);
        QCOMPARE(h[0].id(), u"p1"_s);
        QCOMPARE(h[0].mode(), ModePaiement::especes);

        // An offline preview is an empty answer, not an error, so callers get the same type on
        // both paths.
        const PaiementPreview preview = TestTask::await(repo().preview(u"i1"_s, u"lf"_s, 5000));
        QVERIFY(preview.imputations().isEmpty());
        QCOMPARE(preview.resteAPayer(), qint64(0));
        QCOMPARE(preview.tropPercu(), qint64(0));

        // The provisional receipt of any locally known payment, whatever its number.
        m_db->upsertRows(u"inscriptions"_s,
            { QJsonObject {
                { u"id"_s, u"i1"_s }, { u"eleve_id"_s, u"el1"_s }, { u"classe_id"_s, u"c1"_s } } });
        // The student and the class are stored on purpose: the check that the name is absent from
        // the receipt proves something only if the name could have been found.
        m_db->upsertRows(u"eleves"_s,
            { QJsonObject { { u"id"_s, u"el1"_s }, { u"nom"_s, u"Diallo"_s }, { u"prenom"_s, u"Awa"_s } } });
        m_db->upsertRows(u"classes"_s, { QJsonObject { { u"id"_s, u"c1"_s }, { u"nom"_s, u"CM2"_s } } });
        const QByteArray pdf = TestTask::await(repo().telechargerRecu(u"p1"_s));
        QVERIFY(pdf.startsWith("%PDF"));
        const QString texte = pdf_texte::texte(pdf);
        // The extracted text is printed on failure, since the PDF bytes would tell the reader
        // little.
        QVERIFY2(texte.contains(u"N° REC-000001"_s), qPrintable(texte));
        QVERIFY(texte.contains(u"Montant : 12000"_s));
        // The receipt shows the stored mode as it stands, although historique() reads the same row
        // as especes.
        QVERIFY(texte.contains(u"Mode : CARTE"_s));
        QVERIFY(!texte.contains(u"Awa Diallo"_s)); // the provisional receipt names no student

        const ApiError e = erreur(repo().telechargerRecu(u"inconnu"_s));
        QCOMPARE(e.code(), u"OFFLINE"_s);
        QCOMPARE(e.message(), u"Reçu indisponible hors ligne."_s);

        // Without a store: an empty history, still no failure.
        m_db->close();
        QVERIFY(TestTask::await(repo().historique(u"i1"_s)).isEmpty());
        // The same receipt was produced a few lines above, so it is the closed store that makes it
        // unavailable.
        QCOMPARE(erreur(repo().telechargerRecu(u"p1"_s)).message(), u"Reçu indisponible hors ligne."_s);
        // Covers the whole test: none of the offline reads tried the network, not even those that
        // failed.
        QVERIFY(m_server->requests().isEmpty());
    }

    // ---- offline cancellation ----

    void offlineCancellation()
    {
        // The row has a server receipt number, so it is not provisional, and cancelling it must
        // not change that.
        m_db->upsertRows(u"paiements"_s, { paiementServeur(u"p1"_s, u"REC-000001"_s, 12000) });

        // The reason comes first and the payment id second. Both are strings, so swapping them
        // would still compile.
        TestTask::await(repo().annuler(u"Erreur de saisie"_s, u"p1"_s));
        QCOMPARE(m_mutationsFinies, 1);
        // Moves the clock from 23:30 to 23:31 UTC, so the stamps checked below can come only from
        // the second cancellation.
        m_clock.advance(60s);
        TestTask::await(repo().annuler(u"Doublon"_s, u"p1"_s));
        QCOMPARE(m_mutationsFinies, 2);

        // The same row rewritten, two entries queued.
        const QList<QJsonObject> rows = m_db->listPayloads(u"paiements"_s);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0];
        QCOMPARE(row.value("statut"_L1).toString(), u"ANNULE"_s);
        // The second reason replaces the first in the row; the first survives in its own outbox
        // entry.
        QCOMPARE(row.value("motif_annulation"_L1).toString(), u"Doublon"_s);
        QCOMPARE(row.value("annule_at"_L1).toString(), u"2026-03-10T23:31:00.000Z"_s);
        QCOMPARE(row.value("updated_at"_L1).toString(), u"2026-03-10T23:31:00.000Z"_s);
        QCOMPARE(row.value("numero_recu"_L1).toString(), u"REC-000001"_s);
        QCOMPARE(provisoire(u"p1"_s), qint64(0));

        const QList<QJsonObject> outbox = m_db->pendingOutbox();
        QCOMPARE(outbox.size(), 2);
        for (const QJsonObject &o : outbox) {
            QCOMPARE(o.value("entity"_L1).toString(), u"paiement"_s);
            QCOMPARE(o.value("op"_L1).toString(), u"annuler"_s);
            // A cancellation creates no entity, so this field is null and the payment is named by
            // the id inside the payload.
            QVERIFY(o.value("client_entity_id"_L1).isNull());
        }
        // Entries come back in the order they were queued, and each keeps the reason it was made
        // with. The extra parentheses keep the commas of the braced object from splitting the
        // macro's arguments.
        QCOMPARE(outbox[0].value("payload"_L1).toObject(),
            (QJsonObject { { u"id"_s, u"p1"_s }, { u"motif"_s, u"Erreur de saisie"_s } }));
        QCOMPARE(outbox[1].value("payload"_L1).toObject(),
            (QJsonObject { { u"id"_s, u"p1"_s }, { u"motif"_s, u"Doublon"_s } }));

        // Cancelling needs a local row to rewrite. An unknown id and a closed store give the same
        // message.
        ApiError e = erreur(repo().annuler(u"x"_s, u"inconnu"_s));
        QCOMPARE(e.code(), u"OFFLINE"_s);
        QCOMPARE(e.message(), u"Paiement introuvable hors ligne."_s);
        m_db->close();
        e = erreur(repo().annuler(u"x"_s, u"p1"_s));
        QCOMPARE(e.message(), u"Paiement introuvable hors ligne."_s);
        // Still the two successful cancellations: neither refusal got as far as starting a
        // mutation.
        QCOMPARE(m_mutationsCommencees, 2);
    }

    // ---- online ----

    void onlineRequests()
    {
        // From here the calls go to the scripted server, and each answer is queued before the call
        // that consumes it.
        m_connectivity->setOnline(true);
        m_server->enqueue(ScriptedHttpServer::Answer::json(201,
            QJsonObject { { u"paiement"_s, paiementServeur(u"p9"_s, u"REC-000009"_s, 15000) },
                { u"imputations"_s, imputationsJson() }, { u"reste_a_payer"_s, 35000 },
                { u"trop_percu"_s, 0 }, { u"recu_url"_s, u"/api/v1/paiements/p9/recu"_s } }));
        // Giving the id lets the whole request body be compared exactly below.
        const QString id = u"7d0c6a4e-1f0b-4d7e-9a51-1c2b3d4e5f60"_s;
        const PaiementResult r = TestTask::await(repo().encaisser(
            u"i1"_s, u"lf-1"_s, ModePaiement::mobileMoney, 15000, std::nullopt, u"OM-1"_s, id));
        QCOMPARE(r.paiement().numeroRecu(), u"REC-000009"_s);
        QCOMPARE(r.resteAPayer(), qint64(35000));
        QCOMPARE(r.imputations().size(), 1);
        QCOMPARE(r.recuUrl(), u"/api/v1/paiements/p9/recu"_s);
        ScriptedHttpServer::Request q = m_server->requests().last();
        QCOMPARE(q.method, QByteArray("POST"));
        QCOMPARE(q.path, u"/api/v1/paiements"_s);
        // Online, an amount that was not handed over is left out of the body, whereas the offline
        // payload keeps montant_remis as null. No payment date is sent either.
        QCOMPARE(q.jsonBody().toObject(),
            (QJsonObject { { u"id"_s, id }, { u"inscription_id"_s, u"i1"_s }, { u"montant"_s, 15000 },
                { u"mode"_s, u"MOBILE_MONEY"_s }, { u"reference_externe"_s, u"OM-1"_s },
                { u"ligne_facturation_ciblee_id"_s, u"lf-1"_s } }));

        // Nothing optional given: the three keys, and an id made for this collection.
        m_server->enqueue(ScriptedHttpServer::Answer::json(201,
            QJsonObject { { u"paiement"_s, paiementServeur(u"p8"_s, u"REC-000008"_s, 500) },
                { u"imputations"_s, QJsonArray() }, { u"reste_a_payer"_s, 0 }, { u"trop_percu"_s, 0 },
                { u"recu_url"_s, u"x"_s } }));
        TestTask::await(repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::cheque, 500, std::nullopt, {}));
        QJsonObject corps = m_server->requests().last().jsonBody().toObject();
        // take() removes the generated id, so the remaining body can be compared exactly.
        // QUuid::fromString() gives a null id for malformed text, which makes this a check of the
        // format too.
        QVERIFY(!QUuid::fromString(corps.take(u"id"_s).toString()).isNull());
        QCOMPARE(corps,
            (QJsonObject {
                { u"inscription_id"_s, u"i1"_s }, { u"montant"_s, 500 }, { u"mode"_s, u"CHEQUE"_s } }));

        m_server->enqueue(ScriptedHttpServer::Answer::json(200,
            QJsonObject { { u"imputations"_s, imputationsJson() }, { u"reste_a_payer"_s, 20000 },
                { u"trop_percu"_s, 0 } }));
        const PaiementPreview p = TestTask::await(repo().preview(u"i1"_s, u"lf-1"_s, 15000));
        q = m_server->requests().last();
        QCOMPARE(q.path, u"/api/v1/paiements/preview"_s);
        // A preview sends neither an id nor a mode, because it records nothing.
        QCOMPARE(q.jsonBody().toObject(),
            (QJsonObject { { u"inscription_id"_s, u"i1"_s }, { u"montant"_s, 15000 },
                { u"ligne_facturation_ciblee_id"_s, u"lf-1"_s } }));
        QCOMPARE(p.imputations().at(0).echeanceLibelle(), u"Inscription"_s);
        QCOMPARE(p.imputations().at(0).montantImpute(), qint64(15000));
        QCOMPARE(p.resteAPayer(), qint64(20000));

        m_server->enqueue(ScriptedHttpServer::Answer::json(200,
            QJsonArray { paiementServeur(u"p2"_s, u"REC-2"_s, 2), paiementServeur(u"p1"_s, u"REC-1"_s, 1) }));
        const QList<Paiement> h = TestTask::await(repo().historique(u"i1"_s));
        QCOMPARE(m_server->requests().last().path, u"/api/v1/inscriptions/i1/paiements"_s);
        QCOMPARE(h.size(), 2);
        // The server's order is kept: p2 was sent first and stays first.
        QCOMPARE(h[0].id(), u"p2"_s);

        m_server->enqueue(ScriptedHttpServer::Answer::json(200, paiementServeur(u"p1"_s, u"REC-1"_s, 1)));
        TestTask::await(repo().annuler(u"Erreur"_s, u"p1"_s));
        q = m_server->requests().last();
        QCOMPARE(q.path, u"/api/v1/paiements/p1/annuler"_s);
        // Online the payment id is in the path and the body holds just the reason; offline both go
        // into the queued payload.
        QCOMPARE(q.jsonBody().toObject(), (QJsonObject { { u"motif"_s, u"Erreur"_s } }));

        // The body is no real PDF beyond its first bytes. It must come back byte for byte, without
        // being parsed or replaced by a local receipt.
        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "%PDF-1.4 serveur", "application/pdf"));
        QCOMPARE(TestTask::await(repo().telechargerRecu(u"p1"_s)), QByteArray("%PDF-1.4 serveur"));
        QCOMPARE(m_server->requests().last().path, u"/api/v1/paiements/p1/recu"_s);

        // Nothing written locally on the online path.
        QCOMPARE(m_db->countPendingOutbox(), 0);
        QCOMPARE(m_mutationsCommencees, 0);
    }

    void errorStatusBecomesApiError()
    {
        m_connectivity->setOnline(true);
        // The answer has a code but no message, so the expected French text has to be found from
        // the code.
        m_server->enqueue(ScriptedHttpServer::Answer::json(
            422, QJsonObject { { u"code"_s, u"PAIEMENT_MONTANT_INVALIDE"_s } }));
        // Online, an amount of 0 does reach the server: the error carries status 422, which the
        // local check in offlineCollectionRefusals() could not have set.
        ApiError e
            = erreur(repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 0, std::nullopt, {}));
        QCOMPARE(e.code(), u"PAIEMENT_MONTANT_INVALIDE"_s);
        QCOMPARE(e.message(), u"Le montant doit être supérieur à 0."_s);
        QCOMPARE(e.statusCode(), std::optional<int>(422));

        // Here the answer brings its own message, and that text is the one reported.
        m_server->enqueue(ScriptedHttpServer::Answer::json(409,
            QJsonObject { { u"code"_s, u"PAIEMENT_DEJA_ANNULE"_s },
                { u"message"_s, u"Ce paiement est déjà annulé."_s } }));
        e = erreur(repo().annuler(u"x"_s, u"p1"_s));
        QCOMPARE(e.code(), u"PAIEMENT_DEJA_ANNULE"_s);
        QCOMPARE(e.message(), u"Ce paiement est déjà annulé."_s);

        // A body that is not JSON gives no code to read. The error falls back on a general code
        // and still keeps the HTTP status.
        m_server->enqueue(ScriptedHttpServer::Answer::text(500, "<html>panne</html>", "text/html"));
        e = erreur(repo().telechargerRecu(u"p1"_s));
        QCOMPARE(e.code(), u"ERREUR_INCONNUE"_s);
        QCOMPARE(e.statusCode(), std::optional<int>(500));

        m_server->enqueue(
            ScriptedHttpServer::Answer::json(404, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s } }));
        QCOMPARE(erreur(repo().preview(u"i1"_s, std::nullopt, 10)).code(), u"RESSOURCE_INTROUVABLE"_s);
        m_server->enqueue(
            ScriptedHttpServer::Answer::json(403, QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s } }));
        QCOMPARE(erreur(repo().historique(u"i1"_s)).code(), u"ACCES_REFUSE"_s);

        // An error answer never falls back on the local store.
        QVERIFY(m_db->listPayloads(u"paiements"_s).isEmpty());
        QCOMPARE(m_db->countPendingOutbox(), 0);
        QCOMPARE(m_mutationsCommencees, 0);
    }

    // The connectivity still says online while nothing listens, so the fallback must come from the
    // failed request itself. All five operations are tried: collection, preview, history, receipt
    // and cancellation.
    void connectionFailureTakesTheLocalPath()
    {
        m_connectivity->setOnline(true);
        // Stored beforehand so that the history has an older payment to show and annuler() has a
        // row to rewrite.
        m_db->upsertRows(u"paiements"_s, { paiementServeur(u"p1"_s, u"REC-000001"_s, 12000) });
        m_server->stopListening();

        const PaiementResult r = TestTask::await(
            repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 5000, std::nullopt, {}));
        QVERIFY(r.paiement().estProvisoire());
        QCOMPARE(m_db->countPendingOutbox(), 1);
        QVERIFY(TestTask::await(repo().preview(u"i1"_s, std::nullopt, 5000)).imputations().isEmpty());
        // Two payments: the stored p1 and the one just collected locally.
        QCOMPARE(TestTask::await(repo().historique(u"i1"_s)).size(), 2);
        QVERIFY(TestTask::await(repo().telechargerRecu(r.paiement().id())).startsWith("%PDF"));
        TestTask::await(repo().annuler(u"Erreur"_s, u"p1"_s));
        QCOMPARE(m_db->getPayload(u"paiements"_s, u"p1"_s)->value("statut"_L1).toString(), u"ANNULE"_s);
        // One entry for the collection and one for the cancellation; the preview, history and
        // receipt add none.
        QCOMPARE(m_db->countPendingOutbox(), 2);
        QCOMPARE(m_mutationsFinies, 2);
    }

    // A server that takes the request and never answers: after the receive time-out the collection is
    // recorded locally under the id the request carried, and the preview gives its empty answer.
    void noAnswerFallsBackUnderTheSameId()
    {
        m_connectivity->setOnline(true);
        // Shortens the wait for an answer so that the test does not sit through the normal delay;
        // it must be set before the first request.
        repo().setDelaiReponse(150ms);
        m_server->setFallback(ScriptedHttpServer::Answer::hang());
        const QString id = u"0b7f9a52-3c1d-4e8f-a6b2-9d0e1f2a3b4c"_s;

        const PaiementResult r = TestTask::await(
            repo().encaisser(u"i1"_s, std::nullopt, ModePaiement::especes, 5000, 6000, {}, id), 10000);
        // Shows that the request did arrive, id included, before the local path was taken.
        QCOMPARE(m_server->requests().first().jsonBody().toObject().value("id"_L1).toString(), id);
        // The server may have recorded the payment without answering, so a fresh id here would
        // give one collection two identities. The row and the outbox entry below must carry this
        // id as well.
        QCOMPARE(r.paiement().id(), id);
        QVERIFY(r.paiement().estProvisoire());
        QVERIFY(m_db->getPayload(u"paiements"_s, id));
        const QList<QJsonObject> outbox = m_db->pendingOutbox();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox[0].value("client_entity_id"_L1).toString(), id);

        QVERIFY(TestTask::await(repo().preview(u"i1"_s, std::nullopt, 5000), 10000).imputations().isEmpty());
    }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc file has to be included after the
// class.
QTEST_MAIN(PaiementsRepositoryTest)
#include "paiements_repository_test.moc"
