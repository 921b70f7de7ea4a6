/*
 * Starts a server on demo data with its day set to 2026-12-15 and queries /recherche over HTTP as
 * several users, checking which results each one gets. QtTest runs initTestCase first; it fetches
 * the tokens and picks an accented student and a payment, and later tests build their queries from
 * these two records. Those tests send text through chercher and narrow the reply to one result
 * type with ids.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The search palette's answers over the demo school.
class RechercheTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QString m_secretaire, m_adminBaobabs;
    QJsonObject m_eleveAccentue; // a demo student whose name has an accent
    QJsonObject m_paiement; // a demo payment

    // An empty token means the secretary's. A status other than 200 is only logged, and a body
    // without "resultats" gives an empty array.
    QJsonArray chercher(const QString &q, const QString &token = {})
    {
        const HttpReply r = m_server.get(
            u"/recherche"_s, token.isEmpty() ? m_secretaire : token, QUrlQuery { { u"q"_s, q } });
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj().value(u"resultats"_s).toArray();
    }

    // Keeps the order of the reply, which receiptsByNumber relies on when it reads the first id.
    static QStringList ids(const QJsonArray &resultats, const QString &type)
    {
        QStringList out;
        for (const auto &v : resultats) {
            if (v[u"type"_s].toString() == type)
                out << v[u"id"_s].toString();
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_secretaire.isEmpty() && !m_adminBaobabs.isEmpty());
        const HttpReply l = m_server.get(u"/eleves"_s, m_secretaire,
            QUrlQuery { { u"repertoire"_s, u"actifs"_s }, { u"page_size"_s, u"100"_s } });
        for (const auto &v : l.obj().value(u"items"_s).toArray()) {
            // Matches a lowercase é stored as one character, and only among the first 100 active
            // students.
            if (v[u"nom"_s].toString().contains(u'é')) {
                m_eleveAccentue = v.toObject();
                break;
            }
        }
        QVERIFY(!m_eleveAccentue.isEmpty());
        const HttpReply d = m_server.get(u"/dashboard/synthese"_s, m_secretaire);
        // With no payments, first() yields an undefined value and so an empty object, which the
        // next check catches.
        m_paiement = d.obj().value(u"derniers_paiements"_s).toArray().first().toObject();
        QVERIFY(!m_paiement.isEmpty());
    }

    void shortQueriesFindNothing()
    {
        QVERIFY(chercher(u"a"_s).isEmpty());
        // Five characters long, yet still too short: the spaces around the letter do not count.
        QVERIFY(chercher(u"  a  "_s).isEmpty());
        QVERIFY(chercher(QString()).isEmpty());
    }

    void studentsByNameWithoutAccentsOrCase()
    {
        const QString id = m_eleveAccentue.value(u"id"_s).toString();
        // "Ouédraogo" typed "OUEDRAOGO", with the first name after it.
        const QString nom
            = m_eleveAccentue.value(u"nom"_s).toString().normalized(QString::NormalizationForm_D);
        QString sansAccent;
        for (QChar c : nom) {
            // Decomposition has turned é into e followed by U+0301, a non-spacing mark; skipping
            // the mark leaves the plain e.
            if (c.category() != QChar::Mark_NonSpacing)
                sansAccent += c;
        }
        // The last name comes first here, while the expected title puts the first name first, so
        // the match cannot depend on the title's order.
        const QString q = sansAccent.toUpper() + u' ' + m_eleveAccentue.value(u"prenom"_s).toString();
        const QJsonArray r = chercher(q);
        QVERIFY2(ids(r, u"ELEVE"_s).contains(id), qPrintable(q));
        for (const auto &v : r) {
            const QJsonObject o = v.toObject();
            // Checked on each result whatever its type; a missing or null field fails isString.
            for (const auto &k : { u"type"_s, u"id"_s, u"titre"_s, u"sous_titre"_s, u"chemin"_s })
                QVERIFY2(o.value(k).isString(), qPrintable(k));
            if (o.value(u"id"_s).toString() == id) {
                QCOMPARE(o.value(u"chemin"_s).toString(), u"/eleves/"_s + id);
                QCOMPARE(o.value(u"titre"_s).toString(),
                    m_eleveAccentue.value(u"prenom"_s).toString() + u' '
                        + m_eleveAccentue.value(u"nom"_s).toString());
                QVERIFY(o.value(u"sous_titre"_s)
                            .toString()
                            .contains(m_eleveAccentue.value(u"matricule"_s).toString()));
            }
        }
    }

    void studentByMatriculeComesFirst()
    {
        const QString matricule = m_eleveAccentue.value(u"matricule"_s).toString();
        const QJsonArray r = chercher(matricule.toLower());
        QVERIFY(!r.isEmpty());
        // First among all types, not just among students.
        QCOMPARE(r.first()[u"id"_s].toString(), m_eleveAccentue.value(u"id"_s).toString());
    }

    void receiptsByNumber()
    {
        const QString numero = m_paiement.value(u"numero_recu"_s).toString();
        const QJsonArray r = chercher(numero);
        const QStringList recus = ids(r, u"RECU"_s);
        QVERIFY(!recus.isEmpty());
        QCOMPARE(recus.first(), m_paiement.value(u"id"_s).toString());
        for (const auto &v : r) {
            if (v[u"type"_s].toString() == u"RECU"_s) {
                QVERIFY(v[u"titre"_s].toString().contains(numero));
                QVERIFY(v[u"chemin"_s].toString().startsWith(u"/eleves/"_s));
                break;
            }
        }
        // Part of a number finds several receipts, at most ten.
        const QStringList partiels = ids(chercher(u"REC-000"_s), u"RECU"_s);
        // More than one hit shows that the match is partial.
        QVERIFY(partiels.size() > 1 && partiels.size() <= 10);
        // Receipts show amounts: the manager, who is shown no money, finds none.
        const QString gerant = m_server.jeton(kGerant);
        QVERIFY(!gerant.isEmpty());
        // The secretary found this same number above, so the difference comes from the role.
        QVERIFY(ids(chercher(numero, gerant), u"RECU"_s).isEmpty());
        // Wildcards are taken literally.
        QVERIFY(ids(chercher(u"%%"_s), u"RECU"_s).isEmpty());
        // Two characters are needed: a lone wildcard could come back empty just for being too
        // short. Read as SQL LIKE patterns, both queries would match ordinary receipt numbers.
        QVERIFY(ids(chercher(u"__"_s), u"RECU"_s).isEmpty());
    }

    void otherEstablishmentsStayOutOfSight()
    {
        const QJsonArray r = chercher(m_eleveAccentue.value(u"matricule"_s).toString(), m_adminBaobabs);
        // Only this student's id must be absent; the other establishment may still get matches of
        // its own.
        QVERIFY(!ids(r, u"ELEVE"_s).contains(m_eleveAccentue.value(u"id"_s).toString()));
        QVERIFY(!ids(chercher(m_paiement.value(u"numero_recu"_s).toString(), m_adminBaobabs), u"RECU"_s)
                     .contains(m_paiement.value(u"id"_s).toString()));
    }
};

// The class uses Q_OBJECT inside a .cpp, so its moc output has to be included after the class
// definition.
QTEST_MAIN(RechercheTest)
#include "recherche_test.moc"
