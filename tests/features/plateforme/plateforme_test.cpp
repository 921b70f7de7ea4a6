/*
 * Runs the platform screen's controller and its two form models against a scripted HTTP server,
 * with a clock fixed in July 2025. A test queues its answers, starts an action on the controller
 * or a model, waits for it, then checks the resulting state and the requests the server recorded.
 * Answers are consumed in the order queued, so an action that posts and then reloads needs both
 * queued beforehand, the post's first. Other tests go without the server and check only how JSON
 * is read or how the school year and the form steps are worked out.
 */
#include "core/network/api_client.h"
#include "core/network/json_reader.h"
#include "features/plateforme/application/controleur_plateforme.h"
#include "features/plateforme/application/modele_abonnement.h"
#include "features/plateforme/application/modele_nouvelle_ecole.h"
#include "features/plateforme/data/plateforme_repository.h"
#include "features/plateforme/domain/provision_result.h"
#include "support/fake_clock.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// The id, name and type are enough for a school to be read. The other keys are left out so that a
// test sees their defaults unless it adds them with avec.
QJsonObject etablissement(const QString &id, const QString &nom)
{
    return QJsonObject { { u"id"_s, id }, { u"nom"_s, nom }, { u"type"_s, u"PRIMAIRE"_s } };
}

// Takes the object by value, so the caller's base stays unchanged and can serve several rows. An
// existing key is replaced, and calls can be nested to set several keys.
QJsonObject avec(QJsonObject o, const QString &cle, const QJsonValue &valeur)
{
    o.insert(cle, valeur);
    return o;
}

// The year here is 2025-2026, while the fixed clock makes the form propose 2024-2025. A message
// that shows 2025-2026 can therefore only have taken it from the answer.
QJsonObject provision(const QString &nom)
{
    return QJsonObject { { u"etablissement"_s, etablissement(u"e9"_s, nom) },
        { u"admin"_s, QJsonObject { { u"id"_s, u"u9"_s }, { u"email"_s, u"dir@ecole.test"_s }, { u"nom_complet"_s, u"Awa"_s } } },
        { u"annee"_s, QJsonObject { { u"id"_s, u"a9"_s }, { u"libelle"_s, u"2025-2026"_s },
                          { u"date_debut"_s, u"2025-09-01"_s }, { u"date_fin"_s, u"2026-07-31"_s } } } };
}

// The code is the same whatever the status. The tests tell refusals apart by the message, which
// they expect to find unchanged in the error shown.
Answer refus(int status, const QString &message)
{
    return Answer::json(status, QJsonObject { { u"code"_s, u"VALIDATION_ERROR"_s }, { u"message"_s, message } });
}

// The three steps filled so that every check passes.
void remplir(FormulaireNouvelleEcole &f)
{
    // The surrounding spaces are part of the data: the setters keep them as typed, and only the
    // request body is trimmed. Type and year are not set here, so they keep the values the form
    // opened with.
    f.setNom(u"  École Les Baobabs "_s);
    f.setTelephone(u"   "_s);
    f.setNomAdmin(u" Awa Koné "_s);
    f.setEmailAdmin(u" dir@ecole.test "_s);
    f.setMotDePasse(u" secret 8 "_s);
}

} // namespace

class PlateformeTest : public QObject {
    Q_OBJECT

private:
    // Declared in the order they depend on each other: the client needs the server's address, the
    // repository the client, the controller the repository and the clock.
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PlateformeRepository> m_repo;
    // July 2025: the year proposed is 2024-2025.
    FakeClock m_clock { QDateTime(QDate(2025, 7, 15), QTime(10, 0)) };
    std::unique_ptr<ControleurPlateforme> m_controleur;

    // Declared outside the private slots, otherwise Qt Test would run it as a test. A failed check
    // in here returns from this helper only: the test is marked as failed, but its caller goes on.
    void charger(const QJsonArray &liste)
    {
        m_server->enqueue(Answer::json(200, liste));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargement());
        QCOMPARE(m_controleur->erreur(), QString());
    }

