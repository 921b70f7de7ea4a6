/*
 * Checks public registration in two ways, and then how passwords are stored. The first slots talk
 * to a running server: they ask for a sum, solve it, and send a school with the answer. The
 * refusals must run before the successful registration, which needs the same e-mail address to be
 * still free. The later slots call the router directly on a database in memory, which lets a test
 * choose the caller's address, move the clock by minutes at once, and read or replace a stored
 * hash.
 */
#include "server_harness.h"

#include "auth/bootstrap.h"
#include "auth/crypto.h"
#include "common/database.h"
#include "http/context.h"
#include "http/router.h"
#include "http/server.h"
#include "store/schema.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;
using namespace velaro::server;

namespace {

// Builds a complete, valid registration, so that a refusal can come only from what the caller
// varies. The answer is a JSON value because it is sent as a number, as digits in a string, or as
// a word. "site_web" must stay empty: a filled one marks a robot.
QJsonObject ecole(
    const QString &email, const QString &captchaId, const QJsonValue &reponse, const QString &siteWeb = {})
{
    return QJsonObject {
        { u"etablissement"_s,
            QJsonObject { { u"nom"_s, u"Collège Les Rôniers"_s }, { u"type"_s, u"COLLEGE"_s },
                { u"devise"_s, u"XOF"_s } } },
        { u"admin"_s,
            QJsonObject { { u"nom_complet"_s, u"Adjoa Mensah"_s }, { u"email"_s, email },
                { u"mot_de_passe"_s, u"Choisi-par-moi-2026"_s } } },
        { u"annee"_s,
            QJsonObject { { u"libelle"_s, u"2025-2026"_s }, { u"date_debut"_s, u"2025-09-01"_s },
                { u"date_fin"_s, u"2026-07-31"_s } } },
        { u"captcha_id"_s, captchaId },
        { u"captcha_reponse"_s, reponse },
        { u"site_web"_s, siteWeb },
    };
}

// "Combien font 7 + 5 ?" → 12.
int somme(const QString &question)
{
    // A narrow no-break space, U+202F, stands before the question mark; an ordinary space would
    // not match. Text of another form gives -1, which no sum of two such numbers can equal.
    static const QRegularExpression re(u"^Combien font (\\d+) \\+ (\\d+)\u202F\\?$"_s);
    const auto m = re.match(question);
    return m.hasMatch() ? m.captured(1).toInt() + m.captured(2).toInt() : -1;
}

} // namespace

