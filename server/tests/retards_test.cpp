/*
 * Runs a demo server at a fixed day and checks the list of late students against three other views
 * of the same data: each student's own schedule, the dashboard and the CSV export. The helpers
 * fetch one page, the whole list, or the overdue sum worked out from a student's record. The slots
 * share one database and run in declaration order: the export test rewrites a parent's name
 * directly in the file, and the last slot pays off a student, which shortens the list.
 */
#include "server_harness.h"

#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

namespace {

// Reads a CSV written for a French spreadsheet as one would: ";" separators, quoted fields with
// doubled quotes, CRLF line ends.
QList<QStringList> lireCsv(const QString &texte)
{
    // A row is added only when its CRLF is met, so text after the last CRLF is dropped. An export
    // whose last row lacks its line end therefore comes out one row short, and the count in the
    // caller fails.
    QList<QStringList> lignes;
    QStringList ligne;
    QString champ;
    bool guillemets = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (guillemets) {
            // Inside quotes, two quotes stand for one, and the index skips the second. The cell
            // "'=Koné; ""Awa""" is thus read as '=Koné; "Awa", and its last quote, which has no
            // twin, closes the field.
            if (c == u'"' && i + 1 < texte.size() && texte.at(i + 1) == u'"') {
                champ += u'"';
                ++i;
            } else if (c == u'"') {
                guillemets = false;
            } else {
                champ += c;
            }
        } else if (c == u'"') {
            // From here to the closing quote the branch above takes over, so a semicolon or a line
            // break is kept as part of the field.
            guillemets = true;
        } else if (c == u';') {
            ligne << champ;
            champ.clear();
        } else if (c == u'\r' && i + 1 < texte.size() && texte.at(i + 1) == u'\n') {
            // The end of a line also ends its last field, which has no semicolon after it.
            ligne << champ;
            champ.clear();
            lignes << ligne;
            ligne.clear();
            ++i;
        } else {
            champ += c;
        }
    }
    return lignes;
}

} // namespace

