/*
 * Runs the students' repository against a real local database and a scripted HTTP server, then
 * checks what it returns, stores and sends. The builders first make the JSON of stored rows and of
 * server answers, which the tests put in the database or queue on the server before the call. Most
 * offline tests leave the connectivity as the fixture sets it, while online tests switch it on,
 * and some stop the server to force the fall back to local data. Answers are consumed in the order
 * they are queued, so each must be queued before its request. The last tests drive the providers
 * on top of the same repository and wait for their state to settle.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "common/database.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "features/eleves/application/eleve_detail_provider.h"
#include "features/eleves/application/eleves_provider.h"
#include "features/eleves/application/eleves_query_provider.h"
#include "features/eleves/data/eleves_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A missing registration number is stored as an explicit JSON null, not as an empty text, and the
// ordering test relies on it. The fixed updated_at matters too: offlineUpdate expects it back as
// the base of the modified copy.
QJsonObject eleve(const QString &id, const QString &nom, const QString &prenom,
    const std::optional<QString> &matricule = std::nullopt)
{
    return {
        { u"id"_s, id },
        { u"matricule"_s, matricule ? QJsonValue(*matricule) : QJsonValue(QJsonValue::Null) },
        { u"nom"_s, nom },
        { u"prenom"_s, prenom },
        { u"sexe"_s, u"F"_s },
        { u"date_naissance"_s, QJsonValue::Null },
        { u"parent_nom"_s, QString(u"Parent "_s + nom) },
        { u"parent_telephone"_s, u"620000000"_s },
        { u"parent_lien"_s, QJsonValue::Null },
        { u"updated_at"_s, u"2026-01-01T00:00:00Z"_s },
    };
}

// The default status INSCRIT makes the student a current one; any other status, such as SORTI,
// puts the student among the former ones unless another enrolment is current.
QJsonObject inscription(
    const QString &id, const QString &eleveId, const QString &classeId, const QString &statut = u"INSCRIT"_s)
{
    return {
        { u"id"_s, id },
        { u"eleve_id"_s, eleveId },
        { u"classe_id"_s, classeId },
        { u"annee_id"_s, u"a1"_s },
        { u"date_inscription"_s, u"2026-09-14"_s },
        { u"statut"_s, statut },
        { u"updated_at"_s, u"2026-01-01T00:00:00Z"_s },
    };
}

// The year a1 is the one used by the enrolments and billing lines here, and an offline creation
// copies it from the class into the new enrolment.
QJsonObject classe(const QString &id, const QString &nom)
{
    return { { u"id"_s, id }, { u"annee_id"_s, u"a1"_s }, { u"nom"_s, nom }, { u"updated_at"_s, u"x"_s } };
}

// The flag parClasse sets both the scope and the per-class differentiation, so the two cannot
// disagree. The rang is the order in which an unallocated payment is spread: rank 1 is served
// before rank 2.
QJsonObject ligneFacturation(const QString &id, const QString &type, bool obligatoire, bool parClasse, int rang)
{
    return {
        { u"id"_s, id },
        { u"annee_id"_s, u"a1"_s },
        { u"libelle"_s, QString(u"Ligne "_s + id) },
        { u"type"_s, type },
        { u"portee"_s, parClasse ? u"CLASSES"_s : u"ETABLISSEMENT"_s },
        { u"differencie_par_classe"_s, parClasse },
        { u"obligatoire"_s, obligatoire },
        { u"actif"_s, true },
        { u"ordre_imputation"_s, rang },
        { u"classe_ids"_s, QJsonArray() },
        { u"updated_at"_s, u"x"_s },
    };
}

// An empty class id becomes null, and the instalment then applies whatever the class. The amount
// is a QJsonValue so that a test can store null. The deadline is built from a single digit, for
// example order 2 gives 2026-10-02, so ordre must stay between 1 and 9.
QJsonObject echeance(const QString &id, const QString &classeId, int ordre, const QJsonValue &montant,
    const QString &ligneId = u"l-scol"_s)
{
    return {
        { u"id"_s, id },
        { u"ligne_facturation_id"_s, ligneId },
        { u"classe_id"_s, classeId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(classeId) },
        { u"ordre"_s, ordre },
        { u"type"_s, u"SCOLARITE"_s },
        { u"libelle"_s, QString(u"Tranche "_s + QString::number(ordre)) },
        { u"montant"_s, montant },
        { u"date_limite"_s, QString(u"2026-10-0"_s + QString::number(ordre)) },
        { u"updated_at"_s, u"x"_s },
    };
}

// A VALIDE payment counts in the paid total and an ANNULE one does not. No allocation is created
// with it, so a test that wants a part shown on an instalment adds its own row to imputations.
QJsonObject paiement(
    const QString &id, const QString &inscriptionId, qint64 montant, const QString &statut = u"VALIDE"_s)
{
    return {
        { u"id"_s, id },
        { u"inscription_id"_s, inscriptionId },
        { u"numero_recu"_s, QString(u"R-"_s + id) },
        { u"montant"_s, montant },
        { u"statut"_s, statut },
        { u"updated_at"_s, u"x"_s },
    };
}

// The server's answers use the same fields as a stored student except updated_at, so the item is
// derived from the stored row and the two shapes stay alike.
QJsonObject itemJson(const QString &id, const QString &nom, const QString &prenom,
    const std::optional<QString> &matricule = std::nullopt)
{
    QJsonObject o = eleve(id, nom, prenom, matricule);
    o.remove(u"updated_at"_s);
    return o;
}

// The total is independent of the number of items, which lets a test announce more students than
// it sends and check when the paging loop stops.
QJsonObject pageJson(const QJsonArray &items, int total, int page, int pageSize)
{
    return { { u"items"_s, items }, { u"total"_s, total }, { u"page"_s, page },
        { u"page_size"_s, pageSize } };
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList ids(const QList<EleveListItem> &items)
{
    QStringList result;
    for (const EleveListItem &i : items)
        result << i.id();
    return result;
}

// The smallest detail answer: the student, an enrolment whose id is derived (n1 gives i-n1) and
// zero amounts. It has no lines or instalments, so it suits tests of the request, not of the
// account.
QJsonObject detailJson(const QString &id)
{
    return {
        { u"eleve"_s, itemJson(id, u"Ba"_s, u"Ali"_s, u"M-1"_s) },
        { u"inscription"_s, inscription(u"i-"_s + id, id, u"c1"_s) },
        { u"total_du"_s, 0 },
        { u"total_paye"_s, 0 },
        { u"reste_a_payer"_s, 0 },
        { u"trop_percu"_s, 0 },
    };
}

} // namespace

class ElevesRepositoryTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // 23:30 on 31 December one hour west of Greenwich: already 1 January in UTC.
    FakeClock m_clock { QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -3600) };
    // Created anew by init for each test and released by cleanup, so repo() may be used only
    // between the two.
    std::unique_ptr<ElevesRepository> m_repo;

    ElevesRepository &repo() { return *m_repo; }

    // Waits for the asynchronous list and returns its result. It is for calls expected to succeed;
    // tests of a failure pass the task itself to erreur instead.
    EleveListResult lister(const std::optional<QString> &classeId, int page, const QString &repertoire,
        const std::optional<QString> &search, int pageSize = 20)
    {
        return TestTask::await(repo().lister(classeId, page, repertoire, search, pageSize));
    }

    // At least one request must have been received, since last() on an empty list is invalid. Take
    // the values needed before the next call, which makes another request the last one.
    const ScriptedHttpServer::Request &derniereRequete() const { return m_server->requests().last(); }

    // The value is fully decoded so that it can be compared with the text as typed. A missing key
    // also gives an empty text, so absence is checked with hasQueryItem rather than with this
    // method.
    QString parametre(const ScriptedHttpServer::Request &r, const QString &nom) const
    {
        return r.query.queryItemValue(nom, QUrl::FullyDecoded);
    }

private slots:
    void init()
    {
        // The fixture comes first because the repository and the line stored below use its client,
        // facade and database. Tests that replace or add billing lines still find l-scol, at rank
        // 2.
        QVERIFY(ouvrirFixture());
        m_repo = std::make_unique<ElevesRepository>(*m_api, *m_facade, m_clock, compteurMutations());
        // The compulsory tuition line that the instalments of the tests belong to.
        m_db->upsertRows(u"lignes_facturation"_s, { ligneFacturation(u"l-scol"_s, u"SCOLARITE"_s, true, true, 2) });
    }

    void cleanup()
    {
        // The repository is released while the fixture's client and facade, on which it was built,
        // still exist.
        m_repo.reset();
        fermerFixture();
    }

    // ---- offline list ----

    void offlineListByDirectoryWithTotals()
    {
        // Three students cover the cases of the directory filter: one with a current enrolment,
        // one with former enrolments only, and one with none.
        m_db->upsertRows(u"classes"_s, { classe(u"c1"_s, u"CM1"_s), classe(u"c2"_s, u"CM2"_s) });
        // For c1 the amounts 50 000, 25 000 and null give 75 000 due, so a null amount counts as
        // zero. The 10 000 of c2 must not leak into that sum.
        m_db->upsertRows(u"echeances"_s,
            { echeance(u"x1"_s, u"c1"_s, 1, 50000), echeance(u"x2"_s, u"c1"_s, 2, 25000),
                echeance(u"x3"_s, u"c1"_s, 3, QJsonValue::Null), echeance(u"x4"_s, u"c2"_s, 1, 10000) });
        m_db->upsertRows(u"eleves"_s,
            { eleve(u"actif"_s, u"Ba"_s, u"Ali"_s), eleve(u"sorti"_s, u"Camara"_s, u"Binta"_s),
                eleve(u"aucun"_s, u"Diallo"_s, u"Awa"_s) });
        // The "sorti" student's first enrolment of another status stands in for a current one.
        m_db->upsertRows(u"inscriptions"_s,
            { inscription(u"i1"_s, u"actif"_s, u"c1"_s),
                inscription(u"i2"_s, u"sorti"_s, u"c2"_s, u"SORTI"_s),
                inscription(u"i3"_s, u"sorti"_s, u"c1"_s, u"SORTI"_s) });
        // The cancelled 10 000 of p2 is ignored, which leaves 30 000 paid on i1. The 12 500 on i2
        // exceed the 10 000 due in c2, to test an overpayment.
        m_db->upsertRows(u"paiements"_s,
            { paiement(u"p1"_s, u"i1"_s, 30000), paiement(u"p2"_s, u"i1"_s, 10000, u"ANNULE"_s),
                paiement(u"p3"_s, u"i2"_s, 12500) });

        const EleveListResult actifs = lister(std::nullopt, 1, u"actifs"_s, std::nullopt);
        QCOMPARE(ids(actifs.items()), QStringList { u"actif"_s });
        const EleveListItem a = actifs.items().first();
        QCOMPARE(a.classeNom(), std::optional<QString>(u"CM1"_s));
        QCOMPARE(a.inscriptionId(), std::optional<QString>(u"i1"_s));
        QCOMPARE(a.totalDu(), qint64(75000));
        QCOMPARE(a.totalPaye(), qint64(30000));
        QCOMPARE(a.resteAPayer(), qint64(45000));
        QCOMPARE(a.tropPercu(), qint64(0));
        // No registration line is stored in this test, so no registration fee is outstanding and
        // it counts as paid.
        QVERIFY(a.fraisInscriptionPayes());

        // The former students include the one without any enrolment. The other is described by i2,
        // the first stored of the two enrolments, hence class c2 and not c1.
        const EleveListResult anciens = lister(std::nullopt, 1, u"anciens"_s, std::nullopt);
        QCOMPARE(ids(anciens.items()), (QStringList { u"sorti"_s, u"aucun"_s }));
        const EleveListItem s = anciens.items().at(0);
        QCOMPARE(s.classeId(), std::optional<QString>(u"c2"_s));
        QCOMPARE(s.classeNom(), std::optional<QString>(u"CM2"_s));
        QCOMPARE(s.totalDu(), qint64(10000));
        QCOMPARE(s.totalPaye(), qint64(12500));
        // What remains never goes below zero: 10 000 due less 12 500 paid gives 0 to pay, and the
        // excess of 2 500 appears as overpaid.
        QCOMPARE(s.resteAPayer(), qint64(0));
        QCOMPARE(s.tropPercu(), qint64(2500));
        const EleveListItem n = anciens.items().at(1);
        // Without an enrolment there is no class and no amount due, yet the registration fee is
        // not reported as paid, unlike for an enrolled student who owes none.
        QVERIFY(!n.inscriptionId() && !n.classeId() && !n.classeNom());
        QCOMPARE(n.totalDu(), qint64(0));
        QVERIFY(!n.fraisInscriptionPayes());

        // Any other directory applies no status filter; a class keeps its students only.
        QCOMPARE(lister(std::nullopt, 1, u"tous"_s, std::nullopt).total(), 3);
        QCOMPARE(ids(lister(u"c2"_s, 1, u"tous"_s, std::nullopt).items()), QStringList { u"sorti"_s });
        // The class and the directory filters combine: the only student of c2 has left, so nobody
        // remains.
        QCOMPARE(lister(u"c2"_s, 1, u"actifs"_s, std::nullopt).total(), 0);
    }

    void offlineListSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("attendus");
        // The list is in name order, Ba, Diallo, Keïta, Sow, which is why e4 comes before e3. A
        // search made of spaces or nothing at all must return it whole.
        const QStringList tous { u"e1"_s, u"e2"_s, u"e4"_s, u"e3"_s };
        QTest::newRow("espaces seulement") << u"   "_s << tous;
        QTest::newRow("vide") << u""_s << tous;
        // The search is trimmed, compared without regard to case and matched as a part of the
        // name: "dial" finds Diallo.
        QTest::newRow("casse et espaces") << u"  dIAL "_s << QStringList { u"e2"_s };
        QTest::newRow("nom puis prenom") << u"diallo awa"_s << QStringList { u"e2"_s };
        // The registration number is searched like the names, so the start of a provisional number
        // typed in lower case finds its student.
        QTest::newRow("matricule") << u"tmp-0a"_s << QStringList { u"e3"_s };
        QTest::newRow("aucun") << u"zzz"_s << QStringList {};
        // As the server searches: accents and the typographic apostrophe left out, first name first.
        QTest::newRow("sans accent") << u"keita"_s << QStringList { u"e4"_s };
        QTest::newRow("accent tapé") << u"KEÏTA"_s << QStringList { u"e4"_s };
        QTest::newRow("apostrophe droite") << u"n’golo"_s << QStringList { u"e4"_s };
        QTest::newRow("prenom puis nom") << u"awa diallo"_s << QStringList { u"e2"_s };
    }

    void offlineListSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, attendus);
        // The data hold a registration number on e3 alone and accents and an apostrophe on e4
        // alone, so a row that finds either of them shows which field or folding made the match.
        m_db->upsertRows(u"eleves"_s,
            { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s), eleve(u"e2"_s, u"Diallo"_s, u"Awa"_s),
                eleve(u"e3"_s, u"Sow"_s, u"Issa"_s, u"TMP-0A1B2C3D"_s),
                eleve(u"e4"_s, u"Keïta"_s, u"N\u2019Golo"_s) });
        QCOMPARE(ids(lister(std::nullopt, 1, u"tous"_s, search).items()), attendus);
    }

    void offlineListPaging()
    {
        QList<QJsonObject> eleves, inscriptions;
        for (int i = 0; i < 45; ++i) {
            // Ids are padded to two digits, so that names built from them sort as the numbers do;
            // without the padding e10 would come before e2.
            const QString id = u"e%1"_s.arg(i, 2, 10, QChar(u'0'));
            eleves << eleve(id, u"Nom"_s + id, u"P"_s);
            inscriptions << inscription(u"i"_s + id, id, u"c1"_s);
        }
        m_db->upsertRows(u"eleves"_s, eleves);
        m_db->upsertRows(u"inscriptions"_s, inscriptions);

        // Pages count from 1: with 20 per page, page 3 skips 40 of the 45 students and holds the
        // last five, e40 to e44.
        const EleveListResult p3 = lister(u"c1"_s, 3, u"actifs"_s, std::nullopt);
        QCOMPARE(ids(p3.items()), (QStringList { u"e40"_s, u"e41"_s, u"e42"_s, u"e43"_s, u"e44"_s }));
        QCOMPARE(p3.total(), 45);
        QCOMPARE(p3.page(), 3);
        QCOMPARE(p3.pageSize(), 20);
        // A page past the end is not an error and is not moved back to the last one: it is empty,
        // keeps its number and still gives the full total.
        const EleveListResult p4 = lister(u"c1"_s, 4, u"actifs"_s, std::nullopt);
        QVERIFY(p4.items().isEmpty());
        QCOMPARE(p4.total(), 45);
        QCOMPARE(p4.page(), 4);
    }

    void offlineListOrder()
    {
        // The rows go in out of order and with mixed case. Compared by raw codes, "diallo" would
        // come after "Sow", because lower-case letters follow capitals; the expected order puts it
        // before. The letter ï has a higher code than w, so Aïcha ends the list.
        m_db->upsertRows(u"eleves"_s,
            { eleve(u"m2"_s, u"Sow"_s, u"Awa"_s, u"B-2"_s), eleve(u"d"_s, u"diallo"_s, u"Zoe"_s),
                eleve(u"m1"_s, u"SOW"_s, u"awa"_s, u"A-1"_s), eleve(u"m0"_s, u"Sow"_s, u"Awa"_s),
                eleve(u"b"_s, u"Ba"_s, u"Ousmane"_s), eleve(u"a"_s, u"Sow"_s, u"Aïcha"_s) });
        // Lower-cased names by character codes: "awa" < "aïcha"; ties by number, none first.
        QCOMPARE(ids(lister(std::nullopt, 1, u"tous"_s, std::nullopt).items()),
            (QStringList { u"b"_s, u"d"_s, u"m0"_s, u"m1"_s, u"m2"_s, u"a"_s }));
    }

    // Stored amounts keep their reading rules whatever the way a row is read: plain, decimal, null,
    // and rows whose texts are escaped.
    void offlineListPaidSumsOfStoredRows()
    {
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s) });
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s, u"c1"_s) });
        {
            // The payloads are written as raw text, because a QJsonObject would decode the escapes
            // and store plain letters. The enclosing block closes this connection and its
            // statement before the list is read.
            Database brut(m_db->filePath());
            Statement s
                = brut.prepare("INSERT INTO paiements (id, inscription_id, payload) VALUES (?, ?, ?)");
            // Only some of these rows add to the total: 1 000, then 2 500 from 2 500.9 with the
            // fraction dropped, 400 whose status spells VALIDE with an escape, and 7 whose
            // enrolment id is escaped. The null, the missing amount and the cancelled payment add
            // nothing, which makes 3 907.
            const QList<QByteArray> lignes {
                R"({"id":"p1","inscription_id":"i1","montant":1000,"statut":"VALIDE"})",
                R"({"id":"p2","inscription_id":"i1","montant":2500.9,"statut":"VALIDE"})",
                R"({"id":"p3","inscription_id":"i1","montant":null,"statut":"VALIDE"})",
                R"({"id":"p4","inscription_id":"i1","statut":"VALID\u0045","montant":400})",
                R"({"id":"p5","inscription_id":"i\u0031","montant":7,"statut":"VALIDE"})",
                R"({"id":"p6","inscription_id":"i1","montant":9999,"statut":"ANNULE"})",
                R"({"id":"p7","inscription_id":"i1","statut":"VALIDE"})",
            };
            for (int i = 0; i < lignes.size(); ++i) {
                // A statement that has been run must be reset before new values can be bound to
                // it.
                s.reset();
                s.bindText(1, "p" + QByteArray::number(i + 1));
                s.bindText(2, "i1");
                s.bindText(3, lignes.at(i));
                s.exec();
            }
        }
        QCOMPARE(
            lister(std::nullopt, 1, u"actifs"_s, std::nullopt).items().first().totalPaye(), qint64(3907));

        // A stored payment that is not JSON is an error, not a zero.
        Database brut(m_db->filePath());
        // The enrolment column is valid and only the payload is broken, so the row is selected for
        // i1 and the failure comes from reading its content.
        Statement s
            = brut.prepare("INSERT INTO paiements (id, inscription_id, payload) VALUES ('x', 'i1', '{oops')");
        s.exec();
        const ApiError e = erreur(repo().lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
        QCOMPARE(e.code(), u"ERREUR_LOCALE"_s);
    }

    void offlineListWithoutDatabase()
    {
        // This facade has opened no establishment, so there is no local store at all. The list
        // then asks for a first synchronisation, while the detail answers as it does for an
        // unknown student.
        OfflineFacade sansBase(*m_connectivity, *m_paths);
        ElevesRepository r(*m_api, sansBase, m_clock, {});
        const auto e = TestTask::failure<ApiError>(r.lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
        QVERIFY(e);
        QCOMPARE(e->code(), u"OFFLINE"_s);
        QCOMPARE(e->message(), u"Hors ligne\u202F: synchronisez d\u2019abord sur ce poste."_s);
        const auto d = TestTask::failure<ApiError>(r.obtenir(u"e1"_s));
        QVERIFY(d);
        QCOMPARE(d->message(), u"Élève introuvable hors ligne."_s);
    }

    // ---- offline detail ----

    void offlineDetailSums()
    {
        // The student has two enrolments so that the choice between them shows in every figure: i1
        // is first although its status is SORTI, and the 99 999 of c2 and the 5 000 paid on i2
        // must stay out.
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Diallo"_s, u"Awa"_s, u"M-7"_s) });
        // The first stored enrolment counts, whatever its status.
        m_db->upsertRows(u"inscriptions"_s,
            { inscription(u"i1"_s, u"e1"_s, u"c1"_s, u"SORTI"_s), inscription(u"i2"_s, u"e1"_s, u"c2"_s) });
        m_db->upsertRows(u"echeances"_s,
            { echeance(u"x1"_s, u"c1"_s, 1, 50000), echeance(u"x2"_s, u"c1"_s, 2, 50000),
                echeance(u"y1"_s, u"c2"_s, 1, 99999) });
        m_db->upsertRows(u"paiements"_s,
            { paiement(u"p1"_s, u"i1"_s, 30000), paiement(u"p2"_s, u"i1"_s, 20000, u"ANNULE"_s),
                paiement(u"p3"_s, u"i2"_s, 5000) });

        const EleveDetail d = TestTask::await(repo().obtenir(u"e1"_s));
        QCOMPARE(d.eleve().matricule(), std::optional<QString>(u"M-7"_s));
        QCOMPARE(d.inscription().id(), u"i1"_s);
        // The two instalments of c1 make 100 000. Of the payments on i1 only the valid 30 000
        // counts, which leaves 70 000.
        QCOMPARE(d.totalDu(), qint64(100000));
        QCOMPARE(d.totalPaye(), qint64(30000));
        QCOMPARE(d.resteAPayer(), qint64(70000));
        QCOMPARE(d.tropPercu(), qint64(0));
        QVERIFY(d.fraisInscriptionPayes());
        // The payment came from the server without its allocations: no instalment shows a part of it.
        QCOMPARE(d.lignes().size(), 1);
        // The line still shows its full 100 000 while the account above shows 70 000: the total
        // uses the payment, but a line is reduced only by allocations, and none is stored.
        QCOMPARE(d.lignes().first().reste(), qint64(100000));
        // No class row was stored, so the name is absent rather than an error.
        QVERIFY(!d.classeNom());
        QCOMPARE(d.echeancier().size(), 2);
        for (const EcheanceSituation &e : d.echeancier()) {
            // The test clock stands at 1 January 2026 in UTC and the deadlines are in October
            // 2026, so an unpaid instalment is still to come and not late.
            QCOMPARE(e.etat(), EtatEcheance::aVenir);
            QCOMPARE(e.montantPaye(), qint64(0));
            QCOMPARE(e.reste(), qint64(50000));
            QCOMPARE(e.type(), u"SCOLARITE"_s);
        }
        QCOMPARE(d.echeancier().at(0).echeanceId(), u"x1"_s);
        QCOMPARE(d.echeancier().at(1).dateLimite(), u"2026-10-02"_s);
    }

    // The registration fee is paid only when its instalments are; an optional line is owed only when
    // subscribed; a payment recorded on this device is spread as the server will; the list and the
    // detail agree.
    void offlineFiguresOfTheAccountSituation()
    {
        // With the tuition line from init the ranks are registration 1, tuition 2, canteen 3 and
        // bus 4. The two optional lines have no class, so only a subscription decides who owes
        // them.
        m_db->upsertRows(u"lignes_facturation"_s,
            { ligneFacturation(u"l-ins"_s, u"INSCRIPTION"_s, true, true, 1),
                ligneFacturation(u"l-cantine"_s, u"AUTRE"_s, false, false, 3),
                ligneFacturation(u"l-bus"_s, u"AUTRE"_s, false, false, 4) });
        m_db->upsertRows(u"echeances"_s,
            { echeance(u"ins"_s, u"c1"_s, 1, 50000, u"l-ins"_s), echeance(u"t1"_s, u"c1"_s, 2, 100000),
                echeance(u"cantine"_s, QString(), 3, 30000, u"l-cantine"_s),
                echeance(u"bus"_s, QString(), 4, 20000, u"l-bus"_s) });
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s), eleve(u"e2"_s, u"Cisse"_s, u"Awa"_s) });
        m_db->upsertRows(u"inscriptions"_s,
            { inscription(u"i1"_s, u"e1"_s, u"c1"_s), inscription(u"i2"_s, u"e2"_s, u"c1"_s) });
        // Only the second student subscribes, and only to the bus. Nobody takes the canteen, so
        // its 30 000 must appear in no total.
        m_db->upsertRows(u"souscriptions_frais"_s,
            { QJsonObject { { u"id"_s, u"s1"_s }, { u"inscription_id"_s, u"i2"_s },
                { u"ligne_facturation_id"_s, u"l-bus"_s }, { u"actif"_s, true }, { u"updated_at"_s, u"x"_s } } });
        // The receipt number marks a payment made on this device. It has no stored allocation and
        // is therefore spread by rank, whereas p1 keeps the single part of 1 000 stored for it.
        QJsonObject local = paiement(u"p2"_s, u"i2"_s, 60000);
        local.insert(u"numero_recu"_s, u"REC-LOCAL-0000ABCD"_s);
        m_db->upsertRows(u"paiements"_s, { paiement(u"p1"_s, u"i1"_s, 1000), local });
        m_db->upsertRows(u"imputations"_s,
            { QJsonObject { { u"id"_s, u"m1"_s }, { u"paiement_id"_s, u"p1"_s }, { u"echeance_id"_s, u"ins"_s },
                { u"montant_impute"_s, 1000 }, { u"updated_at"_s, u"x"_s } } });

        // Ba sorts before Cisse, so index 0 is e1 and index 1 is e2; the checks below compare each
        // with its own detail.
        const QList<EleveListItem> items = lister(std::nullopt, 1, u"actifs"_s, std::nullopt).items();
        QCOMPARE(items.size(), 2);
        const EleveDetail d1 = TestTask::await(repo().obtenir(u"e1"_s));
        const EleveDetail d2 = TestTask::await(repo().obtenir(u"e2"_s));

        // 1 000 of the 50 000 registration fee: still due; the canteen is not owed.
        QCOMPARE(items.at(0).totalDu(), qint64(150000));
        // The list must reach the same answer as the detail: a valid payment exists, but 1 000 out
        // of 50 000 does not settle the registration fee.
        QVERIFY(!items.at(0).fraisInscriptionPayes());
        QCOMPARE(d1.totalDu(), qint64(150000));
        QVERIFY(!d1.fraisInscriptionPayes());
        QCOMPARE(d1.echeancier().first().montantPaye(), qint64(1000));
        QCOMPARE(d1.echeancier().first().reste(), qint64(49000));

        // The subscribed bus is owed; the payment made here pays the registration, then tuition.
        QCOMPARE(items.at(1).totalDu(), qint64(170000));
        // The second student owes 50 000 + 100 000 + 20 000, that is 170 000, and has paid 60 000,
        // so 110 000 remain.
        QCOMPARE(items.at(1).resteAPayer(), qint64(110000));
        QVERIFY(items.at(1).fraisInscriptionPayes());
        QCOMPARE(d2.totalDu(), qint64(170000));
        QCOMPARE(d2.resteAPayer(), qint64(110000));
        QVERIFY(d2.fraisInscriptionPayes());
        // From here to the end of the method this list hides the helper function of the same name.
        QStringList ids;
        QList<qint64> parts;
        for (const EcheanceSituation &e : d2.echeancier()) {
            ids << e.echeanceId();
            parts << e.montantPaye();
        }
        QCOMPARE(ids, (QStringList { u"ins"_s, u"t1"_s, u"bus"_s }));
        // The 60 000 first settle the registration with 50 000, the other 10 000 go to tuition,
        // and nothing is left for the bus. The three parts add up to the payment.
        QCOMPARE(parts, (QList<qint64> { 50000, 10000, 0 }));
        QCOMPARE(d2.echeancier().first().etat(), EtatEcheance::soldee);
    }

    void offlineDetailMissing()
    {
        // The student is stored without an enrolment, which gives two failures to tell apart: an
        // id that is not stored, and a known student whose account cannot be built. Both carry the
        // code OFFLINE, so only the message differs.
        m_db->upsertRows(u"eleves"_s, { eleve(u"seul"_s, u"Ba"_s, u"Ali"_s) });
        const ApiError inconnu = erreur(repo().obtenir(u"autre"_s));
        QCOMPARE(inconnu.code(), u"OFFLINE"_s);
        QCOMPARE(inconnu.message(), u"Élève introuvable hors ligne."_s);
        const ApiError sansInscription = erreur(repo().obtenir(u"seul"_s));
        QCOMPARE(sansInscription.code(), u"OFFLINE"_s);
        QCOMPARE(sansInscription.message(), u"Inscription introuvable hors ligne."_s);
    }

    // ---- offline writes ----

    void offlineCreationThenDetail()
    {
        m_db->upsertRows(u"classes"_s, { classe(u"c1"_s, u"CM1"_s) });
        // The class and its instalments are stored first because the detail returned by the
        // creation is computed from them: 40 000 and 35 000 give the 75 000 due.
        m_db->upsertRows(
            u"echeances"_s, { echeance(u"x1"_s, u"c1"_s, 1, 40000), echeance(u"x2"_s, u"c1"_s, 2, 35000) });
        // Online but unreachable: the connection failure takes the local path.
        m_connectivity->setOnline(true);
        // The device still believes it is online, so the request is attempted and fails to
        // connect. Only then does the repository write locally.
        m_server->stopListening();

        ElevesRepository::NouvelEleve v;
        v.classeId = u"c1"_s;
        v.forcerCapacite = true;
        v.modeAcces = u"NOUVEAU"_s;
        v.nom = u"Keita"_s;
        v.prenom = u"Fanta"_s;
        v.parentNom = u"Sekou Keita"_s;
        v.parentTelephone = u"621"_s;
        v.parentLien = u"Père"_s;
        v.id = u"0b8e5f7a-1c2d-4e3f-8a9b-0c1d2e3f4a5b"_s;
        const EleveDetail d = TestTask::await(repo().creer(v));
        // A local write has to be announced for synchronisation, once. An online creation makes no
        // such call, as onlineWriteBodies checks.
        QCOMPARE(m_mutationsFinies, 1);
        // The creation's id is the local record's and the outbox row's.
        QCOMPARE(d.eleve().id(), v.id);

        // Only the server gives a final number, so the local record carries a provisional one:
        // TMP- and eight hexadecimal capitals. Its value changes at each run, hence a pattern and
        // not a text.
        QVERIFY(QRegularExpression(u"^TMP-[0-9A-F]{8}$"_s)
                    .match(d.eleve().matricule().value_or(QString()))
                    .hasMatch());
        QVERIFY(d.eleve().matriculeProvisoire());
        QCOMPARE(d.eleve().nomComplet(), u"Fanta Keita"_s);
        QCOMPARE(d.eleve().sexe(), std::nullopt);
        QCOMPARE(d.inscription().classeId(), u"c1"_s);
        QCOMPARE(d.inscription().anneeId(), u"a1"_s);
        QCOMPARE(d.inscription().statut(), u"INSCRIT"_s);
        // The enrolment date is taken in UTC: 23:30 on 31 December at one hour behind is 00:30 on
        // 1 January. A local date would give 2025-12-31.
        QCOMPARE(d.inscription().dateInscription(), u"2026-01-01"_s);
        QCOMPARE(d.echeancier().size(), 2);
        QCOMPARE(d.totalDu(), qint64(75000));
        QCOMPARE(d.resteAPayer(), qint64(75000));

        const QList<QJsonObject> outbox = m_db->pendingOutbox();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox[0][u"entity"_s].toString(), u"eleve"_s);
        QCOMPARE(outbox[0][u"op"_s].toString(), u"create"_s);
        // The outbox row and the local student share one id, so the entry can be matched to the
        // record it created.
        QCOMPARE(outbox[0][u"client_entity_id"_s].toString(), d.eleve().id());
        // The whole object is compared, so a key too many fails as well as one missing. Fields
        // left empty are sent as null, the access mode is not part of it, and
        // client_inscription_id carries the id of the enrolment already shown on this device.
        const QJsonObject attendu {
            { u"nom"_s, u"Keita"_s },
            { u"prenom"_s, u"Fanta"_s },
            { u"classe_id"_s, u"c1"_s },
            { u"parent_nom"_s, u"Sekou Keita"_s },
            { u"parent_telephone"_s, u"621"_s },
            { u"parent_lien"_s, u"Père"_s },
            { u"sexe"_s, QJsonValue::Null },
            { u"date_naissance"_s, QJsonValue::Null },
            { u"forcer_capacite"_s, true },
            { u"client_inscription_id"_s, d.inscription().id() },
        };
        QCOMPARE(outbox[0][u"payload"_s].toObject(), attendu);

        // The new student is listed with its class, in the local store.
        m_connectivity->setOnline(false);
        // The search finds the new student through the ordinary list, with the connectivity now
        // off so that no request is attempted.
        const EleveListResult liste = lister(u"c1"_s, 1, u"actifs"_s, u"keita"_s);
        QCOMPARE(ids(liste.items()), QStringList { d.eleve().id() });
        QCOMPARE(liste.items()[0].classeNom(), std::optional<QString>(u"CM1"_s));
    }

    void offlineCreationUnknownClassWritesNothing()
    {
        // The class gives the enrolment its year, so a class that is not stored stops the
        // creation. The refusal must come before any write: no outbox row, no student and no
        // synchronisation started.
        ElevesRepository::NouvelEleve v;
        v.classeId = u"inconnue"_s;
        v.nom = u"Keita"_s;
        v.prenom = u"Fanta"_s;
        const ApiError e = erreur(repo().creer(v));
        QCOMPARE(e.code(), u"OFFLINE"_s);
        QCOMPARE(e.message(), u"Classe introuvable hors ligne."_s);
        QCOMPARE(m_db->countPendingOutbox(), 0);
        QVERIFY(m_db->listPayloads(u"eleves"_s).isEmpty());
        QCOMPARE(m_mutationsCommencees, 0);
    }

    void offlineUpdate()
    {
        // The stored student has a birth date and a photo that the form does not offer, and a
        // parent link and sex that it does. The first two must survive the update and the last two
        // must be cleared.
        QJsonObject stocke = eleve(u"e1"_s, u"Diallo"_s, u"Awa"_s, u"M-1"_s);
        stocke.insert(u"date_naissance"_s, u"2015-03-02"_s);
        stocke.insert(u"photo_url"_s, u"https://x/p.png"_s);
        stocke.insert(u"parent_lien"_s, u"Mère"_s);
        m_db->upsertRows(u"eleves"_s, { stocke });

        ElevesRepository::ModificationEleve v;
        // Sex and parent link stay unset here, and for an update unset means erase: "F" and "Mère"
        // both become null in the stored copy.
        v.nom = u"Diallo"_s;
        v.prenom = u"Awa Marie"_s;
        v.parentNom = u"Fatou Diallo"_s;
        v.parentTelephone = u"622"_s;
        const Eleve e = TestTask::await(repo().modifier(u"e1"_s, v));
        QCOMPARE(m_mutationsFinies, 1);
        QCOMPARE(e.prenom(), u"Awa Marie"_s);
        QCOMPARE(e.sexe(), std::nullopt);
        QCOMPARE(e.parentLien(), std::nullopt);
        QCOMPARE(e.matricule(), std::optional<QString>(u"M-1"_s));
        QCOMPARE(e.dateNaissance(), std::optional<QString>(u"2015-03-02"_s));

        const QJsonObject copie = *m_db->getPayload(u"eleves"_s, u"e1"_s);
        QCOMPARE(copie[u"sexe"_s], QJsonValue(QJsonValue::Null));
        QCOMPARE(copie[u"parent_lien"_s], QJsonValue(QJsonValue::Null));
        // The previous updated_at is kept as the base of the change, while the new one comes from
        // the clock, again in UTC: 00:30 on 1 January 2026.
        QCOMPARE(copie[u"base_updated_at"_s].toString(), u"2026-01-01T00:00:00Z"_s);
        QCOMPARE(copie[u"updated_at"_s].toString(), u"2026-01-01T00:30:00.000Z"_s);
        // The form has no birth date: the stored one survives, so the pushed update keeps it.
        QCOMPARE(copie[u"date_naissance"_s].toString(), u"2015-03-02"_s);
        QCOMPARE(copie[u"photo_url"_s].toString(), u"https://x/p.png"_s);

        const QList<QJsonObject> outbox = m_db->pendingOutbox();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox[0][u"entity"_s].toString(), u"eleve"_s);
        QCOMPARE(outbox[0][u"op"_s].toString(), u"update"_s);
        // An update creates no entity, so this field is empty, unlike for a creation.
        QVERIFY(outbox[0][u"client_entity_id"_s].isNull());
        // The payload is the complete stored copy and not just the edited fields, so a value lost
        // from the copy would also be lost from what is pushed.
        QCOMPARE(outbox[0][u"payload"_s].toObject(), copie);

        // A refused update leaves the outbox as it was, with the one row of the successful update.
        const ApiError inconnu = erreur(repo().modifier(u"autre"_s, v));
        QCOMPARE(inconnu.message(), u"Élève introuvable hors ligne."_s);
        QCOMPARE(m_db->countPendingOutbox(), 1);
    }

    // ---- online ----

    void onlineListSortedWithQueryKeys()
    {
        m_connectivity->setOnline(true);
        // The items arrive unsorted and in mixed case, and the announced total of 57 is far more
        // than the three sent: the total must come from the server and not from counting.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200,
            pageJson({ itemJson(u"m2"_s, u"Sow"_s, u"Awa"_s, u"B-2"_s), itemJson(u"b"_s, u"ba"_s, u"Ali"_s),
                         itemJson(u"m0"_s, u"SOW"_s, u"awa"_s) },
                57, 2, 20)));
        const EleveListResult r = lister(u"c1"_s, 2, u"actifs"_s, u"  Sow "_s);
        // The page is sorted on this device by the same rule as offline: ba first, then the two
        // Sow Awa, the one without a registration number before B-2.
        QCOMPARE(ids(r.items()), (QStringList { u"b"_s, u"m0"_s, u"m2"_s }));
        QCOMPARE(r.total(), 57);
        QCOMPARE(r.page(), 2);
        QCOMPARE(r.pageSize(), 20);

        const auto &req = derniereRequete();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, u"/api/v1/eleves"_s);
        QCOMPARE(parametre(req, u"search"_s), u"  Sow "_s); // sent untrimmed
        QCOMPARE(parametre(req, u"classe_id"_s), u"c1"_s);
        QCOMPARE(parametre(req, u"repertoire"_s), u"actifs"_s);
        QCOMPARE(parametre(req, u"page"_s), u"2"_s);
        QCOMPARE(parametre(req, u"page_size"_s), u"20"_s);

        // An empty search and a missing class must leave their keys out of the request instead of
        // sending them with an empty value.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, pageJson({}, 0, 1, 20)));
        lister(std::nullopt, 1, u"anciens"_s, u""_s);
        QVERIFY(!derniereRequete().query.hasQueryItem(u"search"_s));
        QVERIFY(!derniereRequete().query.hasQueryItem(u"classe_id"_s));
        QCOMPARE(parametre(derniereRequete(), u"repertoire"_s), u"anciens"_s);
    }

    void onlineConnectionFailureReadsLocalStore()
    {
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s) });
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s, u"c1"_s) });
        m_connectivity->setOnline(true);
        // The server no longer accepts connections while the device is said to be online, so both
        // reads fail to connect and then turn to the rows stored above.
        m_server->stopListening();
        QCOMPARE(ids(lister(std::nullopt, 1, u"actifs"_s, std::nullopt).items()), QStringList { u"e1"_s });
        QCOMPARE(TestTask::await(repo().obtenir(u"e1"_s)).inscription().id(), u"i1"_s);
    }

    void onlineErrorStatusIsRaised()
    {
        // Local data exists but an answer of the server is never replaced by it.
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s) });
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s, u"c1"_s) });
        m_connectivity->setOnline(true);
        // The answer has a code and no message, so the text expected below is the repository
        // side's own French wording for that code.
        m_server->enqueue(ScriptedHttpServer::Answer::json(
            404, QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s }, { u"request_id"_s, u"rq-1"_s } }));
        const ApiError e = erreur(repo().obtenir(u"e1"_s));
        QCOMPARE(e.code(), u"RESSOURCE_INTROUVABLE"_s);
        QCOMPARE(e.message(), u"Ressource introuvable."_s);
        QCOMPARE(e.statusCode(), std::optional<int>(404));
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves/e1"_s);

        // An answer that is not JSON still gives an error with its HTTP status, and none of the
        // HTML reaches the code or the message.
        m_server->enqueue(ScriptedHttpServer::Answer::text(500, "<html>panne</html>", "text/html"));
        const ApiError panne = erreur(repo().lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
        QCOMPARE(panne.code(), u"ERREUR_INCONNUE"_s);
        QCOMPARE(panne.statusCode(), std::optional<int>(500));
    }

    void onlineWriteBodies()
    {
        m_connectivity->setOnline(true);
        m_server->enqueue(ScriptedHttpServer::Answer::json(201, detailJson(u"n1"_s)));
        // The unset sex and the empty parent link must both be absent from the body of a creation,
        // which the comparison of the whole object below checks.
        ElevesRepository::NouvelEleve v;
        v.classeId = u"c1"_s;
        v.forcerCapacite = false;
        v.modeAcces = u"NOUVEAU"_s;
        v.nom = u"Ba"_s;
        v.prenom = u"Ali"_s;
        v.parentNom = u"P"_s;
        v.parentTelephone = u"1"_s;
        v.parentLien = u""_s; // empty: not sent
        v.id = u"6f1c2a4e-3b0d-4c55-9a1e-2d7f00c0ffee"_s;
        // The returned student is the one described by the server, n1, even though the request
        // carried another id.
        QCOMPARE(TestTask::await(repo().creer(v)).eleve().id(), u"n1"_s);
        QCOMPARE(derniereRequete().method, QByteArray("POST"));
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves"_s);
        QCOMPARE(derniereRequete().jsonBody().toObject(),
            (QJsonObject { { u"id"_s, v.id }, { u"nom"_s, u"Ba"_s }, { u"prenom"_s, u"Ali"_s }, { u"classe_id"_s, u"c1"_s },
                { u"parent_nom"_s, u"P"_s }, { u"parent_telephone"_s, u"1"_s },
                { u"forcer_capacite"_s, false }, { u"mode_acces"_s, u"NOUVEAU"_s } }));
        QCOMPARE(m_mutationsCommencees, 0); // the server's write needs no local sync

        // Without an id given, each creation gets a fresh UUID.
        v.id.clear();
        m_server->enqueue(ScriptedHttpServer::Answer::json(201, detailJson(u"n1"_s)));
        TestTask::await(repo().creer(v));
        // Text that is not a UUID gives a null QUuid, so this refuses an empty id as well as a
        // malformed one.
        QVERIFY(!QUuid::fromString(derniereRequete().jsonBody()[u"id"_s].toString()).isNull());

        m_server->enqueue(ScriptedHttpServer::Answer::json(200, itemJson(u"n1"_s, u"Ba"_s, u"Ali"_s)));
        ElevesRepository::ModificationEleve m;
        // For a modification the unset fields are sent as explicit nulls, where a creation leaves
        // them out: in the PATCH, null asks for the stored value to be cleared.
        m.nom = u"Ba"_s;
        m.prenom = u"Ali"_s;
        m.parentNom = u"P"_s;
        m.parentTelephone = u"1"_s;
        TestTask::await(repo().modifier(u"n1"_s, m));
        QCOMPARE(derniereRequete().method, QByteArray("PATCH"));
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves/n1"_s);
        QCOMPARE(derniereRequete().jsonBody().toObject(),
            (QJsonObject { { u"nom"_s, u"Ba"_s }, { u"prenom"_s, u"Ali"_s }, { u"parent_nom"_s, u"P"_s },
                { u"parent_telephone"_s, u"1"_s }, { u"parent_lien"_s, QJsonValue::Null },
                { u"sexe"_s, QJsonValue::Null } }));

        m.sexe = u"M"_s;
        m.parentLien = u"Oncle"_s;
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, itemJson(u"n1"_s, u"Ba"_s, u"Ali"_s)));
        TestTask::await(repo().modifier(u"n1"_s, m));
        QCOMPARE(derniereRequete().jsonBody()[u"sexe"_s].toString(), u"M"_s);
        QCOMPARE(derniereRequete().jsonBody()[u"parent_lien"_s].toString(), u"Oncle"_s);
        // Online writes go straight to the server. A row here would mean the same change was sent
        // a second time by the synchronisation.
        QCOMPARE(m_db->countPendingOutbox(), 0);
    }

    void deletionAndExitAreOnlineOnly()
    {
        // The connectivity is not switched on in this test, yet the request is sent: these two
        // operations do not consult the local path first.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
        TestTask::await(repo().supprimer(u"e1"_s));
        QCOMPARE(derniereRequete().method, QByteArray("DELETE"));
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves/e1"_s);
        // A successful deletion runs the mutation callback, which an online creation does not. The
        // count goes to 2 after the exit from the year.
        QCOMPARE(m_mutationsFinies, 1);

        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
        TestTask::await(repo().sortirAnnee(u"e1"_s));
        QCOMPARE(derniereRequete().method, QByteArray("POST"));
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves/e1/sortir-annee"_s);
        QCOMPARE(m_mutationsFinies, 2);

        // An id cannot reach another path.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
        // The slashes and the question mark of the id must be encoded as part of one path segment.
        // Otherwise the request would go to the classes, and x=1 would become a query.
        TestTask::await(repo().supprimer(u"../classes/c1?x=1"_s));
        // (The scripted server decodes the path; the query mark stayed inside it.)
        QCOMPARE(derniereRequete().path, u"/api/v1/eleves/../classes/c1?x=1"_s);
        QVERIFY(derniereRequete().query.isEmpty());

        // No offline path: a server that cannot be reached fails the call (a fresh client, so that no
        // kept-alive connection reaches the stopped server).
        ScriptedHttpServer ferme;
        ferme.stopListening();
        ApiClient api(ferme.baseUrl());
        // The counter is captured by reference, so it is declared before the repository that holds
        // the callback and is destroyed after it.
        int mutations = 0;
        ElevesRepository r(api, *m_facade, m_clock, [&mutations]() -> QCoro::Task<> {
            ++mutations;
            co_return;
        });
        // Both operations must report the connection failure itself, without storing the change
        // for later. The count checked after the loop shows that the callback runs only after a
        // success.
        for (const bool supprimer : { true, false }) {
            const ApiError e = erreur(supprimer ? r.supprimer(u"e1"_s) : r.sortirAnnee(u"e1"_s));
            QCOMPARE(e.code(), u"CONNEXION_IMPOSSIBLE"_s);
            QCOMPARE(e.message(), u"Impossible de contacter le serveur. Vérifiez votre connexion."_s);
        }
        QCOMPARE(mutations, 0);
    }

    void listerTousStopsOnTotalEmptyPageOr200Pages()
    {
        m_connectivity->setOnline(true);
        // The first page gives two of the three announced students, so one more request is needed;
        // the second page completes the total and ends the loop after two requests.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200,
            pageJson(
                { itemJson(u"z"_s, u"Zongo"_s, u"A"_s), itemJson(u"a"_s, u"Ade"_s, u"B"_s) }, 3, 1, 100)));
        m_server->enqueue(ScriptedHttpServer::Answer::json(
            200, pageJson({ itemJson(u"m"_s, u"Mbaye"_s, u"C"_s) }, 3, 2, 100)));
        const QList<EleveListItem> tous
            = TestTask::await(repo().listerTous(u"c1"_s, u"actifs"_s, std::nullopt));
        // The students of both pages are sorted together: Mbaye comes from page 2 and ends up
        // between Ade and Zongo from page 1.
        QCOMPARE(ids(tous), (QStringList { u"a"_s, u"m"_s, u"z"_s }));
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(parametre(m_server->requests().at(1), u"page"_s), u"2"_s);
        QCOMPARE(parametre(m_server->requests().at(1), u"page_size"_s), u"100"_s);

        m_server->enqueue(ScriptedHttpServer::Answer::json(
            200, pageJson({ itemJson(u"a"_s, u"A"_s, u"B"_s) }, 50, 1, 100)));
        // The server announces 50 students but sends an empty second page. The loop must stop
        // there with the one student received, or it would keep asking for the 49 others.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, pageJson({}, 50, 2, 100)));
        QCOMPARE(TestTask::await(repo().listerTous(std::nullopt, u"actifs"_s, std::nullopt)).size(), 1);
        QCOMPARE(m_server->requests().size(), 4);

        // A server that always claims more stops being asked after 200 pages.
        m_server->setFallback(ScriptedHttpServer::Answer::json(
            200, pageJson({ itemJson(u"x"_s, u"X"_s, u"Y"_s) }, 1000000, 1, 100)));
        // Two hundred requests in a row may take longer than an ordinary wait, hence the limit of
        // 60 seconds given here.
        const QList<EleveListItem> borne
            = TestTask::await(repo().listerTous(std::nullopt, u"actifs"_s, std::nullopt), 60000);
        QCOMPARE(borne.size(), 200);
        // The four requests of the two earlier cases plus the 200 pages make 204. The repeated
        // student is kept each time, so 200 items come back.
        QCOMPARE(m_server->requests().size(), 204);
        QCOMPARE(parametre(m_server->requests().last(), u"page"_s), u"200"_s);
    }

    // ---- holders ----

    void elevesProviderFollowsTheQuery()
    {
        m_connectivity->setOnline(true);
        ElevesQueryProvider query;
        ElevesProvider provider(repo(), query);
        // The provider follows the query only once it is watched. With no class chosen it gives
        // the empty page without loading.
        provider.watch();
        // Hub view: an empty page at once, without any call.
        QVERIFY(provider.hasData());
        QCOMPARE(provider.resultat(), EleveListResult::vide());
        QCOMPARE(provider.resultat().pageSize(), 20);
        QCOMPARE(m_server->requests().size(), 0);

        // The answer is queued before the class is set, because setting it starts the load.
        m_server->enqueue(ScriptedHttpServer::Answer::json(
            200, pageJson({ itemJson(u"e1"_s, u"Ba"_s, u"A"_s) }, 1, 1, 20)));
        query.setClasseId(u"c1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!provider.loading(), 5000);
        QCOMPARE(ids(provider.resultat().items()), QStringList { u"e1"_s });
        QCOMPARE(parametre(derniereRequete(), u"classe_id"_s), u"c1"_s);
        QVERIFY(!derniereRequete().query.hasQueryItem(u"search"_s));

        // An equal query recomputes nothing.
        query.setClasseId(u"c1"_s);
        // The same class and then the whole unchanged query are set again; the provider must
        // neither go back to loading nor send a second request.
        query.setQuery(query.query());
        QVERIFY(!provider.loading());
        QCOMPARE(m_server->requests().size(), 1);

        // Former students are searched across classes.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, pageJson({}, 0, 1, 20)));
        // Choosing the former students also changes the view, and the class c1 selected earlier
        // must no longer restrict the request.
        query.setRepertoire(u"anciens"_s);
        QCOMPARE(query.vue(), ElevesVue::recherche);
        // Waiting for the request first makes sure that the load has started. Checking only that
        // loading has ended could succeed before it began.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!provider.loading(), 5000);
        QVERIFY(!derniereRequete().query.hasQueryItem(u"classe_id"_s));
        QCOMPARE(parametre(derniereRequete(), u"repertoire"_s), u"anciens"_s);

        // Back to the hub: no call that counts. The step between the two changes may have started a
        // load; it ends now, while the provider still exists.
        query.setRepertoire(u"actifs"_s);
        query.effacerClasse();
        QCOMPARE(provider.resultat().total(), 0);
        QCOMPARE(m_server->requests().size(), 2);
        // Ends any request that is still open before the local provider and query go out of scope.
        m_api->abortAll();
    }

    void detailProvidersOnePerStudent()
    {
        m_db->upsertRows(u"eleves"_s, { eleve(u"e1"_s, u"Ba"_s, u"Ali"_s) });
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s, u"c1"_s) });
        EleveDetailProviders details(repo());
        // Each call to watch counts as one user, even when it returns a holder that already
        // exists. The two calls here therefore need two calls to unwatch.
        EleveDetailProvider *h = details.watch(u"e1"_s);
        QCOMPARE(details.watch(u"e1"_s), h);
        QCOMPARE(h->eleveId(), u"e1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(h->hasData(), 5000);
        QCOMPARE(h->detail()->inscription().id(), u"i1"_s);

        // A student that cannot be found still gets a holder, which carries the error and counts
        // like the others.
        EleveDetailProvider *autre = details.watch(u"absent"_s);
        QTRY_VERIFY_WITH_TIMEOUT(autre->hasError(), 5000);
        QCOMPARE(autre->errorCode(), u"OFFLINE"_s);
        QCOMPARE(autre->error(), u"Élève introuvable hors ligne."_s);
        QCOMPARE(details.count(), 2);

        // QPointer becomes null when the object is deleted, which shows that the holder was
        // destroyed and not merely removed from the collection.
        QPointer<EleveDetailProvider> garde(h);
        details.unwatch(u"e1"_s);
        // One user is left after the first unwatch, so the holder must remain. The second unwatch
        // removes it at once, while its deletion may come later, hence the wait below.
        QCOMPARE(details.holder(u"e1"_s), h);
        details.unwatch(u"e1"_s);
        QVERIFY(details.holder(u"e1"_s) == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(garde.isNull(), 5000);
        QCOMPARE(details.count(), 1);
    }

    // A failure of the local store reaches the screen as a French message, never SQLite's or the
    // JSON reader's own text.
    void storageErrorsReachTheHolderInFrench_data()
    {
        // The three rows fail at different depths: in the SQL query, in the parsing of the JSON,
        // and in the reading of a well-formed object that lacks a required field.
        QTest::addColumn<QString>("panne");
        QTest::newRow("erreur SQLite") << u"sqlite"_s;
        QTest::newRow("donnée stockée qui n’est pas du JSON") << u"illisible"_s;
        QTest::newRow("élève stocké sans nom") << u"incomplet"_s;
    }

    void storageErrorsReachTheHolderInFrench()
    {
        QFETCH(QString, panne);
        m_db->upsertRows(u"inscriptions"_s, { inscription(u"i1"_s, u"e1"_s, u"c1"_s) });
        if (panne == "sqlite"_L1) {
            // Both raw cases use their own connection to the file, since neither a dropped table
            // nor a broken payload can be produced by storing JSON objects through m_db.
            Database brut(m_db->filePath());
            brut.prepare("DROP TABLE eleves").exec();
        } else if (panne == "illisible"_L1) {
            Database brut(m_db->filePath());
            brut.prepare("INSERT INTO eleves (id, payload) VALUES ('e1', '{oops')").exec();
        } else {
            // This row is valid JSON and is stored the usual way; only the absent name makes it
            // unusable as a student.
            QJsonObject sansNom = eleve(u"e1"_s, u"Ba"_s, u"Ali"_s);
            sansNom.remove(u"nom"_s);
            m_db->upsertRows(u"eleves"_s, { sansNom });
        }

        EleveDetailProviders details(repo());
        EleveDetailProvider *h = details.watch(u"e1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(h->hasError(), 5000);
        // The three causes must end in the same code and the same sentence, so the screen does not
        // depend on which layer failed.
        QCOMPARE(h->errorCode(), u"ERREUR_LOCALE"_s);
        QCOMPARE(h->error(), u"Les données de ce poste n’ont pas pu être lues ou enregistrées."_s);
    }
};

// The providers and tasks need an event loop but no window, so a core application is enough. The
// moc include after it is needed because the test class is declared in this source file.
QTEST_GUILESS_MAIN(ElevesRepositoryTest)
#include "eleves_repository_test.moc"