// Public registration: the question is used once whatever the answer, robots and wrong answers
// create nothing, refusals are limited per address, and the administrator keeps the password chosen.
// Also the password hashes every account gets.
class InscriptionTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server;

    // Holds a question's id with the answer worked out by the test. Being a plain aggregate, it
    // can also be built by hand with a wrong answer.
    struct Captcha {
        QString id;
        int reponse;
    };
    // Each call asks the server for a new question, as one can be used only once.
    Captcha captcha()
    {
        const HttpReply r = m_server.get(u"/public/captcha"_s);
        return { r.obj()[u"captcha_id"_s].toString(), somme(r.obj()[u"question"_s].toString()) };
    }
    // Counts the schools through the platform's own list, with the kSuper account, so a school
    // created by a refused request would be noticed.
    int nombreDEcoles()
    {
        return int(m_server.get(u"/plateforme/etablissements"_s, m_server.jeton(kSuper)).arr().size());
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void question()
    {
        const HttpReply r = m_server.get(u"/public/captcha"_s);
        QCOMPARE(r.status, 200);
        // Above zero also rules out the -1 returned for a question that could not be read.
        QVERIFY2(somme(r.obj()[u"question"_s].toString()) > 0, r.body.constData());
        QVERIFY(!r.obj()[u"captcha_id"_s].toString().isEmpty());
    }

    // The word in "cas" tells refus() which single part of a good request to spoil.
    void refus_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::newRow("mauvaise réponse") << "faux";
        QTest::newRow("question inconnue") << "inconnue";
        QTest::newRow("champ des robots rempli") << "robot";
        QTest::newRow("réponse illisible") << "illisible";
    }

    // Each refusal consumes the question: the right answer afterwards is refused too.
    void refus()
    {
        QFETCH(QString, cas);
        const int avant = nombreDEcoles();
        const Captcha c = captcha();
        // Only this case replaces the id. The question fetched above then stays unused, which is
        // why the second attempt below is skipped for it.
        const QString id = cas == u"inconnue"_s ? u"0b6f6a52-3f0e-4c53-9d0e-2f4f7cbb8a11"_s : c.id;
        // For 7 + 5, the cases send 13, the word "douze", or the right "12". The robot and the
        // unknown question give the right answer, so they are refused for their own reason alone.
        const QJsonValue reponse = cas == u"faux"_s ? QJsonValue(c.reponse + 1)
            : cas == u"illisible"_s                 ? QJsonValue(u"douze"_s)
                                                    : QJsonValue(QString::number(c.reponse));
        const HttpReply r = m_server.post(u"/public/inscription-etablissement"_s,
            ecole(u"roniers@ecole.test"_s, id, reponse,
                cas == u"robot"_s ? u"http://spam.example"_s : QString()));
        QCOMPARE(r.status, 422);
        // The four causes share one status and one message, so the reply does not tell a robot
        // which check it failed.
        QCOMPARE(r.obj()[u"message"_s].toString(), u"Réponse de vérification incorrecte."_s);
        QVERIFY(!r.body.contains("Choisi-par-moi"));
        // The second attempt is correct in every part and leaves "site_web" empty; it can fail
        // only because the question was used up.
        if (id == c.id) {
            const HttpReply encore = m_server.post(u"/public/inscription-etablissement"_s,
                ecole(u"roniers@ecole.test"_s, c.id, QString::number(c.reponse)));
            QCOMPARE(encore.status, 422);
        }
        QCOMPARE(nombreDEcoles(), avant);
        // Signing in with the chosen password must fail, which shows that no account was left
        // behind without its school.
        QCOMPARE(m_server.login(u"roniers@ecole.test"_s, u"Choisi-par-moi-2026"_s).status, 401);
    }

    // Uses the address that the refusals tried, so it also relies on their having created nothing.
    void inscriptionPuisAdresseDejaPrise()
    {
        const Captcha c = captcha();
        const HttpReply r = m_server.post(u"/public/inscription-etablissement"_s,
            ecole(u"roniers@ecole.test"_s, c.id, QString::number(c.reponse)));
        QCOMPARE(r.status, 201);
        QVERIFY(!r.body.contains("Choisi-par-moi"));
        QCOMPARE(r.obj()[u"etablissement"_s][u"nom"_s].toString(), u"Collège Les Rôniers"_s);
        QCOMPARE(r.obj()[u"admin"_s][u"email"_s].toString(), u"roniers@ecole.test"_s);
        QCOMPARE(r.obj()[u"annee"_s][u"libelle"_s].toString(), u"2025-2026"_s);
        // The administrator chose the password: no change asked.
        const HttpReply connexion = m_server.login(u"roniers@ecole.test"_s, u"Choisi-par-moi-2026"_s);
        QCOMPARE(connexion.status, 200);
        // The default of true makes a missing field fail the check instead of passing as false.
        QCOMPARE(connexion.obj()[u"user"_s][u"doit_changer_mdp"_s].toBool(true), false);
        // The new administrator's token opens an ordinary route at once, with no further step
        // after sign-in.
        QCOMPARE(m_server.get(u"/classes"_s, connexion.obj()[u"access"_s].toString()).status, 200);

        const Captcha d = captcha();
        const int avant = nombreDEcoles();
        // The address differs only in capitals from the one registered, and is still taken. The
        // answer goes as a number this time, and is accepted as the string was.
        const HttpReply pris = m_server.post(
            u"/public/inscription-etablissement"_s, ecole(u"Roniers@Ecole.test"_s, d.id, d.reponse));
        QCOMPARE(pris.status, 409);
        QCOMPARE(pris.code(), u"EMAIL_EXISTANT"_s);
        QCOMPARE(nombreDEcoles(), avant);
        // A free address with the question just used: the 409 consumed it although its answer was
        // right.
        QCOMPARE(
            m_server
                .post(u"/public/inscription-etablissement"_s, ecole(u"autre@ecole.test"_s, d.id, d.reponse))
                .status,
            422);
    }

    // In-process, with a clock the test moves: expiry and the limit of refusals per address.
    void expirationEtLimiteParAdresse()
    {
        Database db;
        db.open(u":memory:"_s);
        // A database in memory starts empty and vanishes with the object, so the schema has to be
        // created here.
        creerSchema(db);
        QDateTime maintenant = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        ServerConfig config;
        // The clock captures the variable by reference: each change to "maintenant" below is the
        // time the server sees at the next request.
        config.horloge = [&] { return maintenant; };
        Services services { db, config };
        Router router;
        registerAllRoutes(router);
        // Builds a request by hand and passes it to the router, without a network. "remote" is set
        // because the limit on refusals is counted by address.
        const auto appel = [&](HttpMethod methode, const QString &chemin, const QString &adresse,
                               const QByteArray &corps = {}) {
            Request req;
            req.method = methode;
            req.path = chemin;
            req.remote = QHostAddress(adresse);
            req.requestId = u"r"_s;
            req.rawBody = corps;
            return router.dispatch(services, req);
        };
        const auto question = [&](const QString &adresse) {
            const QJsonObject o
                = QJsonDocument::fromJson(appel(HttpMethod::Get, u"/public/captcha"_s, adresse).body)
                      .object();
            return Captcha { o[u"captcha_id"_s].toString(), somme(o[u"question"_s].toString()) };
        };
        // Sends the answer held in the question given, so a caller can pass an old question or a
        // false answer. A non-empty last argument fills the robots' field.
        const auto inscrire
            = [&](const QString &adresse, const QString &email, const Captcha &c, const QString &robot = {}) {
                  return appel(HttpMethod::Post, u"/public/inscription-etablissement"_s, adresse,
                      QJsonDocument(ecole(email, c.id, c.reponse, robot)).toJson());
              };
        const QString pirate = u"203.0.113.9"_s, ecole2 = u"192.0.2.10"_s;

        Captcha vieux = question(ecole2);
        // The limit is exact: after 300 seconds the question has expired, while after 299, just
        // below, it still works and creates the first school.
        maintenant = maintenant.addSecs(5 * 60);
        QCOMPARE(inscrire(ecole2, u"a@ecole.test"_s, vieux).status, 422);
        vieux = question(ecole2);
        maintenant = maintenant.addSecs(5 * 60 - 1);
        QCOMPARE(inscrire(ecole2, u"a@ecole.test"_s, vieux).status, 201);

        // Twenty refusals, whatever their reason.
        for (int i = 0; i < 20; ++i) {
            // The four kinds come round five times each: unreadable JSON, a wrong answer, the
            // robots' field, and an address already registered. They get different statuses but
            // count towards the same limit.
            switch (i % 4) {
            case 0:
                QCOMPARE(
                    appel(HttpMethod::Post, u"/public/inscription-etablissement"_s, pirate, "{\"x\":").status,
                    400);
                break;
            case 1:
                QCOMPARE(
                    inscrire(pirate, u"b@ecole.test"_s, Captcha { question(pirate).id, -1 }).status, 422);
                break;
            case 2:
                QCOMPARE(inscrire(pirate, u"b@ecole.test"_s, question(pirate), u"x"_s).status, 422);
                break;
            default:
                // This address was registered above from ecole2, so the answer is right and the
                // conflict alone causes the refusal.
                QCOMPARE(inscrire(pirate, u"a@ecole.test"_s, question(pirate)).status, 409);
            }
            // One refusal a minute, at minutes 0 to 19, leaves the clock at minute 20.
            maintenant = maintenant.addSecs(60);
        }
        const Captcha bon = question(pirate);
        // Everything in this request is right, but twenty refusals within the hour block the
        // address.
        Response r = inscrire(pirate, u"b@ecole.test"_s, bon);
        QCOMPARE(r.status, 429);
        QCOMPARE(QJsonDocument::fromJson(r.body).object()[u"code"_s].toString(), u"TROP_DE_TENTATIVES"_s);
        // Stays empty if the header is absent, so the comparison below then fails.
        QByteArray retryAfter;
        for (const auto &h : r.headers) {
            if (h.first == "Retry-After")
                retryAfter = h.second;
        }
        // The first refusal leaves the hour 40 minutes from now.
        QCOMPARE(retryAfter, QByteArray::number(40 * 60));
        // The question sent while waiting is used up too.
        maintenant = maintenant.addSecs(40 * 60);
        // At minute 60 the refusal of minute 0 no longer counts and nineteen remain, so this gets
        // 422 and not 429; the 429 itself was not counted. It becomes the twentieth again, which
        // blocks the correct request that follows.
        QCOMPARE(inscrire(pirate, u"b@ecole.test"_s, bon).status, 422);
        QCOMPARE(inscrire(pirate, u"b@ecole.test"_s, question(pirate)).status, 429);
        // Another address was never slowed; once the refusals age, the pirate's address is free.
        QCOMPARE(inscrire(ecole2, u"c@ecole.test"_s, question(ecole2)).status, 201);
        // At minute 80 those of minutes 1 to 19 have aged out as well, leaving only the one of
        // minute 60.
        maintenant = maintenant.addSecs(20 * 60);
        QCOMPARE(inscrire(pirate, u"b@ecole.test"_s, question(pirate)).status, 201);
        QCOMPARE(db.count(u"SELECT count(*) FROM etablissements"_s), 3);
    }

    // First tests the hash functions alone, then the change from an old hash to a new one through
    // a real sign-in.
    void motsDePasse()
    {
        const QString argon = crypto::hashPassword(u"Mot-de-passe-2026"_s);
        QVERIFY2(argon.startsWith(u"$argon2id$v=19$"_s), qPrintable(argon));
        QVERIFY(crypto::verifyPassword(u"Mot-de-passe-2026"_s, argon));
        QVERIFY(!crypto::verifyPassword(u"Mot-de-passe-2025"_s, argon));
        QVERIFY(!crypto::needsRehash(argon));
        // Each hash has its own random salt, so the same password gives two different texts.
        // Passwords must be checked with verifyPassword, not by comparing hashes.
        QVERIFY(crypto::hashPassword(u"Mot-de-passe-2026"_s) != argon);

        // A hash of the former kind still opens the account, and is replaced at that sign-in.
        const QByteArray sel = "0123456789abcdef";
        // The older format joins four parts with dollar signs: the algorithm, the number of
        // iterations, then the salt and the hash in base64. It is valid here but still reported as
        // due for replacement.
        const QString ancien
            = u"pbkdf2_sha256$%1$%2$%3"_s.arg(crypto::kPbkdf2Iterations)
                  .arg(QString::fromLatin1(sel.toBase64()),
                      QString::fromLatin1(
                          crypto::pbkdf2Sha256("Ancien-2019!", sel, crypto::kPbkdf2Iterations).toBase64()));
        QVERIFY(crypto::verifyPassword(u"Ancien-2019!"_s, ancien));
        QVERIFY(crypto::needsRehash(ancien));

        Database db;
        db.open(u":memory:"_s);
        creerSchema(db);
        Services services { db, {} };
        creerPremierAdministrateur(
            services, u"direction@ecole.test"_s, u"École du Plateau"_s, u"Premier-2026"_s);
        // There is no condition because the account just created is the only one; stocke() reads
        // back its single row for the same reason.
        db.exec(u"UPDATE utilisateurs SET mot_de_passe = ?"_s, { ancien });
        Router router;
        registerAllRoutes(router);
        // Signs in through the router and returns only the status, as the effect on the stored
        // hash is read from the database.
        const auto connexion = [&](const QString &motDePasse) {
            Request req;
            req.method = HttpMethod::Post;
            req.path = u"/auth/login"_s;
            req.requestId = u"r"_s;
            req.rawBody = QJsonDocument(QJsonObject { { u"identifiant"_s, u"direction@ecole.test"_s },
                                            { u"mot_de_passe"_s, motDePasse } })
                              .toJson();
            return router.dispatch(services, req).status;
        };
        const auto stocke = [&] { return db.scalar(u"SELECT mot_de_passe FROM utilisateurs"_s).toString(); };
        QCOMPARE(connexion(u"Faux-2019!"_s), 401);
        // A wrong password must leave the old hash untouched: replacing it then would store a
        // password the owner never chose.
        QCOMPARE(stocke(), ancien);
        QCOMPARE(connexion(u"Ancien-2019!"_s), 200);
        QVERIFY(stocke().startsWith(u"$argon2id$"_s));
        // The same password must also work against the new hash, which shows that the replacement
        // was made from the password typed and not from the old hash.
        QCOMPARE(connexion(u"Ancien-2019!"_s), 200);
    }
};

// Nothing here needs a display, so a core application runs the tests.
QTEST_GUILESS_MAIN(InscriptionTest)
#include "inscription_test.moc"
