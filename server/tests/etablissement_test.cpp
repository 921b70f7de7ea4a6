/*
 * Drives the running server's /etablissement and /media routes, and checks its replies together
 * with the files left beside its database. Qt Test runs the slots in the order they are declared,
 * and they share one server and one set of tokens, so the order matters. The refusals come first
 * and must change nothing. The accepted change then gives the school the name and telephone that
 * the logo and receipt tests look for. The logo rows build on one another too, each accepted
 * upload replacing the logo before it.
 */
#include "server_harness.h"

#include "common/database.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The establishment's own settings: who reads and changes them, what is refused, the logo decided
// from its bytes and served without a token, and the receipt and the session showing the new values.
class EtablissementTest : public QObject {
    Q_OBJECT

private:
    // Members are built in this order and destroyed in reverse: the path needs the directory, the
    // server needs the path, and the directory outlives the server object.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"serveur.sqlite"_s);
    // The path is chosen here so that tests can open the same database and find the logo files
    // stored next to it.
    TestServer m_server { { u"--demo"_s }, m_dbPath };
    // Tokens are taken once, before any change, which lets a later test check that a session
    // already open sees the new values.
    QString m_gerant, m_secretaire, m_adminBaobabs;

    // Encodes a plain 64 x 32 picture in memory. The format picks the real encoding, so a row can
    // pair JPEG bytes with a .png name.
    static QByteArray image(const char *format)
    {
        QImage img(64, 32, QImage::Format_RGB32);
        img.fill(QColor(0xE1, 0x1A, 0x13));
        QByteArray octets;
        // The buffer writes straight into octets, which must therefore be declared first and live
        // longer.
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        img.save(&tampon, format);
        return octets;
    }

    // Reads the logo as the manager sees it. A null logo gives an empty string, which callers can
    // compare or test for a prefix without a special case.
    QString logoUrl()
    {
        return m_server.get(u"/etablissement"_s, m_gerant).obj().value(u"logo_url"_s).toString();
    }

    // Pipes the PDF through pdftotext, the two dashes meaning standard input and standard output.
    // An empty result tells the caller that the tool could not be started.
    QString texteDuPdf(const QByteArray &pdf)
    {
        QProcess p;
        p.start(u"pdftotext"_s, { u"-"_s, u"-"_s });
        if (!p.waitForStarted(10000))
            return {};
        p.write(pdf);
        // End of input tells the tool that the document is complete; without it, it would go on
        // waiting for bytes until the timeout.
        p.closeWriteChannel();
        p.waitForFinished(30000);
        // Line breaks and runs of spaces become single spaces, so a name wrapped over two lines in
        // the PDF is still found by a plain search.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

private slots:
    // Qt Test calls this before the other slots and runs none of them if a check here fails, so
    // they can rely on the tokens being present.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_adminBaobabs.isEmpty());
    }

    // The request names no school: the token decides which one is returned, as the two
    // administrations reading the same path show. No token gives 401, and the kSuper account gets
    // 403.
    void lectureParChaqueMembre()
    {
        const HttpReply r = m_server.get(u"/etablissement"_s, m_secretaire);
        QCOMPARE(r.status, 200);
        const QJsonObject e = r.obj();
        // Tests that the key is present rather than its value, because a field that is not set
        // must still appear, as null.
        for (const QString &cle : { u"id"_s, u"nom"_s, u"type"_s, u"devise"_s, u"telephone"_s, u"email"_s,
                 u"adresse"_s, u"logo_url"_s, u"actif"_s })
            QVERIFY2(e.contains(cle), qPrintable(cle));
        QCOMPARE(e.value(u"nom"_s).toString(), kEtab1);
        QCOMPARE(e.value(u"type"_s).toString(), u"PRIMAIRE"_s);
        QCOMPARE(e.value(u"devise"_s).toString(), u"XOF"_s);
        QCOMPARE(m_server.get(u"/etablissement"_s, m_adminBaobabs).obj().value(u"nom"_s).toString(), kEtab2);
        QCOMPARE(m_server.get(u"/etablissement"_s).status, 401);
        QCOMPARE(m_server.get(u"/etablissement"_s, m_server.jeton(kSuper)).status, 403);
    }

