/*
 * Checks the search palette at three levels: reading one result record, the repository's request
 * and error handling, and the controller that turns typed text into states, messages and a
 * selection. Text set on the controller waits for a delay on a fake clock, then becomes either a
 * search or a receipt check sent to a scripted server, whose answer sets the state. The clock
 * moves when a test advances it, while the network runs on the real event loop, so tests advance
 * first and then wait. Answers are served in the order they were queued.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/recherche/application/controleur_palette_recherche.h"
#include "features/recherche/data/recherche_repository.h"
#include "features/recherche/domain/resultat_recherche.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Builds a full record from one id: "e1" gives the title "Awa e1" and the path "/eleves/e1". The
// path keeps that form for other types too, so tests recognise a row by its id.
QJsonObject resultat(const QString &id, const QString &type = u"ELEVE"_s)
{
    return QJsonObject { { u"type"_s, type }, { u"id"_s, id }, { u"titre"_s, QString(u"Awa "_s + id) },
        { u"sous_titre"_s, QString(u"Matricule M-"_s + id) }, { u"chemin"_s, QString(u"/eleves/"_s + id) } };
}

// The repository requires the "resultats" key; an answer without it is an error, as
// repositoryFailuresAreApiErrors shows.
Answer reponse(const QJsonArray &resultats)
{
    return Answer::json(200, QJsonObject { { u"resultats"_s, resultats } });
}

// Member order matters: each one is built from those above it, and destruction runs the other way,
// so the controller goes before the clock, repository and server it uses.
struct Palette {
    ScriptedHttpServer server;
    ApiClient api { server.baseUrl() };
    RechercheRepository repository { api };
    FakeClock clock;
    ControleurPaletteRecherche controleur { repository, clock };

    // Tests start with the palette open and its text empty.
    Palette() { controleur.ouvrir(); }
    // Types the text, lets the 250 ms pass, and waits for the answer when a search starts.
    void chercher(const QString &texte)
    {
        // Set by property name, the way a bound text field would write it.
        controleur.setProperty("texte", texte);
        clock.advance(ControleurPaletteRecherche::delai);
        // Passes at once when no search started, for example in the Indice state. Otherwise the
        // state stays at Chargement until the event loop delivers the answer.
        QTRY_VERIFY_WITH_TIMEOUT(controleur.etat() != ControleurPaletteRecherche::Etat::Chargement, 5000);
    }
};

} // namespace

// Has no init or cleanup: each test builds its own server and controller on the stack, so no
// request or text carries over.
class RechercheTest : public QObject {
    Q_OBJECT

private slots:
    void recordNeedsEveryTextKey_data()
    {
        QTest::addColumn<QString>("cle");
        // One row per key, named after it, so a failure tells which key was accepted when absent
        // or wrong.
        for (const QString &cle : { u"type"_s, u"id"_s, u"titre"_s, u"sous_titre"_s, u"chemin"_s })
            QTest::newRow(qPrintable(cle)) << cle;
    }

    void recordNeedsEveryTextKey()
    {
        QFETCH(QString, cle);
        const ResultatRecherche r = ResultatRecherche::fromJson(resultat(u"e1"_s, u"RECU"_s));
        QCOMPARE(r.chemin, u"/eleves/e1"_s);
        QCOMPARE(r.sousTitre, u"Matricule M-e1"_s);
        // Only the type decides this: the path still begins with "/eleves/".
        QVERIFY(!r.estEleve());
        QJsonObject sans = resultat(u"e1"_s);
        sans.remove(cle);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ResultatRecherche::fromJson(sans));
        QJsonObject nombre = resultat(u"e1"_s);
        // Replaces the text with a number. It must be rejected like an absent key, not converted
        // to "12".
        nombre.insert(cle, 12);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ResultatRecherche::fromJson(nombre));
    }

    void repositoryTrimsAndSkipsShortTexts()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        RechercheRepository repository(api);

        // The length is counted after trimming: "  b  " has five characters but only one that
        // counts. The result is an empty list, not an error.
        for (const QString &court : { QString(), u"a"_s, u"  b  "_s })
            QVERIFY(TestTask::await(repository.chercher(court)).isEmpty());
        QVERIFY(server.requests().isEmpty());

        // "ko" has exactly the two characters needed, so this also fixes the lower limit for a
        // search.
        server.enqueue(reponse({ resultat(u"e2"_s), resultat(u"r1"_s, u"RECU"_s) }));
        const QList<ResultatRecherche> trouves = TestTask::await(repository.chercher(u"  ko  "_s));
        // Still one in total, so the three short texts sent nothing.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, u"/api/v1/recherche"_s);
        QCOMPARE(server.requests().first().query.queryItemValue(u"q"_s), u"ko"_s);
        QCOMPARE(trouves.size(), 2);
        QVERIFY(trouves.first().estEleve());
        QCOMPARE(trouves.last().type, u"RECU"_s);
    }

    void repositoryFailuresAreApiErrors()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        RechercheRepository repository(api);

        server.enqueue(Answer::json(403, QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s },
                                             { u"message"_s, u"Accès refusé."_s } }));
        // A refusal keeps the server's own message, unlike the unreadable answer below, which gets
        // the generic code.
        auto refus = TestTask::failure<ApiError>(repository.chercher(u"ko"_s));
        QVERIFY(refus);
        QCOMPARE(refus->message(), u"Accès refusé."_s);

        // An answer without its list is an unexpected error, not the reader's text.
        server.enqueue(Answer::json(200, QJsonObject { { u"items"_s, QJsonArray() } }));
        auto illisible = TestTask::failure<ApiError>(repository.chercher(u"ko"_s));
        QVERIFY(illisible);
        QCOMPARE(illisible->code(), ApiError::erreurInconnueCode);
    }

    void twoQuickLettersSendOneRequestAfterTheDelay()
    {
        Palette p;
        p.server.enqueue(reponse({ resultat(u"e1"_s) }));
        p.controleur.setProperty("texte", u"k"_s);
        // One letter is too short to search, so the state stays on the hint.
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Indice);
        p.clock.advance(100ms);
        p.controleur.setProperty("texte", u"ko"_s);
        // Now 349 ms after the first letter but 249 ms after the second. A delay counted from the
        // first letter would have ended at 250 ms, so an empty query here proves that the second
        // letter restarted it.
        p.clock.advance(249ms);
        QCOMPARE(p.controleur.requete(), QString());
        p.clock.advance(1ms);
        QCOMPARE(p.controleur.requete(), u"ko"_s);
        // The state changes as soon as the delay ends, before the event loop has handled any
        // answer.
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Chargement);
        QTRY_COMPARE_WITH_TIMEOUT(p.controleur.etat(), ControleurPaletteRecherche::Etat::Resultats, 5000);
        QCOMPARE(p.server.requests().size(), 1);
        QCOMPARE(p.controleur.resultats().first().chemin, u"/eleves/e1"_s);
        // The timer fired once: nothing more is sent later.
        p.clock.advance(1s);
        QCOMPARE(p.server.requests().size(), 1);
    }

    void messagesOfEachState()
    {
        Palette p;
        QCOMPARE(p.controleur.message(),
            u"Saisissez au moins 2 caractères. ↑ ↓ pour naviguer, Entrée pour ouvrir."_s);

        // Spaces around two letters search the two letters alone.
        p.server.enqueue(reponse({}));
        p.chercher(u"  zq  "_s);
        QCOMPARE(p.server.requests().last().query.queryItemValue(u"q"_s), u"zq"_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Vide);
        // The message quotes the trimmed text, inside guillemets with narrow no-break spaces.
        QCOMPARE(p.controleur.message(), u"Aucun résultat pour «\u202Fzq\u202F»."_s);

        // The body is not JSON, and the palette shows its own fixed sentence instead of it.
        p.server.enqueue(Answer::text(500, "boom"));
        p.chercher(u"zqx"_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Erreur);
        QCOMPARE(p.controleur.message(), u"Recherche indisponible pour le moment."_s);

        // Back under two characters: the hint, and no request.
        const qsizetype envoyees = p.server.requests().size();
        // Two characters as typed but one after trimming, so the delay passes without a request.
        p.chercher(u"z "_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Indice);
        QCOMPARE(p.server.requests().size(), envoyees);
    }

    void keysWrapAroundAndEnterOpens()
    {
        Palette p;
        // Enter does not open anything itself: the controller emits this signal with the path of
        // the selected row.
        QSignalSpy ouvert(&p.controleur, &ControleurPaletteRecherche::ouvrirChemin);
        // No results: the field keeps every key, Enter opens nothing.
        for (const int touche : { Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter })
            QVERIFY(!p.controleur.gererTouche(touche));
        QCOMPARE(ouvert.size(), 0);

        p.server.enqueue(reponse({ resultat(u"e1"_s), resultat(u"e2"_s), resultat(u"r3"_s, u"RECU"_s) }));
        p.chercher(u"awa"_s);
        QCOMPARE(p.controleur.selection(), 0);
        // With three rows the selection goes 0, up to 2, down to 0, then down to 1. The letter is
        // left to the field and does not move it, so Return opens row 1, which is e2.
        QVERIFY(p.controleur.gererTouche(Qt::Key_Up));
        QCOMPARE(p.controleur.selection(), 2);
        QVERIFY(p.controleur.gererTouche(Qt::Key_Down));
        QCOMPARE(p.controleur.selection(), 0);
        QVERIFY(p.controleur.gererTouche(Qt::Key_Down));
        QVERIFY(!p.controleur.gererTouche(Qt::Key_A));
        QVERIFY(p.controleur.gererTouche(Qt::Key_Return));
        QCOMPARE(ouvert.size(), 1);
        QCOMPARE(ouvert.first().first().toString(), u"/eleves/e2"_s);

        // A new query starts on the first row.
        p.server.enqueue(reponse({ resultat(u"e1"_s), resultat(u"e2"_s) }));
        p.chercher(u"awa d"_s);
        // The selection was on row 1 before this query, so 0 here is a real reset.
        QCOMPARE(p.controleur.selection(), 0);
    }

    void closingDropsWhatIsPending()
    {
        Palette p;
        // Typed, then closed before the delay: nothing is sent.
        p.controleur.setProperty("texte", u"ko"_s);
        p.controleur.fermer();
        // Four times the delay, enough for a timer that survived the closing to fire.
        p.clock.advance(1s);
        QVERIFY(p.server.requests().isEmpty());

        // An answer that arrives after a newer query's is dropped.
        p.controleur.ouvrir();
        QCOMPARE(p.controleur.texte(), QString());
        // Dropping a late answer changes nothing visible in the controller, so the test watches
        // the API client's network manager to know when that answer has arrived.
        auto *reseau = p.api.findChild<QNetworkAccessManager *>();
        QVERIFY(reseau);
        QSignalSpy repondues(reseau, &QNetworkAccessManager::finished);
        // The first request gets the held answer and the second the immediate one, so the order of
        // these two lines decides which query is late.
        p.server.enqueue(Answer::hold());
        p.server.enqueue(reponse({ resultat(u"neuf"_s) }));
        // Does not use chercher, which waits for the loading state to end; with a held answer it
        // would run into its timeout.
        p.controleur.setProperty("texte", u"ancien"_s);
        p.clock.advance(ControleurPaletteRecherche::delai);
        // The old request must have taken the held answer before the new one is sent, or the two
        // could swap answers.
        QTRY_COMPARE_WITH_TIMEOUT(p.server.heldCount(), 1, 5000);
        p.chercher(u"neuf"_s);
        QCOMPARE(p.controleur.resultats().first().chemin, u"/eleves/neuf"_s);
        QVERIFY(p.server.answerHeld(reponse({ resultat(u"ancien"_s) })));
        // Counts both replies. Without this wait the checks below could pass before the late
        // answer was handled.
        QTRY_COMPARE_WITH_TIMEOUT(repondues.size(), 2, 5000);
        QCOMPARE(p.controleur.requete(), u"neuf"_s);
        QCOMPARE(p.controleur.resultats().size(), 1);
        QCOMPARE(p.controleur.resultats().first().chemin, u"/eleves/neuf"_s);
    }

    // A receipt's code or provisional marker, typed or scanned, is checked instead of searched.
    void verificationDeRecu_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("ton");
        QTest::addColumn<QStringList>("details");
        // Shared body for the rows below. The details line rewrites it for display: 2026-12-18
        // becomes 18/12/2026, and MOBILE_MONEY becomes "Mobile Money".
        const QJsonObject valide { { u"numero_recu"_s, u"REC-000010"_s }, { u"date_paiement"_s, u"2026-12-18"_s },
            { u"montant"_s, 50000 }, { u"mode"_s, u"MOBILE_MONEY"_s }, { u"eleve_nom"_s, u"Awa Koné"_s },
            { u"classe_nom"_s, u"6e A"_s }, { u"statut"_s, u"VALIDE"_s } };
        QJsonObject annule = valide;
        // A cancelled receipt still answers 200 and keeps the same details; the status, date and
        // reason change the verdict and its tone.
        annule.insert(u"statut"_s, u"ANNULE"_s);
        annule.insert(u"annule_at"_s, u"2026-12-19T09:00:00Z"_s);
        annule.insert(u"motif_annulation"_s, u"Chèque sans provision"_s);
        const QStringList detailsValide { u"Reçu REC-000010 du 18/12/2026"_s, u"50 000 F CFA · Mobile Money"_s,
            u"Awa Koné · 6e A"_s };
        // Typed without hyphens and in lower case, the code is put in capitals and grouped by 4, 4
        // and 2 before it is sent.
        QTest::newRow("authentic") << u"k7qf3mzx9t"_s << u"K7QF-3MZX-9T"_s << 200 << valide << u"Reçu authentique"_s
                                   << int(TonNs::Succes) << detailsValide;
        QTest::newRow("cancelled")
            << u"K7QF-3MZX-9T"_s << u"K7QF-3MZX-9T"_s << 200 << annule
            << u"Reçu annulé le 19/12/2026 : Chèque sans provision"_s << int(TonNs::Alerte) << detailsValide;
        // For a code, 404 means a possible forgery and the danger tone. For a provisional marker,
        // in the last row, the same 404 is only a warning, because the payment may still be
        // waiting on the device that issued it.
        QTest::newRow("altered code") << u"K7QF-3MZX-9U"_s << u"K7QF-3MZX-9U"_s << 404 << QJsonObject()
                                      << u"Reçu inconnu — il peut s’agir d’un faux"_s << int(TonNs::Danger)
                                      << QStringList();
        QJsonObject synchronise = valide;
        synchronise.insert(u"recu_par_serveur"_s, true);
        QTest::newRow("provisional, on the server")
            << u"p-0a1b2c3d4e"_s << u"P-0A1B2C3D4E"_s << 200 << synchronise
            << u"Paiement reçu par le serveur : reçu REC-000010"_s << int(TonNs::Succes) << detailsValide;
        QTest::newRow("provisional, not yet")
            << u"P-0A1B2C3D4E"_s << u"P-0A1B2C3D4E"_s << 404 << QJsonObject()
            << u"Paiement pas encore reçu par le serveur"_s << int(TonNs::Alerte)
            << QStringList { u"Le reçu provisoire sera confirmé à la prochaine synchronisation de l’appareil qui l’a émis."_s };
    }

    void verificationDeRecu()
    {
        QFETCH(QString, saisi);
        QFETCH(QString, code);
        QFETCH(int, statut);
        QFETCH(QJsonObject, corps);
        QFETCH(QString, verdict);
        QFETCH(int, ton);
        QFETCH(QStringList, details);
        Palette p;
        // The 404 rows ignore their empty body column and get a normal error object. Its message
        // appears in none of the expected verdicts, since the palette words them itself.
        p.server.enqueue(statut == 200 ? Answer::json(200, corps)
                                       : Answer::json(statut, QJsonObject { { u"code"_s, u"INTROUVABLE"_s },
                                                                  { u"message"_s, u"Reçu introuvable."_s } }));
        p.chercher(saisi);
        // A single request to the check path shows that the text was not also sent as a search.
        QCOMPARE(p.server.requests().size(), 1);
        QCOMPARE(p.server.requests().first().path, u"/api/v1/recus/verifier"_s);
        QCOMPARE(p.server.requests().first().query.queryItemValue(u"code"_s), code);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Verification);
        QCOMPARE(p.controleur.verdict(), verdict);
        QCOMPARE(p.controleur.tonVerdict(), ton);
        QCOMPARE(p.controleur.detailsVerdict(), details);

        // Back to a name: an ordinary search, and the verdict is gone.
        p.server.enqueue(reponse({ resultat(u"e1"_s) }));
        p.chercher(u"Awa"_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Resultats);
        // An old verdict must not stay beside ordinary results.
        QCOMPARE(p.controleur.verdict(), QString());
    }

    // A check that fails for another reason than "unknown" is no verdict: the palette says it is unavailable.
    void verificationIndisponible()
    {
        Palette p;
        p.server.enqueue(Answer::json(500, QJsonObject { { u"code"_s, u"ERREUR"_s }, { u"message"_s, u"Panne."_s } }));
        // The same code as the authentic row, so the 500 status alone makes the difference.
        p.chercher(u"K7QF-3MZX-9T"_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Erreur);
        QCOMPARE(p.controleur.verdict(), QString());
    }
};

QTEST_GUILESS_MAIN(RechercheTest)
#include "recherche_test.moc"
