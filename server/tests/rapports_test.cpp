/*
 * Checks the payments export and the audit log by creating pupils and payments through the HTTP
 * routes, then reading the results back. The CSV goes through a small parser written here, so the
 * assertions bear on the cells a spreadsheet would show rather than on the quoting. initTestCase
 * opens the sessions and creates a class with its own fee schedule, and payer enrols a new pupil
 * in that class for each payment. The database is shared by all the slots and keeps their
 * payments, so the tests look for their own receipt numbers instead of counting rows.
 */
#include "server_harness.h"

#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The payments export and the audit log, on the demo school with today fixed to Tuesday 15/12/2026.
class RapportsTest : public QObject {
    Q_OBJECT

private:
    // The directory must come first: the path is derived from it and the server is started on that
    // path. Destruction goes the other way, so the server ends before its files are removed.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"rapports.sqlite"_s);
    // The date is fixed because the period tests need known bounds around a known weekday.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath } };
    // m_secretaire is replaced during the audit test, and later slots use the new token.
    QString m_admin, m_gerant, m_secretaire, m_adminBaobabs;
    QString m_classeId;

    // A spreadsheet's reading: ";" between fields, CRLF between records, "" inside quotes.
    static QList<QStringList> lireCsv(const QByteArray &octets)
    {
        // Drops the three bytes of the UTF-8 byte order mark without looking at them, so the input
        // must begin with it. Left in place, it would stick to the first header cell.
        const QString texte = QString::fromUtf8(octets.mid(3));
        QList<QStringList> lignes;
        QStringList ligne;
        QString champ;
        // True between an opening and a closing quote, where semicolons and line ends are ordinary
        // text.
        bool cite = false;
        for (qsizetype i = 0; i < texte.size(); ++i) {
            const QChar c = texte.at(i);
            if (cite) {
                // This case must be tried before the closing quote. In "CHQ ""12""; 7" each
                // doubled quote gives one character and the second is skipped, so the field reads
                // CHQ "12"; 7 and its semicolon does not split it.
                if (c == u'"' && i + 1 < texte.size() && texte.at(i + 1) == u'"') {
                    champ += u'"';
                    ++i;
                } else if (c == u'"') {
                    cite = false;
                } else {
                    champ += c;
                }
            } else if (c == u'"') {
                cite = true;
            } else if (c == u';') {
                ligne << champ;
                // The line end is tested as a pair, outside quotes only. A lone carriage return or
                // line feed falls through to the last branch and stays in the field.
                champ.clear();
            } else if (c == u'\r' && i + 1 < texte.size() && texte.at(i + 1) == u'\n') {
                ligne << champ;
                lignes << ligne;
                ligne.clear();
                champ.clear();
                ++i;
            } else {
                champ += c;
            }
        }
        // Keeps a last record that has no line end: for a;b the row holds a and the pending field
        // is b. After a final CRLF both are empty, so no blank record is added.
        if (!champ.isEmpty() || !ligne.isEmpty())
            lignes << (ligne << champ);
        return lignes;
    }

    // A failed request gives an empty list, whereas a successful export has at least its header
    // row. Callers can therefore tell a refusal from a period without payments.
    QList<QStringList> export_(const QString &periode, const QString &token)
    {
        const HttpReply r = m_server.get(
            u"/rapports/encaissements.csv"_s, token, QUrlQuery { { u"periode"_s, periode } });
        // Only a warning, because the Qt Test check macros return without a value and cannot be
        // used in a function that returns one. The caller's own checks then fail, with the cause
        // already printed.
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.status == 200 ? lireCsv(r.body) : QList<QStringList> {};
    }

    // The id serves the routes and the SQL update; the receipt number is what finds the payment
    // again in the CSV.
    struct Paye {
        QString id, numero;
    };

    // Enrols a new pupil, then pays on the enrolment returned by that request, both as the
    // secretary. This leaves two audit entries, the enrolment and then the payment. If a request
    // fails, the returned strings are empty.
    Paye payer(const QString &nom, const QString &prenom, qint64 montant, const QString &reference = {})
    {
        const HttpReply e = m_server.post(u"/eleves"_s,
            QJsonObject { { u"nom"_s, nom }, { u"prenom"_s, prenom }, { u"classe_id"_s, m_classeId },
                { u"parent_nom"_s, u"Parent"_s }, { u"parent_telephone"_s, u"+225 07 00 00 01"_s } },
            m_secretaire);
        if (e.status != 201)
            qWarning() << e.body;
        // A reference decides the mode: with one the payment is a cheque, without one it is cash
        // and no reference is sent.
        QJsonObject corps { { u"inscription_id"_s,
                                e.obj().value(u"inscription"_s).toObject().value(u"id"_s).toString() },
            { u"montant"_s, montant }, { u"mode"_s, reference.isEmpty() ? u"ESPECES"_s : u"CHEQUE"_s } };
        if (!reference.isEmpty())
            corps.insert(u"reference_externe"_s, reference);
        const HttpReply p = m_server.post(u"/paiements"_s, corps, m_secretaire);
        if (p.status != 201)
            qWarning() << p.body;
        const QJsonObject paiement = p.obj().value(u"paiement"_s).toObject();
        return { paiement.value(u"id"_s).toString(), paiement.value(u"numero_recu"_s).toString() };
    }