    // An empty "champ" means that no field is expected in the error, as for the refusal by role.
    void modificationRefusee_data()
    {
        QTest::addColumn<QString>("qui");
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("champ");
        QTest::newRow("secrétaire") << "secretaire" << QJsonObject { { u"nom"_s, u"Autre"_s } } << 403 << "";
        // Three spaces count as an empty name, so a check on length alone would not be enough.
        QTest::newRow("nom vide") << "gerant" << QJsonObject { { u"nom"_s, u"   "_s } } << 422 << "nom";
        // An explicit null is refused although leaving the key out is allowed: a later test sends
        // "type" alone and gets 200.
        QTest::newRow("nom absent mais null")
            << "gerant" << QJsonObject { { u"nom"_s, QJsonValue() } } << 422 << "nom";
        QTest::newRow("type inconnu")
            << "gerant" << QJsonObject { { u"type"_s, u"ECOLE"_s } } << 422 << "type";
        QTest::newRow("type en minuscules")
            << "gerant" << QJsonObject { { u"type"_s, u"lycee"_s } } << 422 << "type";
        QTest::newRow("e-mail invalide")
            << "gerant" << QJsonObject { { u"email"_s, u"contact.ecole"_s } } << 422 << "email";
        QTest::newRow("logo en javascript")
            << "gerant" << QJsonObject { { u"logo_url"_s, u"javascript:alert(1)"_s } } << 422 << "logo_url";
        // The name has the exact shape of an uploaded logo, yet the field refuses it: a school
        // cannot point at a stored file that is not its own.
        QTest::newRow("fichier d’un autre établissement")
            << "gerant"
            << QJsonObject { { u"logo_url"_s, u"logos/0b6f6a52-3f0e-4c53-9d0e-2f4f7cbb8a11.png"_s } } << 422
            << "logo_url";
        QTest::newRow("chemin hors du dossier")
            << "gerant" << QJsonObject { { u"logo_url"_s, u"../serveur.sqlite"_s } } << 422 << "logo_url";
    }

    void modificationRefusee()
    {
        QFETCH(QString, qui);
        QFETCH(QJsonObject, corps);
        QFETCH(int, statut);
        QFETCH(QString, champ);
        // The whole object is kept and compared at the end, so a refused request that had still
        // written one of its fields would show. It is read as the manager in every row, whoever
        // sends the change.
        const QJsonObject avant = m_server.get(u"/etablissement"_s, m_gerant).obj();
        // Any value of "qui" other than "gerant" sends the change with the secretary's token.
        const HttpReply r
            = m_server.patch(u"/etablissement"_s, corps, qui == u"gerant"_s ? m_gerant : m_secretaire);
        QCOMPARE(r.status, statut);
        QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
        // Field errors sit under details.champs, keyed by the name of the field in the request.
        if (!champ.isEmpty())
            QVERIFY2(r.obj()[u"details"_s][u"champs"_s].toObject().contains(champ), r.body.constData());
        QCOMPARE(m_server.get(u"/etablissement"_s, m_gerant).obj(), avant);
    }

