/*
 * Checks the audit log's filters against a real test server filled with demo data. initTestCase
 * signs in two people and keeps the whole unfiltered log in m_tout; the later tests compute from
 * it what a filtered request should return. They therefore rely on nothing adding log entries
 * after that snapshot.
 */
#include "server_harness.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The audit log's filters: by person, by action and by period, each alone and together, checked
// against the unfiltered log; the people and actions offered are those of the log.
class AuditTest : public QObject {
    Q_OBJECT

private:
    // Declared before the server, which takes its database path from it; members are destroyed in
    // reverse, so the directory outlives the server.
    QTemporaryDir m_dir;
    TestServer m_server { { u"--demo"_s }, m_dir.filePath(u"serveur.sqlite"_s) };
    QString m_gerant;
    QJsonArray m_tout;

    // Takes the query by value, so the added limit stays out of the caller's copy.
    HttpReply lire(QUrlQuery query)
    {
        query.addQueryItem(u"limit"_s, u"200"_s);
        return m_server.get(u"/audit-logs"_s, m_gerant, query);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        // Sign-ins of two people, so that the log holds more than one person and action.
        QVERIFY(!m_server.jeton(kSecretaire).isEmpty());
        m_gerant = m_server.jeton(kGerant);
        QVERIFY(!m_gerant.isEmpty());
        const HttpReply r = lire({});
        QCOMPARE(r.status, 200);
        m_tout = r.obj()[u"items"_s].toArray();
        QVERIFY(m_tout.size() >= 2);
        // Proves that the log fits in one page. If total exceeded the items received, the counts
        // computed from m_tout would be wrong.
        QCOMPARE(r.obj()[u"total"_s].toInt(), m_tout.size());
    }

    // The query key and the JSON field can differ: the filter "action" is matched against the
    // entries' "code".
    void filtres_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("champ");
        QTest::newRow("person") << u"utilisateur_id"_s << u"utilisateur_id"_s;
        QTest::newRow("action") << u"action"_s << u"code"_s;
    }

    // Every value the log holds, as a filter, gives exactly the entries bearing it.
    void filtres()
    {
        QFETCH(QString, cle);
        QFETCH(QString, champ);
        QSet<QString> valeurs;
        // Entries without a person are skipped, as an empty value would not be a filter to test.
        for (const QJsonValue &e : std::as_const(m_tout))
            if (!e[champ].toString().isEmpty())
                valeurs.insert(e[champ].toString());
        QVERIFY(valeurs.size() >= 1);
        for (const QString &v : std::as_const(valeurs)) {
            const HttpReply r = lire(QUrlQuery { { cle, v } });
            QCOMPARE(r.status, 200);
            const QJsonArray items = r.obj()[u"items"_s].toArray();
            qsizetype attendu = 0;
            // Adds one for each matching entry, the comparison counting as 0 or 1.
            for (const QJsonValue &e : std::as_const(m_tout))
                attendu += e[champ].toString() == v;
            QCOMPARE(items.size(), attendu);
            QCOMPARE(r.obj()[u"total"_s].toInteger(), attendu);
            for (const QJsonValue &e : items)
                QCOMPARE(e[champ].toString(), v);
        }
    }

    void periode()
    {
        // The log comes newest first, so the oldest entry is the last one.
        const QString premier = m_tout.last()[u"created_at"_s].toString();
        const QString dernier = m_tout.first()[u"created_at"_s].toString();
        const auto total = [&](const QUrlQuery &q) { return lire(q).obj()[u"total"_s].toInt(); };
        // The start is inclusive and the end exclusive: from the oldest instant everything
        // matches, up to it nothing does.
        QCOMPARE(total({ { u"depuis"_s, premier } }), m_tout.size());
        QCOMPARE(total({ { u"jusqu_a"_s, premier } }), 0);
        // The second added makes up for Qt::ISODate dropping milliseconds: 10:00:00.500 becomes
        // 10:00:01, still after the newest entry.
        QCOMPARE(total({ { u"depuis"_s, QDateTime::fromString(dernier, Qt::ISODateWithMs).addSecs(1).toString(Qt::ISODate) } }), 0);
        // An instant with an offset means the same moment in UTC.
        const QDateTime debut = QDateTime::fromString(premier, Qt::ISODateWithMs);
        // An offset of 3600 seconds writes 09:00 UTC as 10:00+01:00. Were the offset ignored, the
        // start would fall an hour late and could lose entries.
        QCOMPARE(total({ { u"depuis"_s, debut.toOffsetFromUtc(3600).toString(Qt::ISODateWithMs) } }), m_tout.size());
        // Together with an action.
        const QString code = m_tout.first()[u"code"_s].toString();
        QVERIFY(total({ { u"depuis"_s, premier }, { u"action"_s, code } }) >= 1);
        QCOMPARE(total({ { u"jusqu_a"_s, premier }, { u"action"_s, code } }), 0);

        // An unreadable date must be refused, not ignored, which would return the full log as if
        // filtered.
        const HttpReply mauvais = lire({ { u"depuis"_s, u"hier"_s } });
        QCOMPARE(mauvais.status, 400);
    }

    // Compares sets, so the order of the choices offered does not matter. Both directions count: a
    // choice missing from the log fails just as a logged one not offered.
    void choixOfferts()
    {
        const QJsonObject filtres = lire({}).obj()[u"filtres"_s].toObject();
        QSet<QString> personnes, actions;
        for (const QJsonValue &p : filtres[u"utilisateurs"_s].toArray()) {
            QVERIFY(!p[u"nom"_s].toString().isEmpty());
            personnes.insert(p[u"id"_s].toString());
        }
        for (const QJsonValue &a : filtres[u"actions"_s].toArray()) {
            QVERIFY(!a[u"libelle"_s].toString().isEmpty());
            actions.insert(a[u"code"_s].toString());
        }
        QSet<QString> attenduesP, attenduesA;
        for (const QJsonValue &e : std::as_const(m_tout)) {
            // Entries without a person add no expected choice, though their action still counts.
            if (!e[u"utilisateur_id"_s].toString().isEmpty())
                attenduesP.insert(e[u"utilisateur_id"_s].toString());
            attenduesA.insert(e[u"code"_s].toString());
        }
        QCOMPARE(personnes, attenduesP);
        QCOMPARE(actions, attenduesA);
    }
};

// Runs without a GUI application. The class is declared in a .cpp file, so its moc output has to
// be included after it.
QTEST_GUILESS_MAIN(AuditTest)
#include "audit_test.moc"
