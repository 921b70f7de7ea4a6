/*
 * Checks the public registration form's model through its real repository and API client, against
 * a local HTTP server that answers from a script. Each test queues its answers before the call
 * that sends the request, waits for the model to settle, then compares its state and the requests
 * the server recorded. The thread through the tests is the captcha question: when it can be
 * answered, what uses it up, and what is left after a refusal, a failed reload or a success.
 * Client, repository and model are each built on the object before them.
 */
#include "core/network/api_client.h"
#include "features/inscription_publique/application/modele_inscription_publique.h"
#include "features/inscription_publique/data/public_inscription_repository.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

Answer captcha(const QString &id, const QString &question)
{
    return Answer::json(200, QJsonObject { { u"captcha_id"_s, id }, { u"question"_s, question } });
}

Answer refus(int status, const QString &message)
{
    // The code is the same for every status, so the tests tell one refusal from another by its
    // message alone.
    return Answer::json(status, QJsonObject { { u"code"_s, u"VALIDATION_ERROR"_s }, { u"message"_s, message } });
}

Answer cree()
{
    return Answer::json(201,
        QJsonObject { { u"etablissement"_s,
                          QJsonObject { { u"id"_s, u"e9"_s }, { u"nom"_s, u"Baobabs"_s }, { u"type"_s, u"AUTRE"_s } } },
            { u"admin"_s, QJsonObject { { u"id"_s, u"u9"_s }, { u"email"_s, u"dir@ecole.test"_s } } },
            { u"annee"_s, QJsonObject { { u"id"_s, u"a9"_s }, { u"libelle"_s, u"2025-2026"_s } } } });
}

} // namespace

class InscriptionPubliqueTest : public QObject {
    Q_OBJECT

private:
    // Declared in the order they are built, each one taking the previous: the model is given the
    // repository, the repository the client, the client the server's address.
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PublicInscriptionRepository> m_repo;
    std::unique_ptr<ModeleInscriptionPublique> m_modele;

    QStringList chemins() const
    {
        QStringList out;
        // Gives "GET /public/captcha" for a recorded request: mid(7) drops the seven characters
        // that come before /public in the path.
        for (const auto &r : m_server->requests())
            out << QString::fromLatin1(r.method) + u' ' + r.path.mid(7);
        return out;
    }