// The arrears of the demo school on a fixed day, against each student's own schedule.
class RetardsTest : public QObject {
    Q_OBJECT

private:
    // The database path comes from this directory and the server is built from that path, so the
    // three members must keep this order.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"retards.sqlite"_s);
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath } };
    QString m_secretaire, m_gerant, m_adminBaobabs;

    // The class filter is sent only when one is given. A failed request is logged and its body
    // returned as it is, so a caller that expects rows fails on the fields it does not find.
    QJsonObject page(const QString &token, int numero, int taille, const QString &classeId = {})
    {
        QUrlQuery q;
        if (!classeId.isEmpty())
            q.addQueryItem(u"classe_id"_s, classeId);
        q.addQueryItem(u"page"_s, QString::number(numero));
        q.addQueryItem(u"page_size"_s, QString::number(taille));
        const HttpReply r = m_server.get(u"/retards"_s, token, q);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    QJsonArray tout(const QString &classeId = {})
    {
        // 100 is the largest page the route is tested to accept, as 101 is refused below. The
        // first test checks that the total equals the rows received, so this one page is the whole
        // list.
        return page(m_secretaire, 1, 100, classeId).value(u"items"_s).toArray();
    }

    // What the student's own schedule says is overdue on the server's day.
    qint64 echuSelonLaFiche(const QString &eleveId)
    {
        const QJsonObject fiche = m_server.get(u"/eleves/"_s + eleveId, m_secretaire).obj();
        qint64 echu = 0;
        // Only lines in the state ECHUE count, and only by what is left to pay on them. Overdue
        // lines with 10000 and 5000 left give 15000, whatever later lines still owe.
        for (const auto &v : fiche.value(u"echeancier"_s).toArray()) {
            if (v[u"etat"_s].toString() == u"ECHUE"_s)
                echu += v[u"reste"_s].toInteger();
        }
        return echu;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        m_secretaire = m_server.jeton(kSecretaire);
        m_gerant = m_server.jeton(kGerant);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_secretaire.isEmpty() && !m_gerant.isEmpty() && !m_adminBaobabs.isEmpty());
    }

    void lateStudentsWithTheirOverdueAmounts()
    {
        const QJsonObject p = page(m_secretaire, 1, 100);
        const QJsonArray items = p.value(u"items"_s).toArray();
        // Equal counts prove that the page holds everyone, which the sums and the dashboard
        // comparison below rely on.
        QCOMPARE(p.value(u"total"_s).toInteger(), qint64(items.size()));
        QCOMPARE(p.value(u"page"_s).toInt(), 1);
        QCOMPARE(p.value(u"page_size"_s).toInt(), 100);
        // Three rows are the fewest that fill more than one page of two in pagingAndClassFilter.
        QVERIFY(items.size() >= 3);
        qint64 somme = 0;
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject r = items.at(i).toObject();
            // A missing or null field is not a string, so each row must carry all of these.
            for (const auto &k : { u"eleve_id"_s, u"inscription_id"_s, u"nom"_s, u"classe"_s, u"parent_nom"_s,
                     u"parent_tel"_s, u"matricule"_s })
                QVERIFY2(r.value(k).isString(), qPrintable(k));
            QCOMPARE(r.value(u"reste"_s).toInteger(), echuSelonLaFiche(r.value(u"eleve_id"_s).toString()));
            // The largest overdue amount comes first; equal amounts may follow each other.
            if (i > 0)
                QVERIFY(items.at(i - 1)[u"reste"_s].toInteger() >= r.value(u"reste"_s).toInteger());
            somme += r.value(u"reste"_s).toInteger();
        }
        // The dashboard counts the same students from the same computation.
        const QJsonObject s = m_server.get(u"/dashboard/synthese"_s, m_secretaire).obj();
        QCOMPARE(s.value(u"nb_eleves_en_retard"_s).toInteger(), qint64(items.size()));
        QCOMPARE(s.value(u"montant_retard_total"_s).toInteger(), somme);
        QCOMPARE(s.value(u"top_retards"_s)[0][u"eleve_id"_s], items.at(0)[u"eleve_id"_s]);

        // Students up to date are not listed.
        QSet<QString> enRetard;
        for (const auto &v : items)
            enRetard.insert(v[u"eleve_id"_s].toString());
        const QJsonArray eleves
            = m_server.get(u"/eleves"_s, m_secretaire, QUrlQuery { { u"page_size"_s, u"100"_s } })
                  .obj()
                  .value(u"items"_s)
                  .toArray();
        // There must be more students than late ones, or the loop below would never meet one who
        // is up to date.
        QVERIFY(eleves.size() > items.size());
        for (const auto &v : eleves) {
            const QString id = v[u"id"_s].toString();
            // Checks both directions: a student is listed if, and only if, their schedule shows
            // something overdue.
            QCOMPARE(enRetard.contains(id), echuSelonLaFiche(id) > 0);
        }
    }

    void pagingAndClassFilter()
    {
        const QJsonArray touts = tout();
        QJsonArray recolte;
        // Stops at the first empty page: five late students would give pages of 2, 2, 1 and 0
        // rows. The bound of 100 ends the loop if the server never returns an empty page.
        for (int n = 1; n <= 100; ++n) {
            const QJsonObject p = page(m_secretaire, n, 2);
            // Checked before the break, so a page past the end must also give the full total and
            // its own number.
            QCOMPARE(p.value(u"total"_s).toInteger(), qint64(touts.size()));
            QCOMPARE(p.value(u"page"_s).toInt(), n);
            const QJsonArray items = p.value(u"items"_s).toArray();
            if (items.isEmpty())
                break;
            QVERIFY(items.size() <= 2);
            for (const auto &v : items)
                recolte.append(v);
        }
        // Joining the pages must give back the whole list, which shows that no row is lost,
        // repeated or moved between pages.
        QCOMPARE(recolte, touts);

        // One class: exactly that class's rows of the whole list, in the same order.
        const QJsonArray classes = m_server.get(u"/classes"_s, m_secretaire).arr();
        // Without this flag the loop would pass if no class had a late student, each comparison
        // being between two empty lists.
        bool uneClasseAvecRetards = false;
        for (const auto &c : classes) {
            const QString id = c[u"id"_s].toString();
            QJsonArray attendu;
            for (const auto &v : touts) {
                // Rows carry the class's name and not its id, so the expected rows are picked by
                // name. This relies on names being distinct within the school.
                if (v[u"classe"_s].toString() == c[u"nom"_s].toString())
                    attendu.append(v);
            }
            const QJsonObject p = page(m_secretaire, 1, 100, id);
            QCOMPARE(p.value(u"items"_s).toArray(), attendu);
            QCOMPARE(p.value(u"total"_s).toInteger(), qint64(attendu.size()));
            uneClasseAvecRetards = uneClasseAvecRetards || !attendu.isEmpty();
        }
        QVERIFY(uneClasseAvecRetards);
    }

    void refusalsAndBadQueries()
    {
        // The manager does not open the arrears, neither the list nor its export.
        QCOMPARE(m_server.get(u"/retards"_s, m_gerant).status, 403);
        QCOMPARE(m_server.get(u"/rapports/retards.csv"_s, m_gerant).status, 403);
        QCOMPARE(m_server.get(u"/retards"_s).status, 401);
        // Pages count from 1 and must be numbers, and a page size above 100 is refused rather than
        // cut down.
        for (const auto &[cle, valeur] : QList<std::pair<QString, QString>> {
                 { u"page"_s, u"0"_s }, { u"page"_s, u"x"_s }, { u"page_size"_s, u"101"_s } }) {
            const HttpReply r = m_server.get(u"/retards"_s, m_secretaire, QUrlQuery { { cle, valeur } });
            QCOMPARE(r.status, 400);
        }
        // Another establishment's class filters nothing in: its students are not ours.
        const QString classeBaobabs
            = m_server.get(u"/classes"_s, m_adminBaobabs).arr().at(0)[u"id"_s].toString();
        QCOMPARE(page(m_secretaire, 1, 100, classeBaobabs).value(u"total"_s).toInteger(), 0);
    }

    void csvReadBackColumnByColumn()
    {
        // A parent's name that a spreadsheet would take for a formula, with the separator and quotes.
        const QJsonArray avant = tout();
        const QString eleveId = avant.at(0)[u"eleve_id"_s].toString();
        {
            // The name is written straight into the server's database file while it runs. The
            // inner block ends this connection before the export is requested.
            Database db;
            db.open(m_dbPath);
            db.exec(u"UPDATE eleves SET parent_nom = ? WHERE id = ?"_s, { u"=Koné; \"Awa\""_s, eleveId });
        }
        const HttpReply r = m_server.get(u"/rapports/retards.csv"_s, m_secretaire);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("Content-Type").startsWith("text/csv"));
        QCOMPARE(r.header("Content-Disposition"), "attachment; filename=\"retards.csv\""_ba);
        // The file opens with the UTF-8 byte order mark, by which spreadsheets recognise the
        // encoding. Its three bytes are skipped before parsing, or the first heading would not
        // equal "Matricule".
        QVERIFY(r.body.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> lignes = lireCsv(QString::fromUtf8(r.body.mid(3)));
        QCOMPARE(lignes.value(0),
            (QStringList {
                u"Matricule"_s, u"Élève"_s, u"Classe"_s, u"Parent"_s, u"Téléphone"_s, u"Reste dû échu"_s }));
        // The list is read again after the update, so it is compared with an export of the same
        // data.
        const QJsonArray items = tout();
        QCOMPARE(lignes.size(), items.size() + 1);
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject it = items.at(i).toObject();
            // The changed name starts with "=", so its cell must begin with an apostrophe. The
            // names of the other parents are expected unchanged.
            const QString parent = it.value(u"eleve_id"_s).toString() == eleveId
                ? u"'=Koné; \"Awa\""_s
                : it.value(u"parent_nom"_s).toString();
            // "+225 …" would be read as a formula: the cell keeps it as text behind an apostrophe.
            const QString tel = it.value(u"parent_tel"_s).toString();
            // Row 0 holds the headings, so student i is on row i + 1, in the same order as the
            // list. The amount is written as plain digits, without separators or currency.
            QCOMPARE(lignes.at(i + 1),
                (QStringList { it.value(u"matricule"_s).toString(), it.value(u"nom"_s).toString(),
                    it.value(u"classe"_s).toString(), parent, tel.startsWith(u'+') ? u"'"_s + tel : tel,
                    QString::number(it.value(u"reste"_s).toInteger()) }));
        }
    }

    void aPaymentRemovesTheStudent()
    {
        const QJsonArray avant = tout();
        const QJsonObject dernier = avant.last().toObject();
        // Payments go to the lines in their allocation order, not overdue first: pay the balance.
        const qint64 solde
            = m_server.get(u"/eleves/"_s + dernier.value(u"eleve_id"_s).toString(), m_secretaire)
                  .obj()
                  .value(u"reste_a_payer"_s)
                  .toInteger();
        const HttpReply r = m_server.post(u"/paiements"_s,
            QJsonObject { { u"inscription_id"_s, dernier.value(u"inscription_id"_s) },
                { u"montant"_s, solde }, { u"mode"_s, u"ESPECES"_s } },
            m_secretaire);
        QCOMPARE(r.status, 201);
        const QJsonArray apres = tout();
        // One row fewer, and not this student's: the others are still listed.
        QCOMPARE(apres.size(), avant.size() - 1);
        for (const auto &v : apres)
            QVERIFY(v[u"eleve_id"_s] != dernier.value(u"eleve_id"_s));
    }
};

QTEST_MAIN(RetardsTest)
#include "retards_test.moc"
