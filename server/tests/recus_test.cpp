/*
 * Starts a demo server on a temporary SQLite database at a fixed day and follows payment receipts
 * through its HTTP routes: payment, verification code, lookup, cancellation, PDF and key
 * replacement. One payment made in initTestCase is shared by most server tests, so slots that need
 * a cancelled or pre-identified payment make their own. Qt Test runs the slots in declaration
 * order, and codesFollowTheKey must stay after the other server tests because it ends with the
 * server stopped and the key file unusable. The last two tests need no server: they call the code
 * functions directly.
 */
#include "server_harness.h"

#include "common/code_recu.h"
#include "recus/code_verification.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;
namespace cv = velaro::server::code_verification;

// Receipts that can be verified: the code of a final receipt (its key on disk, its stability, its
// refusals), a provisional receipt's marker, and the code printed on the receipt.
class RecusTest : public QObject {
    Q_OBJECT

private:
    // Declaration order matters: the paths below are built from this directory, and members are
    // destroyed in reverse, so the server goes before the folder that holds its database.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"recus.sqlite"_s);
    std::unique_ptr<TestServer> m_server;
    QString m_admin, m_secretaire, m_adminBaobabs, m_enseignant;
    QString m_inscription;
    QJsonObject m_paiement; // a final payment of the first school

    // The server keeps its key in the same folder as the database; codesFollowTheKey overwrites
    // this file between two starts.
    QString cheminCle() const { return m_dir.filePath(u"cle-verification-recus"_s); }

    // Builds a new TestServer on the same database each time, so payments survive a restart. The
    // admin and secretary tokens are fetched again, while m_enseignant is not, so a test that runs
    // after a restart should use the others. Returns false if the start or one of the three logins
    // fails.
    bool demarrer()
    {
        m_server = std::make_unique<TestServer>(
            QStringList { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath });
        if (!m_server->start())
            return false;
        m_admin = m_server->jeton(kAdmin, kEtab1);
        m_secretaire = m_server->jeton(kSecretaire);
        m_adminBaobabs = m_server->jeton(kAdmin, kEtab2);
        return !m_admin.isEmpty() && !m_secretaire.isEmpty() && !m_adminBaobabs.isEmpty();
    }

    // Returns the reply unchecked, because the callers expect refusals as often as successes. An
    // empty token stands for someone signed out.
    HttpReply verifier(const QString &code, const QString &jeton)
    {
        return m_server->get(u"/recus/verifier"_s, jeton, QUrlQuery { { u"code"_s, code } });
    }

    // Pays 2500 in cash as the secretary. With an id, the client chooses the payment's identifier,
    // which provisionalMarker needs because the marker is derived from it before the payment is
    // sent. A refused payment is logged, and the caller notices it by the missing fields.
    QJsonObject payer(const QString &id = {})
    {
        QJsonObject corps { { u"inscription_id"_s, m_inscription }, { u"montant"_s, 2500 },
            { u"mode"_s, u"ESPECES"_s } };
        if (!id.isEmpty())
            corps.insert(u"id"_s, id);
        const HttpReply r = m_server->post(u"/paiements"_s, corps, m_secretaire);
        if (r.status != 201)
            qWarning() << r.status << r.body;
        return r.obj()[u"paiement"_s].toObject();
    }