    // A change shows at once in the session of every member and on the next receipts.
    void modificationEtContexteDeSession()
    {
        // One request covers several rules: the name is trimmed, null and an empty string both
        // clear a field, and an outside https address is accepted as a logo.
        const HttpReply r = m_server.patch(u"/etablissement"_s,
            QJsonObject { { u"nom"_s, u"  Groupe Scolaire Les Flamboyants d’Or "_s },
                { u"type"_s, u"COLLEGE"_s }, { u"telephone"_s, u"+225 01 02 03 04 05"_s },
                { u"email"_s, QJsonValue() }, { u"adresse"_s, u""_s },
                { u"logo_url"_s, u"https://ecole.example/logo.png"_s } },
            m_gerant);
        QCOMPARE(r.status, 200);
        const QJsonObject e = r.obj();
        QCOMPARE(e.value(u"nom"_s).toString(), u"Groupe Scolaire Les Flamboyants d’Or"_s);
        QCOMPARE(e.value(u"type"_s).toString(), u"COLLEGE"_s);
        QCOMPARE(e.value(u"telephone"_s).toString(), u"+225 01 02 03 04 05"_s);
        QVERIFY(e.value(u"email"_s).isNull());
        QVERIFY(e.value(u"adresse"_s).isNull());
        QCOMPARE(e.value(u"logo_url"_s).toString(), u"https://ecole.example/logo.png"_s);

        // The secretary's session, opened before, reads the new values.
        const QJsonObject contexte
            = m_server.get(u"/auth/me"_s, m_secretaire).obj().value(u"etablissement"_s).toObject();
        QCOMPARE(contexte.value(u"nom"_s).toString(), u"Groupe Scolaire Les Flamboyants d’Or"_s);
        QCOMPARE(contexte.value(u"telephone"_s).toString(), u"+225 01 02 03 04 05"_s);
        QVERIFY(contexte.value(u"email"_s).isNull());
        QCOMPARE(contexte.value(u"logo_url"_s).toString(), u"https://ecole.example/logo.png"_s);
        // With a limit of 1, the entry returned must be the change just made, so this also relies
        // on the newest entry coming first.
        const QJsonObject audit
            = m_server.get(u"/audit-logs"_s, m_gerant, QUrlQuery { { u"limit"_s, u"1"_s } })
                  .obj()[u"items"_s][0]
                  .toObject();
        QCOMPARE(audit.value(u"action"_s).toString(), u"Établissement modifié"_s);
        QCOMPARE(audit.value(u"entite"_s).toString(), u"Établissement"_s);
        QCOMPARE(audit[u"details"_s][u"téléphone"_s].toString(), u"+225 01 02 03 04 05"_s);
        // Nothing changed: no entry.
        const int entrees = m_server.get(u"/audit-logs"_s, m_gerant).obj()[u"total"_s].toInt();
        // The type is already COLLEGE. The request still succeeds with 200, but the total of
        // entries must stay as it was.
        QCOMPARE(
            m_server.patch(u"/etablissement"_s, QJsonObject { { u"type"_s, u"COLLEGE"_s } }, m_gerant).status,
            200);
        QCOMPARE(m_server.get(u"/audit-logs"_s, m_gerant).obj()[u"total"_s].toInt(), entrees);

        // A new sign-in builds its own copy of the school in the reply, so it is checked apart
        // from /auth/me.
        const HttpReply connexion = m_server.login(kSecretaire);
        QCOMPARE(connexion.obj()[u"user"_s][u"etablissement"_s][u"nom"_s].toString(),
            u"Groupe Scolaire Les Flamboyants d’Or"_s);
    }