private slots:
    void init()
    {
        // Runs before each test and each data row, so neither queued answers nor recorded requests
        // carry over. The server comes first because the client is given its base URL.
        m_server = std::make_unique<ScriptedHttpServer>();
        m_api = std::make_unique<ApiClient>(m_server->baseUrl());
        m_repo = std::make_unique<PlateformeRepository>(*m_api);
        m_controleur = std::make_unique<ControleurPlateforme>(*m_repo, m_clock);
    }

    void cleanup()
    {
        // Reverse order of init, so that no object outlives the one it was built on.
        m_controleur.reset();
        m_repo.reset();
        m_api.reset();
        m_server.reset();
    }

    // ---- reading and the card ----

    void lecture_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<bool>("actif");
        const QJsonObject base = etablissement(u"e1"_s, u"Baobabs"_s);
        // With only id, name and type, a school reads as active, on plan ESSAI, with status ACTIF
        // and 0 users.
        QTest::newRow("defaults") << base << u"PRIMAIRE · Actif · Plan ESSAI · ACTIF · 0 utilisateur(s)"_s << true;
        // An explicit null must give the same result as a missing key, for all four optional
        // values at once.
        QTest::newRow("nulls as defaults")
            << avec(avec(avec(avec(base, u"actif"_s, QJsonValue::Null), u"plan"_s, QJsonValue::Null),
                        u"statut_abonnement"_s, QJsonValue::Null),
                   u"nb_utilisateurs"_s, QJsonValue::Null)
            << u"PRIMAIRE · Actif · Plan ESSAI · ACTIF · 0 utilisateur(s)"_s << true;
        QTest::newRow("count 3.0") << avec(base, u"nb_utilisateurs"_s, 3.0)
                                   << u"PRIMAIRE · Actif · Plan ESSAI · ACTIF · 3 utilisateur(s)"_s << true;
        // The fraction is dropped, not rounded: 3.9 gives 3, where rounding would give 4.
        QTest::newRow("count 3.9 kept whole") << avec(base, u"nb_utilisateurs"_s, 3.9)
                                              << u"PRIMAIRE · Actif · Plan ESSAI · ACTIF · 3 utilisateur(s)"_s << true;
        // GOLD is not among the plans the subscription form offers, yet the card shows it as
        // received. The administrator part appears only when there is an e-mail, as the rows above
        // show by its absence.
        QTest::newRow("suspended, as received, admin")
            << QJsonObject { { u"id"_s, u"e2"_s }, { u"nom"_s, u"Lycée X"_s }, { u"type"_s, u"ECOLE"_s },
                   { u"actif"_s, false }, { u"plan"_s, u"GOLD"_s }, { u"statut_abonnement"_s, u"SUSPENDU"_s },
                   { u"nb_utilisateurs"_s, 12 }, { u"admin_email"_s, u"a@x.test"_s }, { u"devise"_s, u"XOF"_s },
                   { u"telephone"_s, QJsonValue::Null } }
            << u"ECOLE · Suspendu · Plan GOLD · SUSPENDU · Admin\u202F: a@x.test · 12 utilisateur(s)"_s << false;
    }

    void lecture()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, sousTitre);
        QFETCH(bool, actif);
        const EtablissementPlateforme e = EtablissementPlateforme::fromJson(json);
        QCOMPARE(e.sousTitre(), sousTitre);
        QCOMPARE(e.actif, actif);
    }

    void lecture_refusee_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject base = etablissement(u"e1"_s, u"Baobabs"_s);
        // A copy, so that removing the type leaves base complete for the next two rows, which must
        // fail for their own reason alone.
        QJsonObject sansType = base;
        sansType.remove(u"type"_s);
        QTest::newRow("no type") << sansType;
        // Text is not converted: "3" is refused as a count although it looks like a number,
        // whereas null and a missing key are accepted.
        QTest::newRow("count as text") << avec(base, u"nb_utilisateurs"_s, u"3"_s);
        QTest::newRow("actif as text") << avec(base, u"actif"_s, u"oui"_s);
    }

    void lecture_refusee()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, EtablissementPlateforme::fromJson(json));
    }

    void carte()
    {
        // One active and one inactive school, because the button names the action to come and not
        // the current state: Suspendre for the active one, Réactiver for the other.
        charger(QJsonArray { etablissement(u"e1"_s, u"Baobabs"_s),
            avec(etablissement(u"e2"_s, u"Karité"_s), u"actif"_s, false) });
        const QVariantList cartes = m_controleur->cartes();
        QCOMPARE(cartes.size(), 2);
        const auto active = cartes[0].value<CartePlateforme>();
        QCOMPARE(active.libelleBascule, u"Suspendre"_s);
        QCOMPARE(active.questionSuspension, u"Suspendre Baobabs\u202F?"_s);
        QCOMPARE(cartes[1].value<CartePlateforme>().libelleBascule, u"Réactiver"_s);
        QVERIFY(!m_controleur->vide());
    }

    // ---- list and actions ----

    void chargement_en_erreur_puis_vide()
    {
        // After a failed load the list has no schools, yet vide() stays false: it means "loaded
        // and empty", so an error is not mistaken for an empty platform. The second load also
        // shows that a success clears the error.
        m_server->enqueue(refus(403, u"Accès refusé."_s));
        TestTask::await(m_controleur->chargerTache());
        QCOMPARE(m_controleur->erreur(), u"Accès refusé."_s);
        QVERIFY(!m_controleur->chargement());
        QVERIFY(!m_controleur->vide());
        charger({});
        QVERIFY(m_controleur->vide());
    }

    void bascule_selon_l_etat_puis_recharge()
    {
        charger(QJsonArray { etablissement(u"e/1"_s, u"Baobabs"_s),
            avec(etablissement(u"e2"_s, u"Karité"_s), u"actif"_s, false) });
        // Two answers for one toggle: this one for the POST, the next for the reload that follows
        // it. The reload returns an empty list, which decides what happens to e2 below.
        m_server->enqueue(Answer::json(200, avec(etablissement(u"e/1"_s, u"Baobabs"_s), u"actif"_s, false)));
        m_server->enqueue(Answer::json(200, QJsonArray {}));
        TestTask::await(m_controleur->basculerActifTache(u"e/1"_s));
        // The list is now empty, so e2 is no longer found and its toggle sends nothing. The count
        // below stays at three requests, and these two answers remain unused.
        m_server->enqueue(Answer::json(200, etablissement(u"e2"_s, u"Karité"_s)));
        m_server->enqueue(Answer::json(200, QJsonArray {}));
        TestTask::await(m_controleur->basculerActifTache(u"e2"_s));
        // These paths are shown decoded, so an id containing a slash looks like two segments here.
        // Only the raw path can show that the slash was sent as %2F.
        QCOMPARE(requetes(*m_server),
            QStringList({ u"GET /plateforme/etablissements"_s, u"POST /plateforme/etablissements/e/1/suspendre"_s,
                u"GET /plateforme/etablissements"_s }));
        // The id travels as one segment.
        QCOMPARE(m_server->requests()[1].rawPath, QByteArray("/api/v1/plateforme/etablissements/e%2F1/suspendre"));
    }

    void bascule_refusee_garde_la_liste()
    {
        charger(QJsonArray { etablissement(u"e1"_s, u"Baobabs"_s) });
        m_server->enqueue(refus(500, u"Échec."_s));
        // The refusal reaches the caller as an ApiError instead of being stored by the controller.
        // No reload follows, hence two requests in all: the initial GET and the refused POST.
        const std::optional<ApiError> e = TestTask::failure<ApiError>(m_controleur->basculerActifTache(u"e1"_s));
        QVERIFY(e);
        QCOMPARE(e->message(), u"Échec."_s);
        QCOMPARE(m_controleur->liste().size(), 1);
        QCOMPARE(m_server->requests().size(), 2);
    }

    // ---- subscription ----

    void abonnement_annule_n_envoie_rien()
    {
        charger(QJsonArray { avec(etablissement(u"e1"_s, u"Baobabs"_s), u"plan"_s, u"STANDARD"_s) });
        // Created without a parent, so the unique_ptr is the sole owner. With a QObject parent,
        // both would try to delete it.
        std::unique_ptr<ModeleAbonnement> m(m_controleur->creerAbonnement(u"e1"_s, nullptr));
        QVERIFY(m);
        QCOMPARE(m->libellesPlans(), QStringList({ u"Essai"_s, u"Standard"_s, u"Premium"_s }));
        QCOMPARE(m->libellesStatuts(), QStringList({ u"Actif"_s, u"Essai"_s, u"Suspendu"_s, u"Expiré"_s }));
        // Indexes into the two label lists: STANDARD is at 1, and the missing status defaults to
        // ACTIF, at 0.
        QCOMPARE(m->plan(), 1);
        QCOMPARE(m->statut(), 0);
        m->setPlan(2);
        m->annuler();
        // Once cancelled, the model ignores a save even though the plan was changed. The short
        // wait runs the event loop so that a request sent late would still be counted; only the
        // initial load is expected.
        m->enregistrer();
        QTest::qWait(0);
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!m_controleur->creerAbonnement(u"inconnu"_s, nullptr));
    }

    void abonnement_enregistre_puis_recharge()
    {
        charger(QJsonArray { etablissement(u"e1"_s, u"Baobabs"_s) });
        std::unique_ptr<ModeleAbonnement> m(m_controleur->creerAbonnement(u"e1"_s, nullptr));
        // Index 2 is Premium in the plan list and Suspendu in the status list. The body checked
        // below carries their codes, PREMIUM and SUSPENDU, not the labels.
        m->setPlan(2);
        m->setStatut(2);
        QSignalSpy enregistre(m.get(), &ModeleAbonnement::enregistre);
        m_server->enqueue(refus(422, u"Plan inconnu."_s));
        // The first save is refused. The model must show the message, stop being busy and keep
        // both choices, since the second save sends them without setting them again.
        m->enregistrer();
        QTRY_COMPARE_WITH_TIMEOUT(m->erreur(), u"Plan inconnu."_s, 5000);
        QVERIFY(!m->occupe());
        m_server->enqueue(Answer::json(200, etablissement(u"e1"_s, u"Baobabs"_s)));
        m_server->enqueue(Answer::json(200, QJsonArray {}));
        m->enregistrer();
        QTRY_COMPARE_WITH_TIMEOUT(enregistre.size(), 1, 5000);
        // Four requests: load, refused save, accepted save, reload. This waits as well, because
        // the signal can arrive before the reload has reached the server. Index 2 below is the
        // accepted save.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 4, 5000);
        QCOMPARE(m_server->requests()[2].jsonBody().toObject(),
            QJsonObject({ { u"plan"_s, u"PREMIUM"_s }, { u"statut_abonnement"_s, u"SUSPENDU"_s } }));
        QCOMPARE(requetes(*m_server).last(), u"GET /plateforme/etablissements"_s);
    }

    void abonnement_inconnu_a_choisir()
    {
        charger(QJsonArray { avec(etablissement(u"e1"_s, u"Baobabs"_s), u"plan"_s, u"GOLD"_s) });
        std::unique_ptr<ModeleAbonnement> m(m_controleur->creerAbonnement(u"e1"_s, nullptr));
        // GOLD matches no offered plan, so nothing is selected instead of falling back to the
        // first one. Saving stays blocked until a plan is chosen, and calling enregistrer directly
        // has no effect.
        QCOMPARE(m->plan(), -1);
        QVERIFY(!m->peutEnregistrer());
        m->enregistrer();
        QTest::qWait(0);
        QCOMPARE(m_server->requests().size(), 1);
    }

    // ---- the wizard ----

    void annee_proposee_data()
    {
        QTest::addColumn<QDate>("aujourdhui");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        // The proposal changes on 1 August. Up to 31 July the year is the one begun the previous
        // September; from August it is the one starting that September. January 2026 therefore
        // still belongs to 2025-2026.
        QTest::newRow("31 July") << QDate(2025, 7, 31) << u"2024-2025"_s << QDate(2024, 9, 1) << QDate(2025, 7, 31);
        QTest::newRow("1 August") << QDate(2025, 8, 1) << u"2025-2026"_s << QDate(2025, 9, 1) << QDate(2026, 7, 31);
        QTest::newRow("January") << QDate(2026, 1, 5) << u"2025-2026"_s << QDate(2025, 9, 1) << QDate(2026, 7, 31);
        QTest::newRow("December") << QDate(2025, 12, 31) << u"2025-2026"_s << QDate(2025, 9, 1) << QDate(2026, 7, 31);
    }

    void annee_proposee()
    {
        QFETCH(QDate, aujourdhui);
        QFETCH(QString, libelle);
        const auto a = FormulaireNouvelleEcole::anneeProposee(aujourdhui);
        QCOMPARE(a.libelle, libelle);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        QCOMPARE(a.debut, debut);
        QCOMPARE(a.fin, fin);
    }

    void assistant_ouvert_avec_l_horloge()
    {
        std::unique_ptr<ModeleNouvelleEcole> m(m_controleur->creerAssistant(nullptr));
        QCOMPARE(m->etape(), 0);
        // The default type is looked up through its index, so this check holds even if the order
        // of the types changes.
        QCOMPARE(m->libellesTypes().at(m->typeIndex()), u"Autre"_s);
        QCOMPARE(m->libelleAnnee(), u"2024-2025"_s);
        QCOMPARE(m->dateDebutIso(), u"2024-09-01"_s);
        QCOMPARE(m->dateFinIso(), u"2025-07-31"_s);
    }

    void verifications_data()
    {
        QTest::addColumn<int>("etape");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("message");
        const QString ecole = FormulaireNouvelleEcole::messageEtapeEcole;
        const QString admin = FormulaireNouvelleEcole::messageEtapeAdmin;
        const QString annee = FormulaireNouvelleEcole::messageEtapeAnnee;
        // A row with an empty field name checks the form as remplir leaves it, and an empty
        // message means that the step passes.
        QTest::newRow("filled school") << 0 << QString() << QString() << QString();
        QTest::newRow("name of spaces") << 0 << u"nom"_s << u"   "_s << ecole;
        QTest::newRow("filled admin") << 1 << QString() << QString() << QString();
        QTest::newRow("admin name of spaces") << 1 << u"nomAdmin"_s << u" "_s << admin;
        QTest::newRow("no e-mail") << 1 << u"emailAdmin"_s << u""_s << admin;
        // Eight characters is the shortest password accepted, counted as typed: seven digits fail,
        // while eight spaces pass because the password is not trimmed.
        QTest::newRow("password of 7") << 1 << u"motDePasse"_s << u"1234567"_s << admin;
        QTest::newRow("password of 8 spaces, not trimmed") << 1 << u"motDePasse"_s << u"        "_s << QString();
        QTest::newRow("filled year") << 2 << QString() << QString() << QString();
        QTest::newRow("label of spaces") << 2 << u"libelleAnnee"_s << u"  "_s << annee;
        // The start is 2024-09-01, proposed from the fixed clock. The end must be strictly later:
        // the same day fails and 2 September passes.
        QTest::newRow("end equal to start") << 2 << u"dateFin"_s << u"2024-09-01"_s << annee;
        QTest::newRow("end before start") << 2 << u"dateFin"_s << u"2024-08-31"_s << annee;
        QTest::newRow("end one day after") << 2 << u"dateFin"_s << u"2024-09-02"_s << QString();
    }

    void verifications()
    {
        QFETCH(int, etape);
        QFETCH(QString, champ);
        QFETCH(QString, valeur);
        QFETCH(QString, message);
        std::unique_ptr<ModeleNouvelleEcole> m(m_controleur->creerAssistant(nullptr));
        remplir(*m);
        // The field is set by property name so that one test body serves all rows. setProperty
        // returns false for an undeclared name, so a misspelt row fails instead of checking an
        // unchanged form.
        if (!champ.isEmpty())
            QVERIFY(m->setProperty(champ.toUtf8().constData(), valeur));
        QCOMPARE(m->messageEtape(etape), message);
    }

    // Each step stops on its failure; "Retour" keeps what was typed; the body is the inputs trimmed,
    // the password as typed, no telephone of spaces; a refusal keeps every entry; closing releases them.
    void parcours_refus_puis_creation()
    {
        std::unique_ptr<ModeleNouvelleEcole> m(m_controleur->creerAssistant(nullptr));
        QSignalSpy cree(m.get(), &ModeleNouvelleEcole::cree);
        // The form is still blank, so the wizard stays on step 0 and shows that step's message.
        m->continuer();
        QCOMPARE(m->etape(), 0);
        QCOMPARE(m->erreur(), FormulaireNouvelleEcole::messageEtapeEcole);
        remplir(*m);
        m->setTypeIndex(1);
        // From step 0 to step 1, which also clears the earlier error; the next call leads to step
        // 2.
        m->continuer();
        QCOMPARE(m->erreur(), QString());
        m->continuer();
        QCOMPARE(m->etape(), 2);
        m->setLibelleAnnee(u"2024-2025 bis"_s);
        m->retour();
        QCOMPARE(m->etape(), 1);
        m->continuer();
        QCOMPARE(m->libelleAnnee(), u"2024-2025 bis"_s);
        QCOMPARE(m->resume(), u"Résumé\u202F: École Les Baobabs · Admin dir@ecole.test · 2024-2025 bis"_s);

        // Step 2 is the last, so continuer now sends the form instead of advancing. The answer has
        // to be queued before the call.
        m_server->enqueue(refus(409, u"Cet email est déjà utilisé."_s));
        m->continuer();
        // The model is busy as soon as continuer returns, before the event loop runs. That is what
        // lets it ignore the second press, as the single request counted below confirms.
        QVERIFY(m->occupe());
        m->continuer(); // a second press while busy sends nothing
        QTRY_VERIFY_WITH_TIMEOUT(!m->occupe(), 5000);
        QCOMPARE(m->erreur(), u"Cet email est déjà utilisé."_s);
        QCOMPARE(m->etape(), 2);
        QCOMPARE(m->motDePasse(), u" secret 8 "_s);
        QCOMPARE(m->nom(), u"  École Les Baobabs "_s);
        QCOMPARE(m_server->requests().size(), 1);
        const QJsonObject corps = m_server->requests()[0].jsonBody().toObject();
        // Whole objects are compared, so an extra key would fail: the telephone made of spaces is
        // left out, not sent empty. Type index 1 becomes COLLEGE, and the currency is sent without
        // having been entered.
        QCOMPARE(corps.value(u"etablissement"_s).toObject(),
            QJsonObject({ { u"nom"_s, u"École Les Baobabs"_s }, { u"type"_s, u"COLLEGE"_s }, { u"devise"_s, u"XOF"_s } }));
        QCOMPARE(corps.value(u"admin"_s).toObject(),
            QJsonObject({ { u"nom_complet"_s, u"Awa Koné"_s }, { u"email"_s, u"dir@ecole.test"_s },
                { u"mot_de_passe"_s, u" secret 8 "_s } }));
        QCOMPARE(corps.value(u"annee"_s).toObject(),
            QJsonObject({ { u"libelle"_s, u"2024-2025 bis"_s }, { u"date_debut"_s, u"2024-09-01"_s },
                { u"date_fin"_s, u"2025-07-31"_s } }));

        // Only the outer spaces are removed: the body carries "70 00 00 00" with its inner ones.
        // The rest of the form is sent again as it was kept after the refusal.
        m->setTelephone(u" 70 00 00 00 "_s);
        m_server->enqueue(Answer::json(201, provision(u"École Les Baobabs"_s)));
        m->continuer();
        QTRY_COMPARE_WITH_TIMEOUT(cree.size(), 1, 5000);
        // The message is built from the server's answer: it says 2025-2026 although the form held
        // "2024-2025 bis".
        QCOMPARE(cree[0][0].toString(), u"École Les Baobabs créée. Admin dir@ecole.test · année 2025-2026."_s);
        QCOMPARE(m_server->requests()[1].jsonBody()[u"etablissement"_s][u"telephone"_s].toString(), u"70 00 00 00"_s);
        QCOMPARE(m_server->requests()[1].path, u"/api/v1/plateforme/etablissements"_s);

        // Closing wipes the password and the administrator's name from memory held by the form.
        // Setters called afterwards are ignored, so a late write from a field cannot put the
        // password back.
        m->fermer();
        QCOMPARE(m->motDePasse(), QString());
        QCOMPARE(m->nomAdmin(), QString());
        m->setMotDePasse(u"late"_s);
        QCOMPARE(m->motDePasse(), QString());
    }

    void provision_lue()
    {
        const ProvisionResult r = ProvisionResult::fromJson(provision(u"A"_s));
        QCOMPARE(r.email, u"dir@ecole.test"_s);
        QCOMPARE(r.libelle, u"2025-2026"_s);
        QCOMPARE(r.etablissement.nom, u"A"_s);
        // The administrator block is required: without it reading throws, instead of giving a
        // result with an empty e-mail.
        QJsonObject sansAdmin = provision(u"A"_s);
        sansAdmin.remove(u"admin"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ProvisionResult::fromJson(sansAdmin));
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop for the network without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(PlateformeTest)
#include "plateforme_test.moc"
