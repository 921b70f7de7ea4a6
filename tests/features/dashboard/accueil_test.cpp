/*
 * Checks the home screen in two suites that main runs one after the other. AccueilTest passes
 * hand-built syntheses, roles, hours and time zones to the accueil functions and compares the
 * greeting, tiles, buttons and rows they return. AccueilRecuTest drives AccueilController against
 * a scripted HTTP server to reopen a receipt, once as a C++ task and once through a JavaScript
 * callback. There an answer has to be queued before the request that consumes it, and the
 * recording opener tells whether a document was opened.
 */
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/utils/pdf_download_io.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/dashboard/application/accueil.h"
#include "features/dashboard/application/accueil_controller.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/fake_clock.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QJSEngine>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Ton = TonNs::Ton;

namespace {

// Every figure present; the lists hold one entry each.
SyntheseDashboard complete()
{
    SyntheseDashboard s;
    s.annee = {
        .id = u"a1"_s, .libelle = u"2026-2027"_s, .dateDebut = u"2026-09-01"_s, .dateFin = u"2027-07-31"_s
    };
    s.nbInscrits = 1240;
    s.nbClasses = 12;
    s.nbClassesSansBareme = 2;
    s.inscriptionsPayees = 200;
    s.inscriptionsDues = 40;
    s.encaisseJour = 25000;
    s.encaisseSemaine = 180000;
    s.encaisseMois = 1250000;
    s.encaisseAnnee = 48000000;
    // Same value as montantRetardTotal, so a single expected amount string serves both tiles.
    s.resteGlobal = 12500;
    // Zero rather than a positive rate, so that a test for "is it set" written as "is it non-zero"
    // would lose the "0 %" tile.
    s.tauxRecouvrementPct = 0;
    s.nbElevesEnRetard = 5;
    s.montantRetardTotal = 12500;
    s.guidance = { .code = u"RELANCER"_s,
        .message = u"5 élèves sont en retard."_s,
        .ctaPath = u"/retards"_s,
        .ctaLabel = u"Voir les retards"_s };
    s.aFaire
        = { { .type = u"RETARDS"_s, .label = u"Relancer 5 élèves"_s, .count = 5, .path = u"/retards"_s } };
    s.topRetards = { { .eleveId = u"e1"_s,
        .nom = u"Awa Diallo"_s,
        .classe = u"CM1"_s,
        .reste = 45000,
        .parentTel = u"+225 07 00 00 01"_s } };
    // The time is half an hour before midnight UTC, so the day shown depends on the time zone:
    // 01/10 in UTC, 02/10 one hour further east.
    s.derniersPaiements = { { .id = u"p1"_s,
        .eleveNom = u"Ali Ba"_s,
        .montant = 25000,
        .numeroRecu = u"R-0001"_s,
        .date = u"2026-10-01T23:30:00Z"_s } };
    return s;
}

// Only the figures that are never null.
SyntheseDashboard sansFigures(qint64 classesSansBareme)
{
    SyntheseDashboard s = complete();
    // The figures are blanked by the code under test itself, using a role that does not see money.
    // The result is then shown to a secretary, who would see those figures if they were still
    // there.
    s = accueil::pourRole(s, UserRole::enseignant);
    // Set after pourRole so that the caller's count is the one that stays.
    s.nbClassesSansBareme = classesSansBareme;
    return s;
}

// "libelle=valeur" for each tile, in order.
QStringList textes(const QList<TuileAccueil> &tuiles)
{
    QStringList out;
    for (const TuileAccueil &t : tuiles)
        out.append(t.libelle + u'=' + t.valeur);
    return out;
}

// U+202F, the narrow no-break space expected between groups of thousands: 12500 reads "12 500 F
// CFA" with this character in the gap. An ordinary space would make the comparisons fail.
const QString nnbsp = QString(QChar(0x202F));

} // namespace

class AccueilTest : public QObject {
    Q_OBJECT

private slots:
    void salutation_data()
    {
        // The rows sit on both sides of the two switches: 11:59 and 12:00 for the afternoon, 17:59
        // and 18:00 for the evening. Midnight already counts as morning.
        QTest::addColumn<QTime>("heure");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("00:00") << QTime(0, 0) << u"Bonjour"_s;
        QTest::newRow("11:59") << QTime(11, 59) << u"Bonjour"_s;
        QTest::newRow("12:00") << QTime(12, 0) << u"Bon après-midi"_s;
        QTest::newRow("17:59") << QTime(17, 59) << u"Bon après-midi"_s;
        QTest::newRow("18:00") << QTime(18, 0) << u"Bonsoir"_s;
        QTest::newRow("23:59") << QTime(23, 59) << u"Bonsoir"_s;
    }