    // "typeDeclare" is what the client claims and "typeServi" what the server must answer later.
    // Refused rows leave the latter empty, since the test returns before using it.
    void logo_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QByteArray>("nomFichier");
        QTest::addColumn<QByteArray>("typeDeclare");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QByteArray>("typeServi");
        // The length 16 is given because the header holds zero bytes: without it the literal would
        // be cut after "RIFF" and one byte. The filler that follows is no real picture, so
        // acceptance rests on the signature alone.
        const QByteArray webp = QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + QByteArray(24, '\x01');
        QTest::newRow("PNG") << image("PNG") << QByteArray("logo.png") << QByteArray("image/png") << 200
                             << QByteArray("image/png");
        // The name and the declared type both say PNG, but the bytes are JPEG and win: the file is
        // served as image/jpeg.
        QTest::newRow("JPEG nommé .png") << image("JPEG") << QByteArray("logo.png") << QByteArray("image/png")
                                         << 200 << QByteArray("image/jpeg");
        QTest::newRow("WebP sans type")
            << webp << QByteArray("logo") << QByteArray("application/octet-stream") << 200
            << QByteArray("image/webp");
        // The client's file name must play no part in where the file is stored; the test checks
        // the returned path against a strict pattern.
        QTest::newRow("nom de fichier piégé") << image("PNG") << QByteArray("../../serveur.sqlite")
                                              << QByteArray("text/plain") << 200 << QByteArray("image/png");
        QTest::newRow("texte nommé .png") << QByteArray("<svg onload=alert(1)>") << QByteArray("logo.png")
                                          << QByteArray("image/png") << 422 << QByteArray();
        QTest::newRow("GIF déclaré PNG")
            << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13) << QByteArray("logo.png")
            << QByteArray("image/png") << 422 << QByteArray();
        // RIFF is a container shared with other formats such as WAV, so the first four bytes are
        // not enough to recognise a WebP.
        QTest::newRow("RIFF sans WEBP")
            << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << QByteArray("logo.webp")
            << QByteArray("image/webp") << 422 << QByteArray();
        QTest::newRow("vide") << QByteArray() << QByteArray("logo.png") << QByteArray("image/png") << 422
                              << QByteArray();
        // The padding brings the total to 2,097,153 bytes whatever the size of the PNG, one more
        // than 2 x 1024 x 1024. The start is still a valid PNG, so the size is the only ground for
        // refusal.
        QTest::newRow("2 Mo et un octet")
            << image("PNG") + QByteArray(2 * 1024 * 1024 + 1 - image("PNG").size(), '\0')
            << QByteArray("logo.png") << QByteArray("image/png") << 413 << QByteArray();
    }

    void logo()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QByteArray, nomFichier);
        QFETCH(QByteArray, typeDeclare);
        QFETCH(int, statut);
        QFETCH(QByteArray, typeServi);
        // The logo before this row: for the first row the https address set earlier, afterwards
        // the file uploaded by the last accepted row.
        const QString avant = logoUrl();
        const HttpReply r
            = m_server.envoyerFichier(u"/etablissement/logo"_s, contenu, nomFichier, typeDeclare, m_gerant);
        QCOMPARE(r.status, statut);
        // A refusal must explain itself and leave the former logo in place.
        if (statut != 200) {
            QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
            if (statut == 413)
                QCOMPARE(r.obj().value(u"message"_s).toString(), u"Le logo dépasse 2 Mo."_s);
            QCOMPARE(logoUrl(), avant);
            return;
        }
        const QString url = r.obj().value(u"logo_url"_s).toString();
        // The stored name is a lower-case UUID with one of three extensions, and nothing in it
        // comes from the client.
        static const QRegularExpression motif(
            u"^logos/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.(png|jpg|webp)$"_s);
        QVERIFY2(motif.match(url).hasMatch(), qPrintable(url));
        // The upload answers with the whole establishment, not just the logo. The name expected is
        // the one set by modificationEtContexteDeSession.
        QCOMPARE(r.obj().value(u"nom"_s).toString(), u"Groupe Scolaire Les Flamboyants d’Or"_s);

        // Served to an image element, without a token, with the type found in its bytes.
        const HttpReply servi = m_server.get(u"/media/"_s + url);
        QCOMPARE(servi.status, 200);
        QCOMPARE(servi.header("Content-Type"), typeServi);
        // The bytes come back unchanged, so the server must not re-encode or trim the picture.
        QCOMPARE(servi.body, contenu);
        // The file it replaces is gone.
        if (avant.startsWith(u"logos/"_s))
            QCOMPARE(m_server.get(u"/media/"_s + avant).status, 404);
        // The logo_url doubles as a path relative to the folder of the database, for example
        // logos/<uuid>.png beside serveur.sqlite.
        const QFileInfo fichier(QFileInfo(m_dbPath).absolutePath() + u'/' + url);
        QVERIFY(fichier.exists());
        // The mask keeps three rights, and none may be set: the group and others cannot read the
        // file, and others cannot write it.
        QCOMPARE(fichier.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
    }

    void logoRefuse()
    {
        // Only administrators and managers; a multipart body without the file part.
        QCOMPARE(
            m_server
                .envoyerFichier(u"/etablissement/logo"_s, image("PNG"), "l.png", "image/png", m_secretaire)
                .status,
            403);
        // The body is just "{}", in which no file can be found. The answer is 422, as for a file
        // of the wrong kind.
        QCOMPARE(m_server.requestBrut("POST", u"/etablissement/logo"_s, "{}", m_gerant).status, 422);
        // Larger than the logo's route reads at all: refused from the announced length.
        const HttpReply gros = m_server.envoyerFichier(u"/etablissement/logo"_s,
            image("PNG") + QByteArray(3 * 1024 * 1024, '\0'), "l.png", "image/png", m_gerant);
        QCOMPARE(gros.status, 413);
        QCOMPARE(gros.obj().value(u"message"_s).toString(), u"Le logo dépasse 2 Mo."_s);
        // The 1 MiB limit of every other route stays.
        const QByteArray json = "{\"adresse\":\"" + QByteArray(1536 * 1024, 'a') + "\"}";
        QCOMPARE(m_server.requestBrut("PATCH", u"/etablissement"_s, json, m_gerant).code(),
            u"REQUETE_TROP_GRANDE"_s);
    }

    // The rows differ from a good name in one way each, except the last, which is well formed but
    // matches no file.
    void nomsDeMediaRefuses_data()
    {
        QTest::addColumn<QString>("chemin");
        // Once decoded, this climbs from logos to its parent folder, where serveur.sqlite really
        // exists, so a name let through would reach a file.
        QTest::newRow("remontée encodée") << u"/media/logos/..%2Fserveur.sqlite"_s;
        QTest::newRow("remontée") << u"/media/logos/../serveur.sqlite"_s;
        QTest::newRow("base de données") << u"/media/logos/serveur.sqlite"_s;
        QTest::newRow("majuscules") << u"/media/logos/0B6F6A52-3F0E-4C53-9D0E-2F4F7CBB8A11.png"_s;
        QTest::newRow("autre extension") << u"/media/logos/0b6f6a52-3f0e-4c53-9d0e-2f4f7cbb8a11.svg"_s;
        QTest::newRow("inconnu") << u"/media/logos/0b6f6a52-3f0e-4c53-9d0e-2f4f7cbb8a11.png"_s;
    }

    // No token is sent, as for a real logo. Badly formed names get the same 404 as an unknown
    // file.
    void nomsDeMediaRefuses()
    {
        QFETCH(QString, chemin);
        const HttpReply r = m_server.get(chemin);
        QCOMPARE(r.status, 404);
        // An SQLite database starts with the text "SQLite format 3", so this would catch its
        // content being sent under any status.
        QVERIFY(!r.body.contains("SQLite"));
    }

    // The receipt printed now carries the logo uploaded and the details set.
    void recuAvecLogoEtCoordonnees()
    {
        // Uploads a logo again so that the receipt does not depend on which row of the logo test
        // ran last. The address is set next because an earlier test cleared it.
        QCOMPARE(
            m_server.envoyerFichier(u"/etablissement/logo"_s, image("PNG"), "logo.png", "image/png", m_gerant)
                .status,
            200);
        QCOMPARE(m_server
                     .patch(u"/etablissement"_s, QJsonObject { { u"adresse"_s, u"Riviera 3, Abidjan"_s } },
                         m_gerant)
                     .status,
            200);
        // Opens the server's own database file to find a payment, and closes it before asking for
        // the receipt.
        Database db;
        db.open(m_dbPath);
        // The end of the new name picks out the school renamed earlier, the one the secretary
        // belongs to; a payment of another school would not suit her token.
        const QString paiement = db.scalar(u"SELECT p.id FROM paiements p JOIN etablissements e "
                                           "ON e.id = p.etablissement_id WHERE e.nom LIKE '%d’Or' LIMIT 1"_s)
                                     .toString();
        db.close();
        QVERIFY(!paiement.isEmpty());
        const HttpReply r = m_server.get(u"/paiements/%1/recu"_s.arg(paiement), m_secretaire);
        QCOMPARE(r.status, 200);
        const QString texte = texteDuPdf(r.body);
        // No text at all is taken to mean that the tool is missing, and the test is skipped rather
        // than failed.
        if (texte.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(texte.contains(u"Groupe Scolaire Les Flamboyants d’Or"_s), qPrintable(texte));
        QVERIFY2(texte.contains(u"+225 01 02 03 04 05"_s), qPrintable(texte));
        QVERIFY2(texte.contains(u"Riviera 3, Abidjan"_s), qPrintable(texte));
        // pdfimages comes with the same Poppler tools as pdftotext, so once that one has worked
        // this one is required and not skipped.
        QProcess images;
        images.start(u"pdfimages"_s, { u"-list"_s, u"-"_s });
        QVERIFY(images.waitForStarted(10000));
        images.write(r.body);
        images.closeWriteChannel();
        QVERIFY(images.waitForFinished(30000));
        // A heading of two lines, then one line per image: the logo and the verification QR code.
        QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(u'\n').size(), 4);
    }
};

// No window system is needed, since QImage works with a core application; the test can run on a
// machine without a display.
QTEST_GUILESS_MAIN(EtablissementTest)
#include "etablissement_test.moc"