    // Opens the form on its first question (answered by the server or held), and fills the three steps.
    void ouvrirRempli(const Answer &premiere)
    {
        m_server->enqueue(premiere);
        m_modele->ouvrir();
        // Waiting for this request fixes the numbering: requests()[0] is the captcha GET, so the
        // submission is requests()[1] in the tests that read its body.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 5000);
        // The stray spaces matter: the model must keep the text as typed, while the body sent has
        // "Baobabs" trimmed and leaves out a phone made of blanks.
        m_modele->setNom(u" Baobabs "_s);
        m_modele->setTelephone(u"   "_s);
        m_modele->setNomAdmin(u"Awa"_s);
        m_modele->setEmailAdmin(u" dir@ecole.test"_s);
        m_modele->setMotDePasse(u"motdepasse"_s);
        // Two calls go from the first step to step 2; the next call to continuer, made by the test
        // itself, is the one that tries to submit.
        m_modele->continuer();
        m_modele->continuer();
        QCOMPARE(m_modele->etape(), 2);
    }

private slots:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        m_api = std::make_unique<ApiClient>(m_server->baseUrl());
        m_repo = std::make_unique<PublicInscriptionRepository>(*m_api);
        // A fixed day keeps the result independent of the clock: from 1 August 2025 the proposed
        // year is 2025-2026, as the success test checks.
        m_modele = std::make_unique<ModeleInscriptionPublique>(*m_repo, QDate(2025, 8, 1));
    }

    void cleanup()
    {
        // Reverse order of init, so that nothing outlives the object it was given by reference.
        m_modele.reset();
        m_repo.reset();
        m_api.reset();
        m_server.reset();
    }

    void avant_la_question_rien_n_est_envoye()
    {
        // The held request stays open until answerHeld, which gives the test time to submit while
        // the question is still loading.
        ouvrirRempli(Answer::hold());
        QCOMPARE(m_modele->texteQuestion(), ModeleInscriptionPublique::texteChargement);
        m_modele->setReponse(u"12"_s);
        m_modele->continuer();
        QCOMPARE(m_modele->erreur(), ModeleInscriptionPublique::messageSansReponse);
        QVERIFY(!m_modele->occupe());
        QVERIFY(m_server->answerHeld(captcha(u"c1"_s, u"Combien font 7 + 5\u202F?"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->aQuestion(), 5000);
        // The question's arrival empties the answer typed before it.
        QCOMPARE(m_modele->reponse(), QString());
        // Blanks count as no answer even with a question shown, so the captcha GET stays the only
        // request.
        m_modele->setReponse(u"   "_s);
        m_modele->continuer();
        QCOMPARE(m_modele->erreur(), ModeleInscriptionPublique::messageSansReponse);
        QCOMPARE(chemins(), QStringList({ u"GET /public/captcha"_s }));
    }

    // A refusal consumes the question; when the next one cannot be fetched, nothing of the old one
    // remains to be sent, busy ends, and every other entry is kept.
    void refus_puis_rechargement_echoue()
    {
        ouvrirRempli(captcha(u"c1"_s, u"Combien font 7 + 5\u202F?"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->aQuestion(), 5000);
        m_modele->setReponse(u" 12 "_s);
        // The first refusal answers the POST, the second the captcha GET that the model sends by
        // itself afterwards.
        m_server->enqueue(refus(422, u"Réponse incorrecte."_s));
        m_server->enqueue(refus(503, u"Service momentanément indisponible."_s));
        m_modele->continuer();
        QVERIFY(m_modele->occupe());
        // Busy covers both requests: when it ends, all three are already recorded.
        QTRY_VERIFY_WITH_TIMEOUT(!m_modele->occupe(), 5000);
        QCOMPARE(chemins(),
            QStringList({ u"GET /public/captcha"_s, u"POST /public/inscription-etablissement"_s,
                u"GET /public/captcha"_s }));
        QVERIFY(!m_modele->aQuestion());
        QCOMPARE(m_modele->captchaId(), QString());
        QCOMPARE(m_modele->question(), QString());
        QCOMPARE(m_modele->reponse(), QString());
        // The reload's failure replaces the refusal's "Réponse incorrecte."; in the next test,
        // where the reload succeeds, the refusal's message stays.
        QCOMPARE(m_modele->erreur(), u"Service momentanément indisponible."_s);
        QVERIFY(m_modele->texteQuestion() != ModeleInscriptionPublique::texteChargement);
        QCOMPARE(m_modele->nom(), u" Baobabs "_s);
        QCOMPARE(m_modele->motDePasse(), u"motdepasse"_s);
        QCOMPARE(m_modele->etape(), 2);

        const QJsonObject corps = m_server->requests()[1].jsonBody().toObject();
        QCOMPARE(corps.value(u"captcha_id"_s).toString(), u"c1"_s);
        QCOMPARE(corps.value(u"captcha_reponse"_s).toString(), u"12"_s);
        // Compared as a QJsonValue because toString() would also give an empty text for a missing
        // key; the field must be there, and empty.
        QCOMPARE(corps.value(u"site_web"_s), QJsonValue(u""_s));
        // The whole object is compared, so an extra key, such as one for the blank phone, would
        // fail here.
        QCOMPARE(corps.value(u"etablissement"_s).toObject(),
            QJsonObject({ { u"nom"_s, u"Baobabs"_s }, { u"type"_s, u"AUTRE"_s }, { u"devise"_s, u"XOF"_s } }));

        // Typing an answer without a question still sends nothing.
        m_modele->setReponse(u"12"_s);
        m_modele->continuer();
        QCOMPARE(m_modele->erreur(), ModeleInscriptionPublique::messageSansReponse);
        QCOMPARE(m_server->requests().size(), 3);

        // "Nouvelle question" gives the form back.
        m_server->enqueue(captcha(u"c2"_s, u"Combien font 2 + 2\u202F?"_s));
        m_modele->nouvelleQuestion();
        QTRY_COMPARE_WITH_TIMEOUT(m_modele->captchaId(), u"c2"_s, 5000);
        QCOMPARE(m_modele->texteQuestion(), u"Combien font 2 + 2\u202F?"_s);
    }

    void refus_puis_nouvelle_question()
    {
        ouvrirRempli(captcha(u"c1"_s, u"Q1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->aQuestion(), 5000);
        m_modele->setReponse(u"12"_s);
        m_server->enqueue(refus(409, u"Cet email est déjà utilisé."_s));
        m_server->enqueue(captcha(u"c2"_s, u"Q2"_s));
        m_modele->continuer();
        QTRY_VERIFY_WITH_TIMEOUT(!m_modele->occupe(), 5000);
        QCOMPARE(m_modele->erreur(), u"Cet email est déjà utilisé."_s);
        QCOMPARE(m_modele->captchaId(), u"c2"_s);
        QCOMPARE(m_modele->question(), u"Q2"_s);
        QCOMPARE(m_modele->reponse(), QString());
        QCOMPARE(m_modele->emailAdmin(), u" dir@ecole.test"_s);
    }

    void nouvelle_question_en_echec_garde_l_ancienne()
    {
        // No submission was refused here, so c1 has not been used up: a failed reload reports its
        // message and leaves the question in place.
        ouvrirRempli(captcha(u"c1"_s, u"Q1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->aQuestion(), 5000);
        m_server->enqueue(refus(429, u"Trop de tentatives."_s));
        TestTask::await(m_modele->chargerCaptcha());
        QCOMPARE(m_modele->erreur(), u"Trop de tentatives."_s);
        QCOMPARE(m_modele->captchaId(), u"c1"_s);
        QCOMPARE(m_modele->question(), u"Q1"_s);
    }

    void succes_oublie_le_mot_de_passe()
    {
        ouvrirRempli(captcha(u"c1"_s, u"Q1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->aQuestion(), 5000);
        m_modele->setReponse(u"4"_s);
        m_server->enqueue(cree());
        m_modele->continuer();
        QTRY_VERIFY_WITH_TIMEOUT(m_modele->cree(), 5000);
        QVERIFY(!m_modele->occupe());
        QCOMPARE(m_modele->emailCree(), u"dir@ecole.test"_s);
        QCOMPARE(m_modele->motDePasse(), QString());
        QCOMPARE(m_modele->messageSucces(),
            u"Connectez-vous avec dir@ecole.test pour configurer votre école (logo, classes, secrétaires)."_s);
        // The dates follow from the day given in init: 1 September 2025 to 31 July 2026.
        QCOMPARE(m_server->requests()[1].jsonBody()[u"annee"_s].toObject(),
            QJsonObject({ { u"libelle"_s, u"2025-2026"_s }, { u"date_debut"_s, u"2025-09-01"_s },
                { u"date_fin"_s, u"2026-07-31"_s } }));
        // Success already emptied the password; closing empties the other entries too, so the form
        // does not reopen with them.
        m_modele->fermer();
        QCOMPARE(m_modele->nom(), QString());
        QCOMPARE(m_modele->reponse(), QString());
    }
};

QTEST_GUILESS_MAIN(InscriptionPubliqueTest)
#include "inscription_publique_test.moc"
