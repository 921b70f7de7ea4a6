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

QJsonObject resultat(const QString &id, const QString &type = u"ELEVE"_s)
{
    return QJsonObject { { u"type"_s, type }, { u"id"_s, id }, { u"titre"_s, QString(u"Awa "_s + id) },
        { u"sous_titre"_s, QString(u"Matricule M-"_s + id) }, { u"chemin"_s, QString(u"/eleves/"_s + id) } };
}

Answer reponse(const QJsonArray &resultats)
{
    return Answer::json(200, QJsonObject { { u"resultats"_s, resultats } });
}

struct Palette {
    ScriptedHttpServer server;
    ApiClient api { server.baseUrl() };
    RechercheRepository repository { api };
    FakeClock clock;
    ControleurPaletteRecherche controleur { repository, clock };

    Palette() { controleur.ouvrir(); }
    // Types the text, lets the 250 ms pass, and waits for the answer when a search starts.
    void chercher(const QString &texte)
    {
        controleur.setProperty("texte", texte);
        clock.advance(ControleurPaletteRecherche::delai);
        QTRY_VERIFY_WITH_TIMEOUT(controleur.etat() != ControleurPaletteRecherche::Etat::Chargement, 5000);
    }
};

} // namespace

class RechercheTest : public QObject {
    Q_OBJECT

private slots:
    void recordNeedsEveryTextKey_data()
    {
        QTest::addColumn<QString>("cle");
        for (const QString &cle : { u"type"_s, u"id"_s, u"titre"_s, u"sous_titre"_s, u"chemin"_s })
            QTest::newRow(qPrintable(cle)) << cle;
    }

    void recordNeedsEveryTextKey()
    {
        QFETCH(QString, cle);
        const ResultatRecherche r = ResultatRecherche::fromJson(resultat(u"e1"_s, u"RECU"_s));
        QCOMPARE(r.chemin, u"/eleves/e1"_s);
        QCOMPARE(r.sousTitre, u"Matricule M-e1"_s);
        QVERIFY(!r.estEleve());
        QJsonObject sans = resultat(u"e1"_s);
        sans.remove(cle);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ResultatRecherche::fromJson(sans));
        QJsonObject nombre = resultat(u"e1"_s);
        nombre.insert(cle, 12);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ResultatRecherche::fromJson(nombre));
    }

    void repositoryTrimsAndSkipsShortTexts()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        RechercheRepository repository(api);

        for (const QString &court : { QString(), u"a"_s, u"  b  "_s })
            QVERIFY(TestTask::await(repository.chercher(court)).isEmpty());
        QVERIFY(server.requests().isEmpty());

        server.enqueue(reponse({ resultat(u"e2"_s), resultat(u"r1"_s, u"RECU"_s) }));
        const QList<ResultatRecherche> trouves = TestTask::await(repository.chercher(u"  ko  "_s));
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
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Indice);
        p.clock.advance(100ms);
        p.controleur.setProperty("texte", u"ko"_s);
        p.clock.advance(249ms);
        QCOMPARE(p.controleur.requete(), QString());
        p.clock.advance(1ms);
        QCOMPARE(p.controleur.requete(), u"ko"_s);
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
        QCOMPARE(p.controleur.message(), u"Aucun résultat pour «\u202Fzq\u202F»."_s);

        p.server.enqueue(Answer::text(500, "boom"));
        p.chercher(u"zqx"_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Erreur);
        QCOMPARE(p.controleur.message(), u"Recherche indisponible pour le moment."_s);

        // Back under two characters: the hint, and no request.
        const qsizetype envoyees = p.server.requests().size();
        p.chercher(u"z "_s);
        QCOMPARE(p.controleur.etat(), ControleurPaletteRecherche::Etat::Indice);
        QCOMPARE(p.server.requests().size(), envoyees);
    }

    void keysWrapAroundAndEnterOpens()
    {
        Palette p;
        QSignalSpy ouvert(&p.controleur, &ControleurPaletteRecherche::ouvrirChemin);
        // No results: the field keeps every key, Enter opens nothing.
        for (const int touche : { Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter })
            QVERIFY(!p.controleur.gererTouche(touche));
        QCOMPARE(ouvert.size(), 0);

        p.server.enqueue(reponse({ resultat(u"e1"_s), resultat(u"e2"_s), resultat(u"r3"_s, u"RECU"_s) }));
        p.chercher(u"awa"_s);
        QCOMPARE(p.controleur.selection(), 0);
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
        QCOMPARE(p.controleur.selection(), 0);
    }

    void closingDropsWhatIsPending()
    {
        Palette p;
        // Typed, then closed before the delay: nothing is sent.
        p.controleur.setProperty("texte", u"ko"_s);
        p.controleur.fermer();
        p.clock.advance(1s);
        QVERIFY(p.server.requests().isEmpty());

        // An answer that arrives after a newer query's is dropped.
        p.controleur.ouvrir();
        QCOMPARE(p.controleur.texte(), QString());
        auto *reseau = p.api.findChild<QNetworkAccessManager *>();
        QVERIFY(reseau);
        QSignalSpy repondues(reseau, &QNetworkAccessManager::finished);
        p.server.enqueue(Answer::hold());
        p.server.enqueue(reponse({ resultat(u"neuf"_s) }));
        p.controleur.setProperty("texte", u"ancien"_s);
        p.clock.advance(ControleurPaletteRecherche::delai);
        QTRY_COMPARE_WITH_TIMEOUT(p.server.heldCount(), 1, 5000);
        p.chercher(u"neuf"_s);
        QCOMPARE(p.controleur.resultats().first().chemin, u"/eleves/neuf"_s);
        QVERIFY(p.server.answerHeld(reponse({ resultat(u"ancien"_s) })));
        QTRY_COMPARE_WITH_TIMEOUT(repondues.size(), 2, 5000);
        QCOMPARE(p.controleur.requete(), u"neuf"_s);
        QCOMPARE(p.controleur.resultats().size(), 1);
        QCOMPARE(p.controleur.resultats().first().chemin, u"/eleves/neuf"_s);
    }
};

QTEST_GUILESS_MAIN(RechercheTest)
#include "recherche_test.moc"