    void salutation()
    {
        QFETCH(QTime, heure);
        QFETCH(QString, attendu);
        QCOMPARE(accueil::salutation(heure), attendu);
    }

    // The greeting and the closing of the guidance agree at every hour.
    void formule_data()
    {
        // There are three greetings but two closings: from 12:00 to 17:59 "Bon après-midi" goes
        // with "Bonne journée", and both change together at 18:00.
        QTest::addColumn<QTime>("heure");
        QTest::addColumn<QString>("salutation");
        QTest::addColumn<QString>("fin");
        QTest::newRow("00:00") << QTime(0, 0) << u"Bonjour"_s << u"Bonne journée"_s;
        QTest::newRow("09:30") << QTime(9, 30) << u"Bonjour"_s << u"Bonne journée"_s;
        QTest::newRow("12:00") << QTime(12, 0) << u"Bon après-midi"_s << u"Bonne journée"_s;
        QTest::newRow("17:59") << QTime(17, 59) << u"Bon après-midi"_s << u"Bonne journée"_s;
        QTest::newRow("18:00") << QTime(18, 0) << u"Bonsoir"_s << u"Bonne soirée"_s;
        QTest::newRow("23:59") << QTime(23, 59) << u"Bonsoir"_s << u"Bonne soirée"_s;
    }

    // Both spellings of the server's closing must come out the same, with U+202F before the mark.
    // At 18:00, "Bonne journée !" therefore becomes "Bonne soirée", the narrow space and "!".
    void formule()
    {
        QFETCH(QTime, heure);
        QFETCH(QString, salutation);
        QFETCH(QString, fin);
        QCOMPARE(accueil::salutation(heure), salutation);
        QCOMPARE(accueil::formuleFin(heure), fin);
        // The server writes "Bonne journée !" at any hour, with a plain or a narrow space.
        for (const QString &serveur : { u"Tout est à jour pour l’année 2025-2026. Bonne journée !"_s,
                 u"Tout est à jour pour l’année 2025-2026. Bonne journée\u202F!"_s })
            QCOMPARE(accueil::accorderFormule(serveur, heure),
                u"Tout est à jour pour l’année 2025-2026. "_s + fin + u"\u202F!"_s);
        // A message without the closing formula passes through unchanged at any of these hours.
        QCOMPARE(accueil::accorderFormule(u"Inscrivez vos premiers élèves."_s, heure),
            u"Inscrivez vos premiers élèves."_s);
    }

    void ligneSalutation()
    {
        const User user(u"u1"_s, u"etab-1"_s, u"Awa Marie Diallo"_s, u"awa@demo.velaro.test"_s, std::nullopt,
            UserRole::secretaire, true);
        // Only the first word of the full name is used: "Awa Marie Diallo" gives "Awa".
        QCOMPARE(accueil::ligneSalutation(QTime(9, 0), user), u"Bonjour, Awa"_s);
        // Without a user the comma and the space stay, and nothing follows them.
        QCOMPARE(accueil::ligneSalutation(QTime(20, 0), std::nullopt), u"Bonsoir, "_s);
    }

