#include "server_harness.h"

#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Requests run on several threads, each with its own connection: reads beside the writer, writes one
// at a time, and the limiters shared by all of them.
class ConcurrenceTest : public QObject {
    Q_OBJECT

    struct Envoi {
        QByteArray methode;
        QString chemin;
        QJsonObject corps;
        QString jeton;
    };

    // Sends every request at once (several connections) and waits, bounded, for every answer.
    QList<HttpReply> enParallele(const QList<Envoi> &envois)
    {
        QNetworkAccessManager nam;
        QList<QNetworkReply *> replies;
        for (const Envoi &e : envois) {
            QNetworkRequest req(QUrl(m_server.baseUrl() + e.chemin));
            req.setRawHeader("Content-Type", "application/json");
            if (!e.jeton.isEmpty())
                req.setRawHeader("Authorization", "Bearer " + e.jeton.toUtf8());
            replies.append(nam.sendCustomRequest(req, e.methode,
                e.methode == "GET" ? QByteArray() : QJsonDocument(e.corps).toJson(QJsonDocument::Compact)));
        }
        const auto finies = [&] {
            return std::all_of(
                replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
        };
        // An answer still missing then stays with status 0, which the callers' checks report.
        if (!QTest::qWaitFor(finies, 60000))
            qWarning("some answers did not come within a minute");
        QList<HttpReply> out;
        for (QNetworkReply *reply : replies) {
            HttpReply r;
            if (!reply->isFinished()) {
                reply->abort();
                out.append(r);
                continue;
            }
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.body = reply->readAll();
            r.json = QJsonDocument::fromJson(r.body).object();
            out.append(r);
            reply->deleteLater();
        }
        return out;
    }

    QJsonObject paiement(qint64 montant) const
    {
        return QJsonObject { { u"inscription_id"_s, m_inscription }, { u"montant"_s, montant },
            { u"mode"_s, u"ESPECES"_s } };
    }

    qint64 encaisseAnnee()
    {
        return m_server.get(u"/dashboard/synthese"_s, m_admin).obj().value(u"encaisse_annee"_s).toInteger();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_secretaire = m_server.jeton(kSecretaire);
        QVERIFY(!m_admin.isEmpty() && !m_secretaire.isEmpty());
        const HttpReply r = m_server.get(u"/retards"_s, m_secretaire);
        QCOMPARE(r.status, 200);
        m_inscription
            = r.obj().value(u"items"_s).toArray().first().toObject().value(u"inscription_id"_s).toString();
        QVERIFY(!m_inscription.isEmpty());
    }

    // A long read (here the test's own, kept open on the file) does not hold a payment back, and
    // keeps seeing the database as it was when it began.
    void paymentCompletesWhileAReadIsHeldOpen()
    {
        Database lecteur(m_dbPath);
        lecteur.execScript("BEGIN;");
        const qint64 avant = lecteur.count(u"SELECT count(*) FROM paiements"_s);

        const HttpReply r = m_server.post(u"/paiements"_s, paiement(1000), m_secretaire);
        QCOMPARE(r.status, 201);

        QCOMPARE(lecteur.count(u"SELECT count(*) FROM paiements"_s), avant);
        lecteur.execScript("COMMIT;");
        QCOMPARE(lecteur.count(u"SELECT count(*) FROM paiements"_s), avant + 1);
    }

    // Payments made while dashboards load all go through, and every dashboard answers.
    void paymentsBesideDashboards()
    {
        const qint64 avant = encaisseAnnee();
        QList<Envoi> envois;
        for (int i = 0; i < 8; ++i) {
            envois.append({ "GET", u"/dashboard/synthese"_s, {}, m_admin });
            if (i % 2 == 0)
                envois.append({ "POST", u"/paiements"_s, paiement(500), m_secretaire });
        }
        const QList<HttpReply> r = enParallele(envois);
        for (qsizetype i = 0; i < r.size(); ++i)
            QCOMPARE(r.at(i).status, envois.at(i).methode == "GET" ? 200 : 201);
        QCOMPARE(encaisseAnnee(), avant + 4 * 500);
    }

    // Whichever thread answers, it sees what was committed before the request.
    void everyThreadSeesCommittedWrites()
    {
        for (int tour = 0; tour < 3; ++tour) {
            const qint64 attendu = encaisseAnnee() + 700;
            QCOMPARE(m_server.post(u"/paiements"_s, paiement(700), m_secretaire).status, 201);
            const QList<HttpReply> r
                = enParallele(QList<Envoi>(12, Envoi { "GET", u"/dashboard/synthese"_s, {}, m_admin }));
            for (const HttpReply &h : r) {
                QCOMPARE(h.status, 200);
                QCOMPARE(h.obj().value(u"encaisse_annee"_s).toInteger(), attendu);
            }
        }
    }

    // Ten wrong passwords at once count as ten tried one after the other: five refused, five
    // slowed down, and the account then waits even with its right password.
    void parallelWrongPasswordsAllCount()
    {
        const QList<HttpReply> r = enParallele(QList<Envoi>(10,
            Envoi { "POST", u"/auth/login"_s,
                QJsonObject { { u"identifiant"_s, kGerant }, { u"mot_de_passe"_s, u"pas-le-bon"_s } }, {} }));
        int refuses = 0, ralentis = 0;
        for (const HttpReply &h : r) {
            refuses += h.status == 401;
            ralentis += h.status == 429;
        }
        QCOMPARE(refuses, 5);
        QCOMPARE(ralentis, 5);
        QCOMPARE(m_server.login(kGerant).status, 429);
    }

    // A refresh token sent several times at once rotates once.
    void parallelRefreshRotatesOnce()
    {
        const HttpReply l = m_server.login(kSecretaire);
        QCOMPARE(l.status, 200);
        const QString refresh = l.obj().value(u"refresh"_s).toString();
        const QList<HttpReply> r = enParallele(QList<Envoi>(
            5, Envoi { "POST", u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh } }, {} }));
        int acceptes = 0;
        for (const HttpReply &h : r) {
            acceptes += h.status == 200;
            QVERIFY(h.status == 200 || h.status == 401);
        }
        QCOMPARE(acceptes, 1);
    }

private:
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"concurrence.sqlite"_s);
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--threads"_s, u"4"_s, u"--db"_s,
        m_dbPath } };
    QString m_admin, m_secretaire, m_inscription;
};

QTEST_GUILESS_MAIN(ConcurrenceTest)
#include "concurrence_test.moc"