    // A new account starts with a temporary password, so getting a usable token takes four
    // requests: create, log in, change the password, log in again. The first token serves only for
    // the change. A failure at one of the steps shows up as an empty token, which initTestCase
    // checks.
    QString enseignant()
    {
        const HttpReply c = m_server->post(u"/utilisateurs"_s,
            QJsonObject { { u"nom_complet"_s, u"Paul Essai"_s }, { u"role"_s, u"ENSEIGNANT"_s } }, m_admin);
        const QString provisoire = c.obj()[u"mot_de_passe_temporaire"_s].toString();
        const QString access
            = m_server->login(c.obj()[u"matricule"_s].toString(), provisoire).obj()[u"access"_s].toString();
        m_server->post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject {
                { u"ancien_mot_de_passe"_s, provisoire }, { u"nouveau_mot_de_passe"_s, kMotDePasse } },
            access);
        return m_server->login(c.obj()[u"matricule"_s].toString()).obj()[u"access"_s].toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(demarrer());
        const HttpReply e = m_server->get(u"/eleves"_s, m_admin, QUrlQuery { { u"limit"_s, u"200"_s } });
        // There is no break, so the last student who matches is kept. The floor of 50000 leaves
        // room for the three payments of 2500 made on this enrolment, 7500 in all.
        for (const auto &v : e.obj()[u"items"_s].toArray()) {
            if (v.toObject()[u"reste_a_payer"_s].toInteger() >= 50000)
                m_inscription = v.toObject()[u"inscription_id"_s].toString();
        }
        QVERIFY(!m_inscription.isEmpty());
        // The later slots and their data functions read this payment, so it must exist before they
        // run.
        m_paiement = payer();
        QVERIFY(!m_paiement.isEmpty());
        m_enseignant = enseignant();
        QVERIFY(!m_enseignant.isEmpty());
    }

    // The key is a file of the data folder that only its owner reads; the code is in the payment's
    // JSON wherever a payment is answered, in the unambiguous alphabet, grouped for reading aloud.
    void keyAndCodeOfAPayment()
    {
        QFile cle(cheminCle());
        QVERIFY(cle.exists());
        // Qt also reports the rights of the current user, which vary with who runs the test. They
        // are masked out so that only owner, group and others are compared, and a right given to
        // group or others fails.
        QCOMPARE(cle.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(cle.open(QIODevice::ReadOnly));
        const QByteArray octets = cle.readAll();
        QCOMPARE(octets.size(), 32);
        // The key must not leak into the server's error output, in hexadecimal or in base64.
        QVERIFY(!m_server->erreurs().contains(octets.toHex())
            && !m_server->erreurs().contains(octets.toBase64()));

        const QString code = m_paiement[u"code_verification"_s].toString();
        // Ten symbols in groups of 4, 4 and 2. The classes leave out 0, 1, I, L and O, which are
        // easily mistaken for one another.
        static const QRegularExpression forme(
            u"^[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{2}$"_s);
        QVERIFY2(forme.match(code).hasMatch(), qPrintable(code));
        const QJsonArray historique
            = m_server->get(u"/inscriptions/%1/paiements"_s.arg(m_inscription), m_secretaire).arr();
        // Without this flag the loop would pass even if the history did not list the payment at
        // all.
        bool trouve = false;
        for (const auto &v : historique) {
            if (v.toObject()[u"id"_s] == m_paiement[u"id"_s]) {
                QCOMPARE(v.toObject()[u"code_verification"_s].toString(), code);
                trouve = true;
            }
        }
        QVERIFY(trouve);
    }

    void verificationAnswers_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<int>("statut");
        // Qt Test calls a data function just before its test, after initTestCase, so the shared
        // payment is already there.
        const QString code = m_paiement[u"code_verification"_s].toString();
        QString sansTirets = code;
        sansTirets.remove(u'-');
        QTest::newRow("as printed") << code << 200;
        // For a code such as K7QF-3MZX-9T this types "  k7qf 3mzx9t ": outer spaces, one space in
        // the middle, no dashes.
        QTest::newRow("lower case, spaces")
            << QString(u"  "_s + sansTirets.left(4).toLower() + u" "_s + sansTirets.mid(4).toLower() + u" "_s)
            << 200;
        QTest::newRow("without dashes") << sansTirets << 200;
        // The QR code's text holds the receipt number and other fields around the code, so the
        // server has to pick the code out of it.
        QTest::newRow("the QR code's text")
            << code_recu::contenuQr(kEtab1, m_paiement[u"numero_recu"_s].toString(), code) << 200;
        QString altere = sansTirets;
        // The replacement belongs to the code's alphabet and differs from the symbol it replaces:
        // K7QF3MZX9T becomes K7QK3MZX9T. The altered code is therefore still well formed, and the
        // refusal cannot come from its shape.
        altere[3] = altere[3] == u'K' ? u'M' : u'K';
        QTest::newRow("one symbol changed") << altere << 404;
        QString echange = sansTirets;
        // Swaps the first two neighbours that differ, so K7QF3MZX9T becomes 7KQF3MZX9T. Swapping
        // two equal symbols would leave the code valid and the expected 404 wrong.
        for (qsizetype i = 0; i + 1 < echange.size(); ++i) {
            if (echange[i] != echange[i + 1]) {
                std::swap(echange[i], echange[i + 1]);
                break;
            }
        }
        QTest::newRow("two symbols swapped") << echange << 404;
        QTest::newRow("one symbol missing") << sansTirets.left(9) << 404;
        // The shape is right and each symbol is allowed, so this row is refused only because no
        // payment has the code.
        QTest::newRow("unknown") << u"2222-2222-22"_s << 404;
    }

    // Any staff of the school verifies a code, typed as it comes; a changed or unknown one is refused.
    void verificationAnswers()
    {
        QFETCH(QString, saisie);
        QFETCH(int, statut);
        const HttpReply r = verifier(saisie, m_enseignant);
        QCOMPARE(r.status, statut);
        // A refusal has to carry a message for the user; the payment fields below are checked only
        // for a code that was found.
        if (statut != 200) {
            QVERIFY(!r.obj()[u"message"_s].toString().isEmpty());
            return;
        }
        const QJsonObject o = r.obj();
        QCOMPARE(o[u"type"_s].toString(), u"DEFINITIF"_s);
        QCOMPARE(o[u"paiement_id"_s], m_paiement[u"id"_s]);
        QCOMPARE(o[u"numero_recu"_s], m_paiement[u"numero_recu"_s]);
        QCOMPARE(o[u"montant"_s].toInteger(), 2500);
        QCOMPARE(o[u"mode"_s].toString(), u"ESPECES"_s);
        QCOMPARE(o[u"statut"_s].toString(), u"VALIDE"_s);
        QCOMPARE(o[u"date_paiement"_s], m_paiement[u"date_paiement"_s]);
        QVERIFY(!o[u"eleve"_s].toString().isEmpty() && !o[u"classe"_s].toString().isEmpty());
    }

    // Another school's staff cannot learn anything from a code; nor can someone signed out.
    void anotherSchoolsCodeIsUnknown()
    {
        const QString code = m_paiement[u"code_verification"_s].toString();
        // The code that answers 200 inside its own school answers 404 here, the same status as a
        // code that does not exist.
        QCOMPARE(verifier(code, m_adminBaobabs).status, 404);
        QCOMPARE(verifier(code, QString()).status, 401);
        // An empty code is a bad request, not an unknown receipt.
        QCOMPARE(verifier(QString(), m_admin).status, 400);
    }

    // A provisional receipt's marker says whether its payment reached the server, and its number.
    void provisionalMarker()
    {
        // The id is drawn before the payment exists, so the same marker can be checked before and
        // after the payment reaches the server.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString marque = code_recu::marqueProvisoire(id);
        QCOMPARE(marque.size(), 12);
        // The marker is "P-" and the first ten hexadecimal digits of the id. Position 8 of a UUID
        // is a dash, hence the jump to 9: an id starting with 3f2a1b0c-9d gives P-3F2A1B0C9D, 12
        // characters.
        QCOMPARE(marque, QString(u"P-"_s + id.left(8).toUpper() + id.mid(9, 2).toUpper()));
        const HttpReply avant = verifier(marque, m_secretaire);
        QCOMPARE(avant.status, 404);
        // The message differs from that of an unknown code: the holder learns that the payment may
        // still arrive.
        QCOMPARE(avant.obj()[u"message"_s].toString(), u"Ce paiement n’est pas encore parvenu au serveur."_s);

        const QJsonObject p = payer(id);
        QCOMPARE(p[u"id"_s].toString(), id);
        // The marker is accepted in lower case too. The answer keeps the type PROVISOIRE but gives
        // the final number and code, which link the provisional receipt to the final one.
        const HttpReply apres = verifier(marque.toLower(), m_secretaire);
        QCOMPARE(apres.status, 200);
        QCOMPARE(apres.obj()[u"type"_s].toString(), u"PROVISOIRE"_s);
        QCOMPARE(apres.obj()[u"numero_recu"_s], p[u"numero_recu"_s]);
        QCOMPARE(apres.obj()[u"code_verification"_s], p[u"code_verification"_s]);
        QCOMPARE(verifier(marque, m_adminBaobabs).status, 404);
    }

    // A cancelled payment's code says so, with the date and the reason.
    void cancelledReceipt()
    {
        // Cancels a payment of its own, so that the shared one stays valid for the tests that
        // follow.
        const QJsonObject p = payer();
        QCOMPARE(m_server
                     ->post(u"/paiements/%1/annuler"_s.arg(p[u"id"_s].toString()),
                         QJsonObject { { u"motif"_s, u"Chèque sans provision"_s } }, m_admin)
                     .status,
            200);
        const HttpReply r = verifier(p[u"code_verification"_s].toString(), m_secretaire);
        // Cancelling does not make the code unknown: it still answers 200, and the status field
        // tells the reader that the receipt no longer counts.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj()[u"statut"_s].toString(), u"ANNULE"_s);
        QCOMPARE(r.obj()[u"motif_annulation"_s].toString(), u"Chèque sans provision"_s);
        QVERIFY(!r.obj()[u"annule_at"_s].toString().isEmpty());
    }

    // The receipt shows the code (pdftotext gives the narrow space before the colon as a plain one).
    void receiptShowsTheCode()
    {
        const HttpReply r
            = m_server->get(u"/paiements/%1/recu"_s.arg(m_paiement[u"id"_s].toString()), m_secretaire);
        QCOMPARE(r.status, 200);
        QProcess pdftotext;
        // The two dashes make pdftotext read the PDF from its standard input and write the text to
        // its standard output, so no temporary file is needed.
        pdftotext.start(u"pdftotext"_s, { u"-"_s, u"-"_s });
        if (!pdftotext.waitForStarted(10000))
            QSKIP("pdftotext is not installed");
        pdftotext.write(r.body);
        // Closing the channel marks the end of the PDF; without it the tool would keep waiting for
        // input and waitForFinished would time out.
        pdftotext.closeWriteChannel();
        QVERIFY(pdftotext.waitForFinished(30000));
        // simplified() turns each run of spaces and line breaks into one space, so the label and
        // the code match however the page is laid out.
        const QString texte = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        QVERIFY2(texte.contains(u"Code de vérification : "_s + m_paiement[u"code_verification"_s].toString()),
            qPrintable(texte));
        // The school has no logo: the one picture is the QR code (after the listing's two heading lines).
        QProcess pdfimages;
        pdfimages.start(u"pdfimages"_s, { u"-list"_s, u"-"_s });
        QVERIFY(pdfimages.waitForStarted(10000));
        pdfimages.write(r.body);
        pdfimages.closeWriteChannel();
        QVERIFY(pdfimages.waitForFinished(30000));
        // trimmed() drops the final line break, which split would otherwise count as a fourth,
        // empty line.
        QCOMPARE(QString::fromUtf8(pdfimages.readAllStandardOutput()).trimmed().split(u'\n').size(), 3);
    }

    // The same key after a restart keeps every code; a new key gives every payment a new code and
    // the old ones stop verifying.
    void codesFollowTheKey()
    {
        const QString code = m_paiement[u"code_verification"_s].toString();
        // The server is stopped before demarrer builds the next one, so two servers never share
        // the database file.
        m_server->stop();
        QVERIFY(demarrer());
        QCOMPARE(verifier(code, m_admin).status, 200);

        // The cursor is taken while the old key is still in use. The pull made later from this
        // point must then bring the payment back, although nothing but its code has changed.
        const QString curseur
            = m_server->get(u"/sync/pull"_s, m_secretaire, QUrlQuery { { u"device_id"_s, u"recus"_s } })
                  .obj()[u"cursor"_s]
                  .toString();
        QVERIFY(!curseur.isEmpty());
        m_server->stop();
        QFile cle(cheminCle());
        QVERIFY(cle.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The new key has the expected 32 bytes, so the server accepts it. The file is closed
        // before the restart so that the bytes are on disk when the server reads them.
        cle.write(QByteArray(32, '\x5a'));
        cle.close();
        QVERIFY(demarrer());
        QCOMPARE(verifier(code, m_admin).status, 404);
        const QJsonArray historique
            = m_server->get(u"/inscriptions/%1/paiements"_s.arg(m_inscription), m_secretaire).arr();
        QString nouveau;
        for (const auto &v : historique) {
            // The payment is found by its id, the one thing that stays the same when its code
            // changes.
            if (v.toObject()[u"id"_s] == m_paiement[u"id"_s])
                nouveau = v.toObject()[u"code_verification"_s].toString();
        }
        QVERIFY(!nouveau.isEmpty() && nouveau != code);
        QCOMPARE(verifier(nouveau, m_admin).status, 200);
        // The devices' next pull brings the new code to their copies.
        const QJsonArray tires
            = m_server
                  ->get(u"/sync/pull"_s, m_secretaire,
                      QUrlQuery { { u"device_id"_s, u"recus"_s }, { u"since"_s, curseur } })
                  .obj()[u"paiements"_s]
                  .toArray();
        bool tire = false;
        for (const auto &v : tires)
            tire = tire
                || (v.toObject()[u"id"_s] == m_paiement[u"id"_s]
                    && v.toObject()[u"code_verification"_s] == nouveau);
        QVERIFY(tire);

        // A damaged key stops the server rather than silently replacing every receipt's code.
        m_server->stop();
        QVERIFY(cle.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Five bytes instead of 32: the next start has to fail.
        cle.write("court");
        cle.close();
        TestServer refuse { { u"--demo"_s, u"--db"_s, m_dbPath } };
        QVERIFY(!refuse.start(20000));
    }

    // The code is the digest of the payment's id, receipt number, amount and establishment under the
    // key: the same inputs give the same code, any change gives another.
    void codeChangesWithEachField_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<qint64>("montant");
        QTest::addColumn<QString>("etablissement");
        QTest::addColumn<QByteArray>("cle");
        const QString id = u"5d1f0c2a-7b3e-4c9d-8e2f-1a6b7c8d9e0f"_s;
        const QString etab = u"9a8b7c6d-5e4f-4a3b-9c2d-1e0f2a3b4c5d"_s;
        const QByteArray cle(32, '\x11');
        QTest::newRow("the same payment") << id << u"REC-000042"_s << qint64(15000) << etab << cle;
        // Each row from here on changes a single input of the first row, here one digit of the id,
        // so a field left out of the digest would make its row fail.
        QTest::newRow("another id") << u"5d1f0c2a-7b3e-4c9d-8e2f-1a6b7c8d9e1f"_s << u"REC-000042"_s
                                    << qint64(15000) << etab << cle;
        QTest::newRow("another number") << id << u"REC-000043"_s << qint64(15000) << etab << cle;
        QTest::newRow("another amount") << id << u"REC-000042"_s << qint64(16000) << etab << cle;
        QTest::newRow("another school")
            << id << u"REC-000042"_s << qint64(15000) << u"9a8b7c6d-5e4f-4a3b-9c2d-1e0f2a3b4c5e"_s << cle;
        QTest::newRow("another key") << id << u"REC-000042"_s << qint64(15000) << etab
                                     << QByteArray(32, '\x12');
    }

    void codeChangesWithEachField()
    {
        QFETCH(QString, id);
        QFETCH(QString, numero);
        QFETCH(qint64, montant);
        QFETCH(QString, etablissement);
        QFETCH(QByteArray, cle);
        // The key is state shared by the calls to calculer, so the reference has to be computed
        // before the row's own key replaces it.
        cv::definirCle(QByteArray(32, '\x11'));
        const QString reference = cv::calculer(u"5d1f0c2a-7b3e-4c9d-8e2f-1a6b7c8d9e0f"_s, u"REC-000042"_s,
            15000, u"9a8b7c6d-5e4f-4a3b-9c2d-1e0f2a3b4c5d"_s);
        cv::definirCle(cle);
        const QString code = cv::calculer(id, numero, montant, etablissement);
        // A second call with the same inputs checks that the code depends on nothing else, such as
        // the time or a random value.
        QCOMPARE(cv::calculer(id, numero, montant, etablissement), code);
        // Works in both directions: the codes must be equal for the row named "the same payment"
        // and different for the others. Renaming that row breaks the test.
        QCOMPARE(code == reference, QByteArray(QTest::currentDataTag()) == "the same payment");
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("normalise");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("provisoire");
        QTest::newRow("printed") << u"K7QF-3MZX-9T"_s << u"K7QF3MZX9T"_s << true << false;
        QTest::newRow("typed loosely") << u" k7qf 3mzx-9t "_s << u"K7QF3MZX9T"_s << true << false;
        // U+2011 looks like the printed dash but is another character, which can come along when a
        // code is copied from a document.
        QTest::newRow("a non-breaking hyphen")
            << u"K7QF\u20113MZX\u20119T"_s << u"K7QF3MZX9T"_s << true << false;
        // Only the fourth field between the bars is kept; the receipt number and the school's name
        // must not end up in the code.
        QTest::newRow("scanned QR") << u"VELARO|RECU|REC-000042|K7QF-3MZX-9T|École Les Baobabs"_s
                                    << u"K7QF3MZX9T"_s << true << false;
        // Normalising keeps the zero instead of guessing another symbol; it is estCode that then
        // refuses the result.
        QTest::newRow("a zero is no symbol") << u"K7QF-3MZX-90"_s << u"K7QF3MZX90"_s << false << false;
        QTest::newRow("provisional") << u"p-3f2a1b0c9d"_s << u"P3F2A1B0C9D"_s << false << true;
        // With its P this has ten symbols, the length of a final code, but 0 and 1 are outside
        // that alphabet, so it is neither kind.
        QTest::newRow("provisional too short") << u"P-3F2A1B0C9"_s << u"P3F2A1B0C9"_s << false << false;
        QTest::newRow("provisional not hexadecimal")
            << u"P-3F2A1B0C9Z"_s << u"P3F2A1B0C9Z"_s << false << false;
    }

    void normalisation()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, normalise);
        QFETCH(bool, code);
        QFETCH(bool, provisoire);
        QCOMPARE(code_recu::normaliser(saisie), normalise);
        // Both predicates are given the normalised form, not the raw input.
        QCOMPARE(code_recu::estCode(normalise), code);
        QCOMPARE(code_recu::estMarqueProvisoire(normalise), provisoire);
        // The rows marked as codes all hold the same one, so a single literal is enough to check
        // that grouping restores the printed form.
        if (code)
            QCOMPARE(code_recu::grouper(normalise), u"K7QF-3MZX-9T"_s);
    }
};

QTEST_MAIN(RecusTest)
#include "recus_test.moc"