    // Receipt numbers are in column 1. The header is skipped, so entry i of the result belongs to
    // row i + 1 of the CSV, a shift the callers must undo.
    static QStringList numeros(const QList<QStringList> &csv)
    {
        QStringList out;
        for (qsizetype i = 1; i < csv.size(); ++i)
            out << csv.at(i).value(1);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        // This account works in both schools, so each of its tokens must say which one it is for.
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_admin.isEmpty() && !m_gerant.isEmpty() && !m_secretaire.isEmpty()
            && !m_adminBaobabs.isEmpty());

        // The name holds a semicolon, so every row of this class needs quoting. It also marks this
        // school's payments when another school's export is searched.
        const HttpReply c = m_server.post(
            u"/classes"_s, QJsonObject { { u"nom"_s, u"CE1 « B »; essai"_s } }, m_gerant);
        QCOMPARE(c.status, 201);
        m_classeId = c.obj().value(u"id"_s).toString();
        const HttpReply l = m_server.get(
            u"/annees/%1/lignes-facturation"_s.arg(c.obj().value(u"annee_id"_s).toString()), m_gerant);
        QString inscription;
        // Billing lines belong to the year and are found by their label, since their ids are not
        // known beforehand.
        for (const auto &v : l.arr()) {
            if (v.toObject().value(u"libelle"_s).toString() == u"INSCRIPTION"_s)
                inscription = v.toObject().value(u"id"_s).toString();
        }
        // Gives the new class one instalment of 10000. The payments made below go from 500 to
        // 4000, each for a new pupil, so none exceeds what is due.
        const HttpReply b = m_server.put(u"/lignes-facturation/%1/echeances"_s.arg(inscription),
            QJsonObject { { u"classe_id"_s, m_classeId },
                { u"echeances"_s,
                    QJsonArray { QJsonObject { { u"ordre"_s, 1 }, { u"libelle"_s, u"Inscription"_s },
                        { u"montant"_s, 10000 }, { u"date_limite"_s, u"2026-09-15"_s } } } } },
            m_gerant);
        QCOMPARE(b.status, 200);
    }

    void exportReadsBackColumnByColumn()
    {
        // Quotes and semicolons in both the name and the reference: a cell written without proper
        // quoting would shift the columns after it.
        const Paye formule = payer(u"=HYPERLINK(\"x\"); Diallo"_s, u"Zoé"_s, 2500, u"CHQ \"12\"; 7"_s);
        const Paye annule = payer(u"Koné"_s, u"Awa"_s, 4000);
        QCOMPARE(m_server.post(u"/paiements/%1/annuler"_s.arg(annule.id),
                             QJsonObject { { u"motif"_s, u"Erreur de saisie"_s } }, m_admin)
                     .status,
            200);

        const HttpReply r = m_server.get(
            u"/rapports/encaissements.csv"_s, m_admin, QUrlQuery { { u"periode"_s, u"jour"_s } });
        QCOMPARE(r.status, 200);
        // The mark tells spreadsheets that the file is UTF-8; without it the accents may be
        // misread. lireCsv relies on it too.
        QVERIFY(r.body.startsWith("\xEF\xBB\xBF"));
        QVERIFY(r.header("Content-Type").startsWith("text/csv"));
        QCOMPARE(r.header("Content-Disposition"), QByteArray("attachment; filename=\"encaissements-jour.csv\""));

        const QList<QStringList> csv = lireCsv(r.body);
        QCOMPARE(csv.first(),
            (QStringList { u"Date"_s, u"N° reçu"_s, u"Matricule"_s, u"Élève"_s, u"Classe"_s, u"Mode"_s,
                u"Montant"_s, u"Référence"_s, u"Caissier"_s, u"Annulé"_s, u"Motif d’annulation"_s }));
        // Any separator left unquoted would give its row more cells than the header's eleven.
        for (const QStringList &ligne : csv)
            QCOMPARE(ligne.size(), csv.first().size());
        const QString caissier = m_server.get(u"/auth/me"_s, m_secretaire).obj().value(u"nom_complet"_s).toString();
        QVERIFY(!caissier.isEmpty());

        // Adding 1 steps over the header row that numeros leaves out. A number that is not found
        // gives -1 + 1 = 0, the header itself, which the check below rejects.
        const qsizetype iFormule = numeros(csv).indexOf(formule.numero) + 1;
        const qsizetype iAnnule = numeros(csv).indexOf(annule.numero) + 1;
        QVERIFY(iFormule > 0 && iAnnule > 0);
        const QStringList f = csv.at(iFormule);
        QCOMPARE(f.at(0), u"15/12/2026"_s);
        // The first name is written first, so the cell begins with Z and the equals sign inside it
        // needs no apostrophe.
        QCOMPARE(f.at(3), u"Zoé =HYPERLINK(\"x\"); Diallo"_s);
        QCOMPARE(f.at(4), u"CE1 « B »; essai"_s);
        QCOMPARE(f.at(5), u"Chèque"_s);
        QCOMPARE(f.at(6), u"2500"_s);
        QCOMPARE(f.at(7), u"CHQ \"12\"; 7"_s);
        QCOMPARE(f.at(8), caissier);
        QCOMPARE(f.at(9), u"Non"_s);
        // A cancelled payment stays in the export with its full amount; only the last two columns
        // tell it apart.
        const QStringList a = csv.at(iAnnule);
        QCOMPARE(a.at(5), u"Espèces"_s);
        QCOMPARE(a.at(6), u"4000"_s);
        QCOMPARE(a.at(9), u"Oui"_s);
        QCOMPARE(a.at(10), u"Erreur de saisie"_s);

        // A cell that starts like a formula is written with an apostrophe in front.
        const Paye tete = payer(u"Traoré"_s, u"=1+1"_s, 1000);
        const QList<QStringList> apres = export_(u"jour"_s, m_admin);
        // Here the first name itself begins with the equals sign, so it opens the cell. If the
        // receipt were missing, row 0 would be compared and its header text would fail.
        QCOMPARE(apres.at(numeros(apres).indexOf(tete.numero) + 1).at(3), u"'=1+1 Traoré"_s);
    }

    void periodBoundsFollowTheServersDate()
    {
        // Payments moved to the days around the bounds of each period (today: Tuesday 15/12/2026).
        const QList<std::pair<QString, QString>> jours { { u"2026-12-15"_s, u"aujourd’hui"_s },
            { u"2026-12-14"_s, u"lundi"_s }, { u"2026-12-13"_s, u"dimanche d’avant"_s },
            { u"2026-12-01"_s, u"premier du mois"_s }, { u"2026-11-30"_s, u"mois d’avant"_s },
            { u"2026-12-16"_s, u"demain"_s } };
        // Receipt number by day, so the expected periods below can be written as dates.
        QHash<QString, QString> numeroDu;
        {
            // The inner block ends the direct use of the database before the exports are
            // requested.
            Database db;
            db.open(m_dbPath);
            for (const auto &[jour, libelle] : jours) {
                const Paye p = payer(u"Bornes"_s, libelle, 500);
                // The payment is made through the server, then only its date is moved in the
                // table. Ten in the morning UTC keeps it well away from midnight, where a time
                // zone could change the day.
                db.exec(u"UPDATE paiements SET date_paiement = ? WHERE id = ?"_s,
                    QVariantList { QString(jour + u"T10:00:00.000Z"_s), p.id });
                numeroDu.insert(jour, p.numero);
            }
        }
        // The week starts on Monday, so the 14th is in and Sunday the 13th is out. Tomorrow, the
        // 16th, falls in the same week and month but is expected in neither: those periods stop at
        // today. Only the year takes it in, along with 30 November.
        const QHash<QString, QStringList> attendus {
            { u"jour"_s, { u"2026-12-15"_s } },
            { u"semaine"_s, { u"2026-12-15"_s, u"2026-12-14"_s } },
            { u"mois"_s, { u"2026-12-15"_s, u"2026-12-14"_s, u"2026-12-13"_s, u"2026-12-01"_s } },
            { u"annee"_s,
                { u"2026-12-15"_s, u"2026-12-14"_s, u"2026-12-13"_s, u"2026-12-01"_s, u"2026-11-30"_s,
                    u"2026-12-16"_s } },
        };
        for (auto it = attendus.cbegin(); it != attendus.cend(); ++it) {
            const QStringList presents = numeros(export_(it.key(), m_admin));
            // Checks absence as well as presence: each of the four periods is tested against all
            // six days. Payments left by other tests do not matter, since only these six receipts
            // are looked for.
            for (const auto &[jour, libelle] : jours)
                QVERIFY2(presents.contains(numeroDu.value(jour)) == it.value().contains(jour),
                    qPrintable(it.key() + u" / "_s + libelle));
        }
        // Without a period the export is the month's.
        const HttpReply sans = m_server.get(u"/rapports/encaissements.csv"_s, m_admin);
        QCOMPARE(sans.status, 200);
        // The same receipts in the same order, not just as many of them.
        QCOMPARE(numeros(lireCsv(sans.body)), numeros(export_(u"mois"_s, m_admin)));
        QVERIFY(sans.header("Content-Disposition").contains("encaissements-mois.csv"));
    }

    void exportRefusals()
    {
        // The period ends up in the name of the downloaded file, so a value outside the known ones
        // must be refused before that header is written.
        const HttpReply inconnue = m_server.get(
            u"/rapports/encaissements.csv"_s, m_admin, QUrlQuery { { u"periode"_s, u"../../x"_s } });
        QCOMPARE(inconnue.status, 400);
        QVERIFY(inconnue.header("Content-Disposition").isEmpty());
        // The manager may read the audit log but not this export; the secretary may read the
        // export but not the log, as auditRefusals shows.
        QCOMPARE(m_server.get(u"/rapports/encaissements.csv"_s, m_gerant).status, 403);
        QCOMPARE(m_server.get(u"/rapports/encaissements.csv"_s).status, 401);
        QCOMPARE(m_server.get(u"/rapports/encaissements.csv"_s, m_secretaire).status, 200);
        // Another school's export holds none of this school's payments.
        const QList<QStringList> ailleurs = export_(u"annee"_s, m_adminBaobabs);
        // Needed before the loop: a failed request gives an empty list, over which the loop would
        // pass without checking anything.
        QVERIFY(!ailleurs.isEmpty());
        for (const QStringList &ligne : ailleurs)
            QVERIFY(ligne.value(4) != u"CE1 « B »; essai"_s);
    }

    void auditRecordsSignInPaymentAndCancellation()
    {
        // A fresh sign-in, so that its entry comes just before those of the payment made below.
        const HttpReply connexion = m_server.login(kSecretaire);
        QCOMPARE(connexion.status, 200);
        const QString jeton = connexion.obj().value(u"access"_s).toString();
        const QString secretaireId = connexion.obj().value(u"user"_s).toObject().value(u"id"_s).toString();
        const QString nom = connexion.obj().value(u"user"_s).toObject().value(u"nom_complet"_s).toString();
        // payer uses this member, so the enrolment and the payment are recorded under the session
        // just opened.
        m_secretaire = jeton;
        const Paye p = payer(u"Journal"_s, u"Inès"_s, 3000);
        // Only an administrator cancels a payment.
        QCOMPARE(m_server.post(u"/paiements/%1/annuler"_s.arg(p.id),
                             QJsonObject { { u"motif"_s, u"Doublon"_s } }, m_secretaire)
                     .status,
            403);
        // The refused attempt above leaves no entry. The log gains, in order, the sign-in, the
        // enrolment, the payment and this one cancellation, which are read back in reverse.
        QCOMPARE(m_server.post(u"/paiements/%1/annuler"_s.arg(p.id),
                             QJsonObject { { u"motif"_s, u"Doublon"_s } }, m_admin)
                     .status,
            200);

        const HttpReply r = m_server.get(u"/audit-logs"_s, m_gerant,
            QUrlQuery { { u"limit"_s, u"50"_s }, { u"offset"_s, u"0"_s } });
        QCOMPARE(r.status, 200);
        const QJsonArray items = r.obj().value(u"items"_s).toArray();
        // The total counts the whole log, not the page, so it may exceed the number of items.
        QVERIFY(r.obj().value(u"total"_s).toInteger() >= items.size());
        // Most recent first: the cancellation, the payment, the enrolment, then the sign-in.
        QList<QJsonObject> les;
        for (const auto &v : items)
            les << v.toObject();
        // Guards the fixed indexes below, since reading past the end of the list would abort the
        // run.
        QVERIFY(les.size() >= 4);
        QCOMPARE(les.at(0).value(u"action"_s).toString(), u"Paiement annulé"_s);
        QCOMPARE(les.at(1).value(u"action"_s).toString(), u"Paiement encaissé"_s);
        QCOMPARE(les.at(2).value(u"action"_s).toString(), u"Élève inscrit"_s);
        QCOMPARE(les.at(3).value(u"action"_s).toString(), u"Connexion"_s);
        QVERIFY(les.at(0).value(u"utilisateur_id"_s).toString() != secretaireId);
        // Entry 0 is the administrator's cancellation, already shown to be someone else's; the
        // other three must carry the secretary's id and name.
        for (int i = 0; i < 4; ++i) {
            if (i == 0)
                continue;
            QCOMPARE(les.at(i).value(u"utilisateur_id"_s).toString(), secretaireId);
            QCOMPARE(les.at(i).value(u"utilisateur_nom"_s).toString(), nom);
            QVERIFY(les.at(i).value(u"id"_s).isDouble());
            QVERIFY(QDateTime::fromString(les.at(i).value(u"created_at"_s).toString(), Qt::ISODateWithMs).isValid());
        }
        QCOMPARE(les.at(0).value(u"entite"_s).toString(), u"Paiement"_s);
        QCOMPARE(les.at(0).value(u"entite_id"_s).toString(), p.id);
        // The whole object is compared, so a key added to the details breaks this test as surely
        // as a missing one.
        QCOMPARE(les.at(0).value(u"details"_s).toObject(),
            (QJsonObject { { u"reçu"_s, p.numero }, { u"motif"_s, u"Doublon"_s } }));
        QCOMPARE(les.at(1).value(u"details"_s).toObject(),
            (QJsonObject { { u"reçu"_s, p.numero }, { u"montant"_s, 3000 }, { u"mode"_s, u"Espèces"_s } }));
        // Nothing secret is ever written.
        QVERIFY(!r.body.contains(kMotDePasse.toUtf8()));
        // The raw reply is searched for the token as well, because the sign-in that issued it is
        // among the entries returned.
        QVERIFY(!r.body.contains(jeton.toUtf8()));

        // Paging: the second page starts where the first stops.
        const HttpReply page = m_server.get(u"/audit-logs"_s, m_admin,
            QUrlQuery { { u"limit"_s, u"2"_s }, { u"offset"_s, u"1"_s } });
        QCOMPARE(page.status, 200);
        QCOMPARE(page.obj().value(u"items"_s).toArray().size(), 2);
        // An offset of 1 skips the cancellation, so the page opens on the payment, which was index
        // 1 of the full list. The totals can be equal only because reading the log adds nothing to
        // it.
        QCOMPARE(page.obj().value(u"items"_s).toArray().at(0).toObject().value(u"id"_s), les.at(1).value(u"id"_s));
        QCOMPARE(page.obj().value(u"total"_s), r.obj().value(u"total"_s));

        // Another school sees none of it.
        const HttpReply ailleurs = m_server.get(u"/audit-logs"_s, m_adminBaobabs);
        QCOMPARE(ailleurs.status, 200);
        for (const auto &v : ailleurs.obj().value(u"items"_s).toArray())
            QVERIFY(v.toObject().value(u"entite_id"_s).toString() != p.id);
    }

    void auditRefusals_data()
    {
        // The limit and offset are texts, so that values which are not numbers, such as dix, can
        // be sent as they are.
        QTest::addColumn<QString>("qui");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<int>("statut");
        QTest::newRow("secrétaire") << u"secretaire"_s << u"50"_s << u"0"_s << 403;
        QTest::newRow("sans jeton") << QString() << u"50"_s << u"0"_s << 401;
        QTest::newRow("limite nulle") << u"gerant"_s << u"0"_s << u"0"_s << 400;
        // A limit that is too large is refused rather than cut down to the largest one allowed.
        QTest::newRow("limite trop grande") << u"gerant"_s << u"1000"_s << u"0"_s << 400;
        QTest::newRow("décalage négatif") << u"gerant"_s << u"50"_s << u"-1"_s << 400;
        QTest::newRow("limite illisible") << u"gerant"_s << u"dix"_s << u"0"_s << 400;
    }

    void auditRefusals()
    {
        QFETCH(QString, qui);
        QFETCH(QString, limit);
        QFETCH(QString, offset);
        QFETCH(int, statut);
        // Any other name gives an empty token, which is how the row without a token reaches its
        // 401.
        const QString jeton = qui == u"secretaire"_s ? m_secretaire : qui == u"gerant"_s ? m_gerant : QString();
        QCOMPARE(m_server.get(u"/audit-logs"_s, jeton, QUrlQuery { { u"limit"_s, limit }, { u"offset"_s, offset } })
                     .status,
            statut);
    }
};

// Supplies main for this class; the include after it brings in the meta-object code for a class
// declared in a .cpp file.
QTEST_MAIN(RapportsTest)
#include "rapports_test.moc"