    // The controller reads the hour from its clock each time the banner asks.
    void ligneSalutationLitLHorloge()
    {
        MemorySecureStore store;
        TokenStorage tokens(store);
        AuthRepository auth(QUrl(u"http://127.0.0.1:9/api/v1"_s));
        AuthController session(
            auth, tokens, [](QString) -> QCoro::Task<> { co_return; },
            []() -> QCoro::Task<bool> { co_return true; }, nullptr, false);
        // One minute before the switch to the afternoon, so the smallest step of the clock changes
        // the greeting.
        FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(11, 59)));
        ApiClient api(QUrl(u"http://127.0.0.1:9/api/v1"_s));
        RecordingDocumentOpener opener;
        QTemporaryDir dossier;
        PdfDownloadIo documents(opener, dossier.path());
        FakeConnectivity connectivity(false);
        FixedAppPaths paths(dossier.path());
        OfflineFacade offline(connectivity, paths, clock);
        PaiementsRepository paiements(api, offline, clock, []() -> QCoro::Task<> { co_return; });
        // Declared after everything it is given, and so destroyed before them.
        AccueilController controller(clock, session, paiements, documents);

        // Nobody has logged in to this session, hence no first name after the comma.
        QCOMPARE(controller.ligneSalutation(), u"Bonjour, "_s);
        // The controller is not rebuilt between the two readings; a greeting computed once in its
        // constructor would fail the next comparison.
        clock.advance(1min);
        QCOMPARE(controller.ligneSalutation(), u"Bon après-midi, "_s);
    }

    void tuiles_data()
    {
        QTest::addColumn<SyntheseDashboard>("synthese");
        // The role travels as an int so that -1 can stand for nobody being logged in.
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("attendu");

        const QString montant = u"12"_s + nnbsp + u"500 F CFA"_s;
        const int secretaire = int(UserRole::secretaire);
        // A count of 0 unpriced classes gives no tile at all, while the next row shows that a
        // count of 1 does. The missing money figures leave no empty tiles either.
        QTest::newRow("figures null, every class priced")
            << sansFigures(0) << secretaire << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s };
        QTest::newRow("figures null, one class unpriced")
            << sansFigures(1) << secretaire
            << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s, u"Classes sans barème=1"_s };
        // The whole list is compared, so the order of the twelve tiles is checked along with their
        // texts. The last tile joins a count and an amount with " · ".
        QTest::newRow("all figures") << complete() << secretaire
                                     << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s,
                                            u"Classes sans barème=2"_s, u"Inscriptions payées=200"_s,
                                            u"Inscriptions dues=40"_s,
                                            u"Encaissé aujourd’hui=25"_s + nnbsp + u"000 F CFA"_s,
                                            u"Cette semaine=180"_s + nnbsp + u"000 F CFA"_s,
                                            u"Ce mois=1"_s + nnbsp + u"250"_s + nnbsp + u"000 F CFA"_s,
                                            u"Année scolaire=48"_s + nnbsp + u"000"_s + nnbsp
                                                + u"000 F CFA"_s,
                                            u"Reste à recouvrer="_s + montant, u"Taux de recouvrement=0 %"_s,
                                            u"Élèves en retard=5 · "_s + montant };

        // With the count set and the amount still null, the arrears tile must read "5", without a
        // dangling separator.
        SyntheseDashboard retardSeul = sansFigures(0);
        retardSeul.nbElevesEnRetard = 5;
        QTest::newRow("arrears count without amount")
            << retardSeul << secretaire
            << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s, u"Élèves en retard=5"_s };

        // Roles that do not see money get the counts only, whatever the server sent.
        for (const UserRole role :
            { UserRole::gerant, UserRole::directeurEtudes, UserRole::surveillant, UserRole::enseignant })
            QTest::newRow(qPrintable(userRoleWire(role)))
                << complete() << int(role)
                << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s, u"Classes sans barème=2"_s };
        // No user is treated like a role that does not see money, not like an administrator.
        QTest::newRow("nobody") << complete() << -1
                                << QStringList { u"Élèves inscrits=1240"_s, u"Classes=12"_s,
                                       u"Classes sans barème=2"_s };
    }

    void tuiles()
    {
        QFETCH(SyntheseDashboard, synthese);
        QFETCH(int, role);
        QFETCH(QStringList, attendu);
        // Turns the -1 of the "nobody" row back into an absent role; the other values are cast
        // straight back to the enum.
        const std::optional<UserRole> r = role < 0 ? std::nullopt : std::optional(UserRole(role));
        QCOMPARE(textes(accueil::tuiles(synthese, r, u"XOF"_s)), attendu);
    }

    // Flattens each tile to "tone icon target" and compares the whole list, so one failure shows
    // which tile moved. An administrator gets the same twelve tiles as the secretary above, and
    // three of them lead to a page.
    void tuilesTonsIconesCibles()
    {
        const QList<TuileAccueil> t = accueil::tuiles(complete(), UserRole::admin, u"XOF"_s);
        QStringList vu;
        // An empty target is written "-", which keeps a tile without a link visible in the failure
        // text.
        for (const TuileAccueil &tuile : t)
            vu.append(
                u"%1 %2 %3"_s.arg(tuile.ton).arg(tuile.icone, tuile.cible.isEmpty() ? u"-"_s : tuile.cible));
        // Builds the expected text in the same format, with the tone as its number.
        const auto l = [](Ton ton, const QString &icone, const QString &cible) {
            return u"%1 %2 %3"_s.arg(int(ton)).arg(icone, cible);
        };
        QCOMPARE(vu,
            (QStringList { l(TonNs::Primaire, u"groups"_s, u"-"_s), l(TonNs::Succes, u"school"_s, u"-"_s),
                l(TonNs::Alerte, u"price_change"_s, u"/classes"_s),
                l(TonNs::Succes, u"check_circle"_s, u"-"_s), l(TonNs::Alerte, u"schedule"_s, u"/eleves"_s),
                l(TonNs::Succes, u"today"_s, u"-"_s), l(TonNs::Succes, u"date_range"_s, u"-"_s),
                l(TonNs::Succes, u"calendar_month"_s, u"-"_s), l(TonNs::Primaire, u"savings"_s, u"-"_s),
                l(TonNs::Danger, u"account_balance_wallet"_s, u"-"_s),
                l(TonNs::Primaire, u"trending_up"_s, u"-"_s),
                l(TonNs::Danger, u"warning_amber"_s, u"/retards"_s) }));
    }

    void boutonsDeLaBanniere_data()
    {
        // Raw JSON values, because a QString column could not tell a null from a text.
        QTest::addColumn<QJsonValue>("path");
        QTest::addColumn<QJsonValue>("label");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("cta");
        QTest::addColumn<bool>("rapports");
        const QJsonValue nul(QJsonValue::Null);
        const QJsonValue path(u"/retards"_s), label(u"Voir les retards"_s);
        // The action button needs both the path and the label, whatever the role; the reports
        // button depends on the role alone. The rows vary the two separately, so a manager can
        // have the first without the second.
        QTest::newRow("both, secretary") << path << label << int(UserRole::secretaire) << true << true;
        QTest::newRow("path only, admin") << path << nul << int(UserRole::admin) << false << true;
        // The super administrator works on the platform only: no establishment's reports.
        QTest::newRow("label only, super admin")
            << nul << label << int(UserRole::superAdmin) << false << false;
        QTest::newRow("both, manager") << path << label << int(UserRole::gerant) << true << false;
        QTest::newRow("none, manager") << nul << nul << int(UserRole::gerant) << false << false;
        QTest::newRow("none, teacher") << nul << nul << int(UserRole::enseignant) << false << false;
    }

    void boutonsDeLaBanniere()
    {
        QFETCH(QJsonValue, path);
        QFETCH(QJsonValue, label);
        QFETCH(int, role);
        QFETCH(bool, cta);
        QFETCH(bool, rapports);
        SyntheseDashboard s = complete();
        // Going through fromJson makes a null path or label take the same way as in a server
        // answer, instead of being set by hand on the struct.
        s.guidance = Guidance::fromJson(QJsonObject { { u"code"_s, u"X"_s }, { u"message"_s, u"M"_s },
            { u"cta_path"_s, path }, { u"cta_label"_s, label } });
        const VueAccueil v = accueil::vue(s, UserRole(role), u"XOF"_s, QTimeZone::utc());
        QCOMPARE(v.afficherCta, cta);
        QCOMPARE(v.afficherRapports, rapports);
        QCOMPARE(v.annee, u"Année 2026-2027"_s);
        QCOMPARE(v.message, u"M"_s);
    }

    void lignes()
    {
        // QTimeZone built from a number takes seconds east of UTC, so these are UTC and one hour
        // ahead of it.
        const QTimeZone abidjan(0), lagos(3600);
        VueAccueil v = accueil::vue(complete(), UserRole::secretaire, u"XOF"_s, lagos);
        QCOMPARE(v.aFaire.size(), 1);
        QCOMPARE(v.retards.size(), 1);
        QCOMPARE(v.retards[0].titre, u"Awa Diallo"_s);
        QCOMPARE(v.retards[0].sousTitre, u"CM1 · +225 07 00 00 01"_s);
        QCOMPARE(v.retards[0].montant, u"45"_s + nnbsp + u"000 F CFA"_s);
        // The target is built from the pupil's id, e1, and not from the name.
        QCOMPARE(v.retards[0].cible, u"/eleves/e1"_s);
        SyntheseDashboard sansTelephone = complete();
        // Without a telephone the subtitle must be the class alone, with no " · " after it.
        sansTelephone.topRetards[0].parentTel.clear();
        QCOMPARE(
            accueil::vue(sansTelephone, UserRole::admin, u"XOF"_s, lagos).retards[0].sousTitre, u"CM1"_s);
        QCOMPARE(v.paiements.size(), 1);
        QCOMPARE(v.paiements[0].titre, u"Ali Ba"_s);
        // 23:30 UTC is 00:30 the next day one hour east of Greenwich.
        QCOMPARE(v.paiements[0].sousTitre, u"02/10/2026 · R-0001"_s);
        QCOMPARE(v.paiements[0].montant, u"25"_s + nnbsp + u"000 F CFA"_s);
        // The id and the receipt number stay available beside the display texts; reopening a
        // receipt needs both.
        QCOMPARE(v.paiements[0].id, u"p1"_s);
        QCOMPARE(v.paiements[0].numeroRecu, u"R-0001"_s);
        // Same payment, other zone: at offset 0 it stays on the first of the month.
        QCOMPARE(accueil::vue(complete(), UserRole::secretaire, u"XOF"_s, abidjan).paiements[0].sousTitre,
            u"01/10/2026 · R-0001"_s);

        // Arrears (with the parents' telephones) and receipts stay hidden from the others.
        v = accueil::vue(complete(), UserRole::gerant, u"XOF"_s, lagos);
        QVERIFY(v.retards.isEmpty());
        QVERIFY(v.paiements.isEmpty());
        // The to-do list does not depend on this filter: a manager keeps its entry while the
        // arrears and payments are empty.
        QCOMPARE(v.aFaire.size(), 1);
    }

    void dateLocale_data()
    {
        QTest::addColumn<QString>("iso");
        // Seconds east of UTC; negative values lie to the west.
        QTest::addColumn<int>("decalage");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("00:30 local, sent in UTC") << u"2026-03-10T23:30:00.000Z"_s << 3600 << u"11/03/2026"_s;
        QTest::newRow("same instant in UTC") << u"2026-03-10T23:30:00.000Z"_s << 0 << u"10/03/2026"_s;
        QTest::newRow("west of Greenwich") << u"2026-03-11T00:30:00Z"_s << -3600 << u"10/03/2026"_s;
        // The offset written in the text counts first: 00:30 at +01:00 is 23:30 UTC the day
        // before, hence the 10th.
        QTest::newRow("offset in the text") << u"2026-03-11T00:30:00+01:00"_s << 0 << u"10/03/2026"_s;
        // A time without a zone is not shifted. Read as UTC and moved one hour west, 00:30 would
        // fall on the 10th.
        QTest::newRow("no zone keeps its day") << u"2026-03-11T00:30:00"_s << -3600 << u"11/03/2026"_s;
        QTest::newRow("date only") << u"2026-03-11"_s << -3600 << u"11/03/2026"_s;
        // Text that is no date gives an empty string, not the raw text.
        QTest::newRow("unreadable") << u"hier"_s << 0 << QString();
    }

    void dateLocale()
    {
        QFETCH(QString, iso);
        QFETCH(int, decalage);
        QFETCH(QString, attendu);
        QCOMPARE(accueil::dateLocale(iso, QTimeZone(decalage)), attendu);
    }
};

