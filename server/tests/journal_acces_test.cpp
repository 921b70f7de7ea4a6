// The access journal: one line per request on the server's standard error, with nothing of what a
// request carries besides its method and path.

#include "server_harness.h"

#include <QRegularExpression>

using namespace harness;
using namespace Qt::StringLiterals;

class JournalAccesTest : public QObject {
    Q_OBJECT

private slots:
    void uneLigneParRequeteSansSecret()
    {
        TestServer srv;
        // QT_FORCE_STDERR_LOGGING makes Qt log to standard error even when no console is attached.
        // A process receives its environment at launch, so this comes before start().
        srv.setEnv(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);
        QVERIFY(srv.start());
        const QString motDePasseFaux = u"Faux-Secret-987!"_s;
        const QString jeton = srv.jeton(kAdmin, kEtab1);
        QVERIFY(!jeton.isEmpty());

        struct Attendu {
            HttpReply reponse;
            QString methode;
            QString chemin;
        };
        // The requests are sent while the list is built, in the order written, so the three
        // replies exist before the journal is first read.
        const QList<Attendu> attendus {
            { srv.get(u"/eleves"_s, jeton, QUrlQuery { { u"q"_s, u"requete-privee"_s } }), u"GET"_s,
                u"/api/v1/eleves"_s },
            { srv.login(kAdmin, motDePasseFaux), u"POST"_s, u"/api/v1/auth/login"_s },
            // A line break in the path stays encoded: it cannot forge a second line.
            { srv.get(u"/introuvable%0Afaux 200"_s, jeton), u"GET"_s, u"/api/v1/introuvable%0Afaux%20200"_s },
        };

        for (const Attendu &a : attendus) {
            const QString id = QString::fromLatin1(a.reponse.header("X-Request-Id"));
            QVERIFY(!id.isEmpty());
            // The journal comes from another process and can lag behind the reply, so the test
            // waits for the request id to appear.
            QTRY_VERIFY_WITH_TIMEOUT(srv.erreurs().contains(id.toLatin1()), 10000);
            // With MultilineOption, ^ and $ bind to one line: anything added before the method or
            // after the id breaks the match. Only the duration is left open.
            const QRegularExpression ligne(u"^velaro\\.server\\.access: "_s + a.methode + u' '
                    + QRegularExpression::escape(a.chemin) + u' ' + QString::number(a.reponse.status)
                    + u" \\d+ ms "_s + id + u'$',
                QRegularExpression::MultilineOption);
            QVERIFY2(ligne.match(QString::fromUtf8(srv.erreurs())).hasMatch(), srv.erreurs().constData());
        }
        QCOMPARE(attendus[1].reponse.status, 401);

        // Read after the three lines have arrived, so their content is covered by the search.
        const QByteArray journal = srv.erreurs();
        for (const QString &secret : { kMotDePasse, motDePasseFaux, jeton, u"requete-privee"_s, u"Bearer"_s })
            QVERIFY2(!journal.contains(secret.toUtf8()), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(JournalAccesTest)
#include "journal_acces_test.moc"
