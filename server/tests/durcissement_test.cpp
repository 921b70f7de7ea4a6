/*
 * Sends malformed, oversized and repeated requests to a running test server, then checks both the
 * refusal and what is left behind. initTestCase must succeed first: it starts m_server and fills
 * the two tokens and the class id that the data functions and tests reuse. Text, JSON and number
 * cases are table-driven, and the text and JSON ones count the classes before and after a refusal
 * to show that nothing was written. The size tests look at the status and the error body. The
 * sign-in delay test does not use m_server: it builds its own database, services and router so
 * that it can move the clock.
 */
#include "server_harness.h"

#include "auth/bootstrap.h"
#include "common/database.h"
#include "http/context.h"
#include "http/router.h"
#include "http/server.h"
#include "store/schema.h"

#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;
using namespace velaro::server;

// Hostile input as an attacker would send it: control characters, broken JSON, huge bodies,
// guessed passwords and a stolen refresh token.
class DurcissementTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server;
    QString m_gerant;
    QString m_classeId;
    QString m_secretaire; // enrols students; the manager writes classes

    // Counted through the API with the manager's token, so the tests can compare the number before
    // and after a refused request.
    int nombreDeClasses() { return int(m_server.get(u"/classes"_s, m_gerant).arr().size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty());
        // A real class id is needed in the student rows, otherwise they could be refused for the
        // class and not for the text.
        m_classeId = m_server.get(u"/classes"_s, m_gerant).arr().first()[u"id"_s].toString();
    }

    void textesDeControle_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<int>("statut");
        // Only the two names vary; the other fields hold acceptable values, so a 422 can be put
        // down to the control character.
        const auto eleve = [this](const QString &nom, const QString &parent) {
            return QJsonObject { { u"nom"_s, nom }, { u"prenom"_s, u"Awa"_s }, { u"classe_id"_s, m_classeId },
                { u"parent_nom"_s, parent }, { u"parent_telephone"_s, u"+225 07 11 22 33 44"_s },
                { u"mode_acces"_s, u"NORMAL"_s }, { u"sexe"_s, u"F"_s } };
        };
        // The _s literal carries its length, so the NUL stays inside the string. Building the
        // QString from a plain pointer would end the name at "Ba" and test nothing.
        QTest::newRow("NUL dans un nom") << u"/eleves"_s << eleve(u"Ba\u0000kayoko"_s, u"Fatou"_s) << u"nom"_s << 422;
        QTest::newRow("échappement ANSI") << u"/eleves"_s << eleve(u"Koné"_s, u"\u001b[2JFatou"_s)
                                          << u"parent_nom"_s << 422;
        QTest::newRow("retour chariot") << u"/classes"_s << QJsonObject { { u"nom"_s, u"CM2\rB"_s } } << u"nom"_s
                                        << 422;
        // A bad key cannot be reported under its own name, so the error is expected under "corps",
        // while the name itself is valid.
        QTest::newRow("clé piégée") << u"/classes"_s
                                    << QJsonObject { { u"nom"_s, u"CM2 C"_s }, { u"x\u0007"_s, 1 } } << u"corps"_s
                                    << 422;
        // The one accepted row: it really creates a class, and its empty "champ" is not read
        // because the test returns early on a status other than 422.
        QTest::newRow("tabulation et saut de ligne admis")
            << u"/classes"_s << QJsonObject { { u"nom"_s, u"CM2\tD\nbis"_s } } << QString() << 201;
    }

    void textesDeControle()
    {
        QFETCH(QString, chemin);
        QFETCH(QJsonObject, corps);
        QFETCH(QString, champ);
        QFETCH(int, statut);
        // Taken again for each row, since the accepted row adds a class.
        const int avant = nombreDeClasses();
        const HttpReply r = m_server.post(chemin, corps, chemin == u"/eleves"_s ? m_secretaire : m_gerant);
        QCOMPARE(r.status, statut);
        if (statut != 422)
            return;
        QCOMPARE(r.code(), u"VALIDATION_ERROR"_s);
        QVERIFY2(r.obj().value(u"message"_s).toString().contains(u"caractères de contrôle"_s), r.body.constData());
        QVERIFY(r.obj()[u"details"_s][u"champs"_s].toObject().contains(champ));
        QCOMPARE(nombreDeClasses(), avant);
    }

    void jsonInvalide_data()
    {
        QTest::addColumn<QByteArray>("corps");
        // The explicit length of 15 keeps the bytes after the NUL; without it QByteArray would
        // stop at "CM2" and this would become another truncated body.
        QTest::newRow("NUL brut dans un texte") << QByteArray("{\"nom\":\"CM2\0E\"}", 15);
        QTest::newRow("tabulation brute dans un texte") << QByteArray("{\"nom\":\"CM2\tE\"}");
        QTest::newRow("contrôle hors texte") << QByteArray("{\"nom\":\x01\"CM2 E\"}");
        QTest::newRow("tronqué") << QByteArray("{\"nom\":\"CM2 E\"");
        // Well-formed JSON, but the body has to be an object, so it gets the same 400 as broken
        // syntax.
        QTest::newRow("tableau") << QByteArray("[\"CM2 E\"]");
    }

    void jsonInvalide()
    {
        QFETCH(QByteArray, corps);
        const int avant = nombreDeClasses();
        // The bytes are passed ready-made, because a QJsonObject could not express these bodies.
        const HttpReply r = m_server.requestBrut("POST", u"/classes"_s, corps, m_gerant);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.code(), u"VALIDATION_ERROR"_s);
        QCOMPARE(nombreDeClasses(), avant);
    }

    // Found by fuzzing: 1e300 was cast to an integer before its range was checked (undefined).
    void entierHorsLimites_data()
    {
        QTest::addColumn<QByteArray>("capacite");
        QTest::newRow("1e300") << QByteArray("1e300");
        QTest::newRow("-1e300") << QByteArray("-1e300");
        // One more than the largest qint64, 9223372036854775807, so a check made after conversion
        // would come too late.
        QTest::newRow("2^63") << QByteArray("9223372036854775808");
        QTest::newRow("fraction") << QByteArray("12.5");
    }

    void entierHorsLimites()
    {
        QFETCH(QByteArray, capacite);
        // The number is pasted in as text to keep its exact spelling. The JSON is valid, which is
        // why the answer is 422 on the field and not 400.
        const HttpReply r = m_server.requestBrut(
            "POST", u"/classes"_s, "{\"nom\":\"CM2 F\",\"capacite\":" + capacite + "}", m_gerant);
        QCOMPARE(r.status, 422);
        QVERIFY(r.obj()[u"details"_s][u"champs"_s].toObject().contains(u"capacite"_s));
    }

    void corpsTropGrand()
    {
        // Just under the limit: read and judged (a name too long), not refused for its size.
        const QByteArray presque = "{\"nom\":\"" + QByteArray(1024 * 1024 - 20, 'a') + "\"}";
        // Eight bytes before the name and two after it give 1048576 - 20 + 10 = 1048566 bytes, ten
        // short of 1 MiB.
        QCOMPARE(m_server.requestBrut("POST", u"/classes"_s, presque, m_gerant).status, 422);

        const QByteArray trop = "{\"nom\":\"" + QByteArray(3 * 1024 * 1024, 'a') + "\"}";
        const HttpReply r = m_server.requestBrut("POST", u"/classes"_s, trop, m_gerant);
        QCOMPARE(r.status, 413);
        QCOMPARE(r.code(), u"REQUETE_TROP_GRANDE"_s);
        QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
        QVERIFY(r.obj().contains(u"request_id"_s));
        // The server goes on serving.
        QCOMPARE(m_server.get(u"/health"_s).status, 200);
    }

    void tailleAnnonceeRefuseeDesLEnTete()
    {
        // Only the head is sent: the answer must come without waiting for 50 MB of body.
        QTcpSocket socket;
        // A plain socket lets the test announce a body and then not send it.
        socket.connectToHost(u"127.0.0.1"_s, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        // Announces 50000000 bytes and sends eight. There is no Authorization header either, so a
        // 413 here also shows that size is judged before sign-in.
        socket.write("POST /api/v1/classes HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 50000000\r\n\r\n{\"nom\":\"");
        QByteArray reponse;
        // The condition runs again on each try, and each run appends what has newly arrived. It
        // holds once the blank line after the headers is followed by the start of a JSON body.
        QTRY_VERIFY_WITH_TIMEOUT((reponse += socket.readAll()).contains("\r\n\r\n{"), 10000);
        QVERIFY2(reponse.startsWith("HTTP/1.1 413"), reponse.constData());
        QVERIFY(reponse.contains("\"code\":\"REQUETE_TROP_GRANDE\""));
    }

    void refreshRejoueFinitLaSession()
    {
        // Uses its own sign-in, because ending the session behind m_secretaire would break other
        // tests.
        const HttpReply l = m_server.login(kSecretaire);
        QCOMPARE(l.status, 200);
        const QString vole = l.obj().value(u"refresh"_s).toString();
        const HttpReply a = m_server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, vole } });
        QCOMPARE(a.status, 200);
        const QString access = a.obj().value(u"access"_s).toString();
        QCOMPARE(m_server.get(u"/auth/me"_s, access).status, 200);

        // The rotated-out token comes back: both holders lose the sign-in.
        const HttpReply rejoue = m_server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, vole } });
        QCOMPARE(rejoue.status, 401);
        QCOMPARE(rejoue.code(), u"NON_AUTHENTIFIE"_s);
        // The replacement token was never used, yet it is refused too: the replay ends the whole
        // session, not just the old token.
        QCOMPARE(m_server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, a.obj()[u"refresh"_s] } }).status,
            401);
        // This access token answered 200 a moment ago, so ending the session takes effect at once
        // and does not wait for the token to expire.
        QCOMPARE(m_server.get(u"/auth/me"_s, access).status, 401);
        // Another sign-in of the same user is not touched.
        QCOMPARE(m_server.get(u"/auth/me"_s, m_server.jeton(kSecretaire)).status, 200);
    }

    // In-process with a clock the test moves: the growing wait of failed sign-ins.
    void echecsDeConnexionRalentis()
    {
        Database db;
        db.open(u":memory:"_s);
        creerSchema(db);
        QDateTime maintenant = QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC);
        ServerConfig config;
        // Captures the variable by reference, so each change to "maintenant" moves the time the
        // services see.
        config.horloge = [&] { return maintenant; };
        Services services { db, config };
        const QString email = u"direction@ecole.test"_s, bon = u"Provisoire-2026"_s;
        creerPremierAdministrateur(services, email, u"École du Plateau"_s, bon);
        Router router;
        registerAllRoutes(router);

        // Calls the router directly, which lets the test choose the remote address. The path has
        // no /api/v1 prefix at this level.
        const auto essai = [&](const QString &adresse, const QString &motDePasse) {
            Request req;
            req.method = HttpMethod::Post;
            req.path = u"/auth/login"_s;
            req.remote = QHostAddress(adresse);
            req.requestId = u"r"_s;
            req.rawBody = QJsonDocument(QJsonObject { { u"identifiant"_s, email }, { u"mot_de_passe"_s, motDePasse } })
                              .toJson(QJsonDocument::Compact);
            const Response r = router.dispatch(services, req);
            return std::pair { r.status, QJsonDocument::fromJson(r.body).object() };
        };
        const QString pirate = u"203.0.113.9"_s, bureau = u"192.0.2.10"_s;

        // Five wrong passwords are each still answered 401; the sixth try is the first to be held
        // back.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(essai(pirate, u"devine-%1"_s.arg(i)).first, 401);
        // From the guessing address, even the right password waits; the owner elsewhere signs in.
        auto [statut, corps] = essai(pirate, bon);
        QCOMPARE(statut, 429);
        QCOMPARE(corps.value(u"code"_s).toString(), u"TROP_DE_TENTATIVES"_s);
        QCOMPARE(corps.value(u"message"_s).toString(),
            u"Trop de tentatives de connexion. Réessayez dans 30 secondes."_s);
        QCOMPARE(corps[u"details"_s][u"reessayer_dans"_s].toInt(), 30);
        QCOMPARE(essai(bureau, bon).first, 200);

        // Each failure after a wait doubles the next one, up to 15 minutes.
        const QStringList attendus { u"1 minute"_s, u"2 minutes"_s, u"4 minutes"_s, u"8 minutes"_s,
            u"15 minutes"_s, u"15 minutes"_s };
        // Traced: 30 s, then 60, 120, 240, 480, and 900 where doubling would give 960; the last
        // round stays at 900.
        qint64 attente = 30;
        for (const QString &attendu : attendus) {
            // One second early the right password is still refused; one second later a wrong one
            // is checked again and gets 401. The refused try therefore did not extend the wait.
            maintenant = maintenant.addSecs(attente - 1);
            QCOMPARE(essai(pirate, bon).first, 429);
            maintenant = maintenant.addSecs(1);
            QCOMPARE(essai(pirate, u"encore"_s).first, 401);
            // The clock has not moved since the failure, so the reply gives the full new wait,
            // which the next round uses.
            std::tie(statut, corps) = essai(pirate, bon);
            QCOMPARE(statut, 429);
            QVERIFY2(corps.value(u"message"_s).toString().endsWith(attendu + u'.'), qPrintable(attendu));
            attente = corps[u"details"_s][u"reessayer_dans"_s].toInt();
        }
        // After the wait the right password passes and the count starts again.
        maintenant = maintenant.addSecs(attente);
        QCOMPARE(essai(pirate, bon).first, 200);
        // One failure and then an immediate success: without the reset, this failure would have
        // started another wait.
        QCOMPARE(essai(pirate, u"oubli"_s).first, 401);
        QCOMPARE(essai(pirate, bon).first, 200);
    }
};

// No GUI is needed, but the sockets need the core application this macro creates.
QTEST_GUILESS_MAIN(DurcissementTest)
#include "durcissement_test.moc"