// Reopening a receipt: the server's bytes under "recu-{numero}.pdf", or the ApiError and nothing opened.
class AccueilRecuTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    FakeClock m_clock;
    MemorySecureStore m_store;
    // Needs m_store to exist already, so the two declarations must keep this order.
    TokenStorage m_tokens { m_store };
    // This object and the ones held by pointer below are rebuilt for each test, since they depend
    // on a fixture that is opened and closed around it.
    std::unique_ptr<AuthRepository> m_auth;
    std::unique_ptr<AuthController> m_session;
    std::unique_ptr<PaiementsRepository> m_paiements;
    RecordingDocumentOpener m_opener;
    std::unique_ptr<PdfDownloadIo> m_documents;
    // Declared last because it is built from the session, the payments and the documents above.
    std::unique_ptr<AccueilController> m_controller;

private slots:
    // Qt Test runs this before each test slot. The fixture comes first because the server address,
    // the client and the offline facade used below belong to it; then the objects are built from
    // the inside out, with the controller last.
    void init()
    {
        QVERIFY(ouvrirFixture());
        // The receipt is fetched from the server, so the fixture is put online explicitly.
        m_connectivity->setOnline(true);
        m_auth = std::make_unique<AuthRepository>(m_server->baseUrl());
        m_session = std::make_unique<AuthController>(
            *m_auth, m_tokens, [](QString) -> QCoro::Task<> { co_return; },
            []() -> QCoro::Task<bool> { co_return true; }, nullptr, false);
        m_paiements = std::make_unique<PaiementsRepository>(
            *m_api, *m_facade, m_clock, []() -> QCoro::Task<> { co_return; });
        m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.filePath(u"tmp"_s));
        m_controller = std::make_unique<AccueilController>(m_clock, *m_session, *m_paiements, *m_documents);
    }

    // Takes things apart in the reverse order of use: the controller, then the payments and the
    // session, and only then the fixture whose client and facade the payments were given. Closing
    // the fixture first would leave them with dangling references.
    void cleanup()
    {
        m_controller.reset();
        m_paiements.reset();
        m_session.reset();
        fermerFixture();
        // The opener is a plain member shared by the slots, so its paths would otherwise leak into
        // the next test, which expects an empty list.
        m_opener.chemins.clear();
    }

    void ouvreLesOctetsDuServeur()
    {
        // Queued before the call, as the scripted server replies from its queue.
        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "%PDF-1.4 recu", "application/pdf"));
        const QString chemin = TestTask::await(m_controller->rouvrirRecuTache(u"p1"_s, u"R-0001"_s));
        // The payment id goes into the route, while the receipt number is used for the file name
        // checked below.
        QCOMPARE(m_server->requests().last().path, u"/api/v1/paiements/p1/recu"_s);
        // The task returns the very path that was handed to the opener, and the document was
        // opened once.
        QCOMPARE(m_opener.chemins, QStringList { chemin });
        QVERIFY(chemin.endsWith(u"/recu-R-0001.pdf"_s));
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 recu"));
    }

    // The QML entry point hands the outcome to its callback as the screens expect it.
    void rappelPourQml()
    {
        QJSEngine engine;
        // Without this, newQObject would give the parentless controller to the JavaScript engine,
        // whose garbage collector could delete an object that m_controller also deletes.
        QJSEngine::setObjectOwnership(m_controller.get(), QJSEngine::CppOwnership);
        engine.globalObject().setProperty(u"accueil"_s, engine.newQObject(m_controller.get()));
        // The outcomes arrive after the call has returned, so they are collected in a global array
        // that the test polls.
        engine.evaluate(u"var resultats = []; function rappel(e, v) { resultats.push([e, v]) }"_s);

        m_server->enqueue(ScriptedHttpServer::Answer::json(404,
            QJsonObject { { u"code"_s, u"RESSOURCE_INTROUVABLE"_s }, { u"message"_s, u"Introuvable."_s } }));
        engine.evaluate(u"accueil.rouvrirRecu('p9', 'R-9', rappel)"_s);
        // Spins the event loop until the callback has run; a plain comparison would read the array
        // before the answer came.
        QTRY_COMPARE(engine.evaluate(u"resultats.length"_s).toInt(), 1);
        // Compared as text, so the names of the properties and also their order are part of what
        // is expected.
        QCOMPARE(engine.evaluate(u"JSON.stringify(resultats[0][0])"_s).toString(),
            uR"({"apiError":true,"code":"RESSOURCE_INTROUVABLE","message":"Introuvable.","statusCode":404,"details":{},"signalee":false})"_s);
        QVERIFY(m_opener.chemins.isEmpty());

        m_server->enqueue(ScriptedHttpServer::Answer::bytes(200, "%PDF-1.4 recu", "application/pdf"));
        engine.evaluate(u"accueil.rouvrirRecu('p1', 'R-1', rappel)"_s);
        // The failed attempt is still at index 0, so the second outcome brings the length to 2.
        QTRY_COMPARE(engine.evaluate(u"resultats.length"_s).toInt(), 2);
        // Strict equality: on success the first argument has to be null, and undefined would not
        // do.
        QVERIFY(engine.evaluate(u"resultats[1][0] === null"_s).toBool());
        // value(0) gives an empty string if nothing was opened, so that case shows as a failed
        // comparison and not as a crash.
        QCOMPARE(engine.evaluate(u"resultats[1][1]"_s).toString(), m_opener.chemins.value(0));
    }
};

// Written by hand because the QTEST macros run a single class and this program has two. The
// application object exists before both suites, since the network code needs its event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        AccueilTest t;
        // The results are combined with a bitwise OR, so the second suite runs even after a
        // failure in the first, and the exit code is 0 only when both pass.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        AccueilRecuTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "accueil_test.moc"
