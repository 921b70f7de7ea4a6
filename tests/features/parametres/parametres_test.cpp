/*
 * Tests the settings of an establishment: loading and saving its form, choosing and uploading a
 * logo, and the helper functions that convert logo addresses and recognise image files. The
 * helpers are called directly from data tables, while the form goes through ControleurParametres
 * and EtablissementRepository to a scripted HTTP server. A successful load has to come first,
 * since the form can be neither edited on the server nor given a logo before it. After a save or
 * an upload succeeds, the controller calls back to have the session read again, which the tests
 * count.
 */
#include "core/network/json_reader.h"
#include "features/parametres/application/controleur_parametres.h"
#include "features/parametres/data/etablissement_repository.h"
#include "features/parametres/domain/fiche_etablissement.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace parametres;

// Lets Qt Test hold this type in a data column and fetch it back. It has to stand at global scope,
// before the first use in addColumn() or QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kBase = u"http://ecole.test:8080/api/v1"_s;

// These three samples are recognised by their first bytes; what follows is filler, not a decodable
// picture. The length is passed explicitly, so the constructor does not look for a terminating
// zero.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(24, '\0');
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(24, '\0');
// "WEBP" stands at offset 8, after "RIFF" and four size bytes. "RIFF" alone is not enough, as the
// WAVE row of verifierLogo_data() shows.
const QByteArray kWebp = "RIFF" + QByteArray(4, '\x10') + "WEBPVP8 " + QByteArray(16, '\0');

// A complete valid answer. Tests override single keys, and the logo is null unless one is given.
QJsonObject etablissement(const QJsonValue &logo = QJsonValue::Null)
{
    return QJsonObject { { u"id"_s, u"e1"_s }, { u"nom"_s, u"Lycée Moderne"_s }, { u"type"_s, u"LYCEE"_s },
        { u"devise"_s, u"XOF"_s }, { u"telephone"_s, u"+225 01 02"_s }, { u"email"_s, u"contact@lycee.test"_s },
        { u"adresse"_s, u"Rue 12\nAbidjan"_s }, { u"logo_url"_s, logo }, { u"actif"_s, true } };
}

} // namespace

class ParametresTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // The controller is built on this repository, so it is created after it and released before
    // it.
    std::unique_ptr<EtablissementRepository> m_repository;
    std::unique_ptr<ControleurParametres> m_controleur;
    // Counts the calls to the callback given to the controller; it must stay at 0 when a save or
    // an upload fails.
    int m_sessionsRelues = 0;

    // The name and the content are independent, so a test can give a file an extension that does
    // not match its bytes.
    QString fichier(const QString &nom, const QByteArray &contenu)
    {
        const QString chemin = m_dir.filePath(nom);
        QFile f(chemin);
        // A short write also stops the program: a truncated file would make a test check some
        // other content than it claims.
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
            qFatal("cannot write the test file");
        return chemin;
    }

    // Brings the controller to the loaded state with "logos/a.png" as its logo. It uses up one
    // answer and one request, which tests that count requests have to allow for.
    void charge()
    {
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, etablissement(u"logos/a.png"_s)));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(m_controleur->modifiable());
    }

private slots:
    void init()
    {
        QVERIFY(ouvrirFixture());
        // Qt Test runs all the functions on one object, so the counter must be put back to 0 by
        // hand.
        m_sessionsRelues = 0;
        m_repository = std::make_unique<EtablissementRepository>(*m_api);
        m_controleur = std::make_unique<ControleurParametres>(*m_repository, m_api->baseUrl().toString(),
            [this]() -> QCoro::Task<> {
                // The callback finishes at once; the tests need to know just that it was called.
                ++m_sessionsRelues;
                co_return;
            });
    }

    void cleanup()
    {
        // Reverse order of creation: controller, repository, then the fixture both rely on.
        m_controleur.reset();
        m_repository.reset();
        fermerFixture();
    }

    void urlLogoAffichable_data()
    {
        QTest::addColumn<std::optional<QString>>("stocke");
        QTest::addColumn<QString>("base");
        QTest::addColumn<std::optional<QString>>("attendu");
        using O = std::optional<QString>;
        QTest::newRow("rien") << O() << kBase << O();
        // An empty string counts as no logo, the same as an empty optional.
        QTest::newRow("vide") << O(u""_s) << kBase << O();
        // A relative path is placed under "/media/" after the full base, "/api/v1" included.
        QTest::newRow("relative") << O(u"logos/a.png"_s) << kBase << O(kBase + u"/media/logos/a.png"_s);
        // A path starting with "/" is joined to the scheme, host and port alone: "/api/v1" is
        // dropped from the base.
        QTest::newRow("absolue sur le serveur") << O(u"/media/logos/a.png"_s) << kBase
                                                << O(u"http://ecole.test:8080/media/logos/a.png"_s);
        // A trailing slash on the base must not change the result or leave a double slash.
        QTest::newRow("base finie par /") << O(u"/media/logos/a.png"_s) << (kBase + u"/"_s)
                                          << O(u"http://ecole.test:8080/media/logos/a.png"_s);
        // Addresses that are already complete, data addresses included, come back unchanged.
        QTest::newRow("https") << O(u"https://cdn.test/l.png"_s) << kBase << O(u"https://cdn.test/l.png"_s);
        QTest::newRow("http") << O(u"http://cdn.test/l.png"_s) << kBase << O(u"http://cdn.test/l.png"_s);
        QTest::newRow("data") << O(u"data:image/png;base64,AA=="_s) << kBase << O(u"data:image/png;base64,AA=="_s);
    }

    void urlLogoAffichable()
    {
        QFETCH(std::optional<QString>, stocke);
        QFETCH(QString, base);
        QFETCH(std::optional<QString>, attendu);
        QCOMPARE(parametres::urlLogoAffichable(stocke, base), attendu);
    }

    void logoPourApi_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<std::optional<QString>>("attendu");
        using O = std::optional<QString>;
        QTest::newRow("vide") << u""_s << O();
        // A field holding only spaces is treated as empty, so the logo is cleared.
        QTest::newRow("espaces") << u"   "_s << O();
        // The inverse of the display form: the outer spaces and the "/api/v1/media/" prefix go,
        // leaving the relative path that the server stores.
        QTest::newRow("média de l’API") << u" /api/v1/media/logos/a.png "_s << O(u"logos/a.png"_s);
        QTest::newRow("relative") << u"logos/a.png"_s << O(u"logos/a.png"_s);
        QTest::newRow("adresse") << u"https://cdn.test/l.png"_s << O(u"https://cdn.test/l.png"_s);
        // Without the API prefix an absolute path is left as it is, even though it contains
        // "/media/".
        QTest::newRow("autre absolue") << u"/media/logos/a.png"_s << O(u"/media/logos/a.png"_s);
    }

    void logoPourApi()
    {
        QFETCH(QString, champ);
        QFETCH(std::optional<QString>, attendu);
        QCOMPARE(_logoPourApi(champ), attendu);
    }

    void verifierLogo_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        // The size is given apart from the content, so the limit can be tested without building an
        // array of that length.
        QTest::addColumn<qint64>("taille");
        // Holds the expected content type for an accepted file and the refusal message otherwise.
        QTest::addColumn<QString>("typeOuRefus");
        QTest::newRow("png") << kPng << qint64(kPng.size()) << u"image/png"_s;
        QTest::newRow("jpeg") << kJpeg << qint64(kJpeg.size()) << u"image/jpeg"_s;
        QTest::newRow("webp") << kWebp << qint64(kWebp.size()) << u"image/webp"_s;
        QTest::newRow("texte") << QByteArray("pas une image") << qint64(13)
                               << u"Ce fichier n’est pas une image PNG, JPEG ou WebP."_s;
        QTest::newRow("RIFF sans WEBP") << QByteArray("RIFF\x10\x10\x10\x10WAVEfmt ") << qint64(16)
                                        << u"Ce fichier n’est pas une image PNG, JPEG ou WebP."_s;
        // An empty file is reported as unreadable, not as a wrong format.
        QTest::newRow("vide") << QByteArray() << qint64(0) << u"Impossible de lire le fichier sélectionné."_s;
        // The limit is inclusive: exactly tailleMaxLogo passes, and one byte more is refused in
        // the next row.
        QTest::newRow("2 Mo tout juste") << kPng << qint64(tailleMaxLogo) << u"image/png"_s;
        QTest::newRow("plus de 2 Mo") << kPng << qint64(tailleMaxLogo + 1)
                                      << u"Ce fichier dépasse 2 Mo\u202F: choisissez une image plus légère."_s;
    }

    void verifierLogo()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(qint64, taille);
        QFETCH(QString, typeOuRefus);
        const auto verdict = parametres::verifierLogo(contenu, taille);
        // The verdict is either an accepted logo with its type or a refusal text. A verdict of the
        // wrong kind also fails, since its text cannot match the expected one.
        if (const auto *ok = std::get_if<LogoAccepte>(&verdict))
            QCOMPARE(QString::fromLatin1(ok->typeContenu), typeOuRefus);
        else
            QCOMPARE(std::get<QString>(verdict), typeOuRefus);
    }

    void lecture()
    {
        QJsonObject json = etablissement();
        // A type the form does not know is shown as "Autre", and the body built from the form then
        // says AUTRE, even though the user changed nothing.
        json.insert(u"type"_s, u"ECOLE"_s);
        // A missing currency does not fail the reading; the line still shows XOF.
        json.remove(u"devise"_s);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, json));
        TestTask::await(m_controleur->chargerTache());
        QCOMPARE(m_controleur->types().at(m_controleur->typeIndex()), u"Autre"_s);
        QCOMPARE(m_controleur->ligneDevise(), u"Devise\u202F: XOF"_s);
        QCOMPARE(m_controleur->corpsModification().value(u"type"_s).toString(), u"AUTRE"_s);
        QCOMPARE(m_controleur->apercuLogo(), QString());

        // The name, unlike the currency, is required, so its absence makes the whole answer
        // unreadable.
        QJsonObject sansNom = etablissement();
        sansNom.remove(u"nom"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Etablissement::fromJson(sansNom));
    }

    // A failed load offers a retry and nothing else: the empty form can neither be saved nor given a logo.
    void chargementEchoue()
    {
        m_server->enqueue(ScriptedHttpServer::Answer::json(500, QJsonObject { { u"message"_s, u"Panne."_s } }));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargement());
        QVERIFY(m_controleur->chargementEchoue());
        QVERIFY(!m_controleur->modifiable());
        QVERIFY(!m_controleur->erreur().isEmpty());
        m_controleur->setNom(u"Autre nom"_s);
        TestTask::await(m_controleur->enregistrerTache());
        // The file is a valid PNG, so the failed load is what blocks it. The list below confirms
        // that the server saw nothing but the first GET.
        TestTask::await(m_controleur->choisirLogoTache(fichier(u"l.png"_s, kPng)));
        QCOMPARE(requetes(*m_server), QStringList { u"GET /etablissement"_s });

        // Calling the same task again is the retry: a good answer clears the failure and fills the
        // form.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, etablissement()));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargementEchoue());
        QVERIFY(m_controleur->modifiable());
        QCOMPARE(m_controleur->nom(), u"Lycée Moderne"_s);
    }

    // Loading ends on every path: no answer, or one that cannot be read.
    void chargementSansReponseOuIllisible_data()
    {
        QTest::addColumn<bool>("illisible");
        QTest::newRow("connexion coupée") << false;
        QTest::newRow("réponse illisible") << true;
    }

    void chargementSansReponseOuIllisible()
    {
        QFETCH(bool, illisible);
        if (illisible) {
            // The status is 200 and the JSON is well formed, but the required name is missing, so
            // the answer cannot be read.
            m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject { { u"id"_s, u"e1"_s } }));
        } else {
            // Two closed connections are queued, so a second attempt at the same request would
            // fail as well.
            m_server->enqueue(ScriptedHttpServer::Answer::close());
            m_server->enqueue(ScriptedHttpServer::Answer::close());
        }
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargement());
        QVERIFY(m_controleur->chargementEchoue());
        QVERIFY(!m_controleur->erreur().isEmpty());
        QVERIFY(!m_controleur->modifiable());
    }

    void enregistrement()
    {
        charge();
        // A field of spaces is sent as null, which clears it on the server, rather than being left
        // out of the body.
        m_controleur->setTelephone(u"   "_s);
        m_controleur->setLogoUrl(u"/api/v1/media/logos/b.png"_s);
        // The base address ends in "/api/v1", seven characters, so chopped(7) leaves the scheme,
        // host and port. The preview follows the typed address before anything is saved.
        QCOMPARE(m_controleur->apercuLogo(), m_api->baseUrl().toString().chopped(7) + u"/api/v1/media/logos/b.png"_s);
        m_controleur->setNom(u"  Lycée Nouveau "_s);
        QJsonObject reponse = etablissement(u"logos/b.png"_s);
        reponse.insert(u"nom"_s, u"Lycée Nouveau"_s);
        reponse.insert(u"telephone"_s, QJsonValue::Null);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, reponse));
        TestTask::await(m_controleur->enregistrerTache());
        QCOMPARE(m_server->requests().last().method, QByteArray("PATCH"));
        const QJsonObject corps = m_server->requests().last().jsonBody().toObject();
        // The body is compared as a whole: the name is trimmed, the logo is back in relative form,
        // and the id, the currency and the active flag are not sent.
        QCOMPARE(corps,
            (QJsonObject { { u"nom"_s, u"Lycée Nouveau"_s }, { u"type"_s, u"LYCEE"_s },
                { u"telephone"_s, QJsonValue::Null }, { u"email"_s, u"contact@lycee.test"_s },
                { u"adresse"_s, u"Rue 12\nAbidjan"_s }, { u"logo_url"_s, u"logos/b.png"_s } }));
        QVERIFY(!m_controleur->enregistrement());
        // After a save the field shows the server's form of the address, no longer the one that
        // was typed.
        QCOMPARE(m_controleur->logoUrl(), u"logos/b.png"_s);
        // The callback may run after the save task has ended, so the test polls for up to five
        // seconds instead of checking once.
        QTRY_COMPARE_WITH_TIMEOUT(m_sessionsRelues, 1, 5000);
    }

    void enregistrementRefuse()
    {
        charge();
        // A blank name is refused with its own message; no answer is queued for this first
        // attempt.
        m_controleur->setNom(u"   "_s);
        TestTask::await(m_controleur->enregistrerTache());
        QCOMPARE(m_controleur->erreur(), u"Le nom de l’établissement est requis."_s);
        m_controleur->setNom(u"X"_s);
        m_server->enqueue(ScriptedHttpServer::Answer::close());
        TestTask::await(m_controleur->enregistrerTache());
        QVERIFY(!m_controleur->enregistrement());
        QVERIFY(!m_controleur->erreur().isEmpty());
        // A failed save must not have the session read again.
        QCOMPARE(m_sessionsRelues, 0);
        // What was typed stays.
        QCOMPARE(m_controleur->nom(), u"X"_s);
    }

    // The type sent comes from the bytes, and only the logo changes: the other edits stay.
    void televersement()
    {
        charge();
        m_controleur->setNom(u"Nom en cours de saisie"_s);
        // The extension says JPEG and the bytes say PNG; the request below must announce
        // image/png.
        const QString chemin = fichier(u"LOGO.JPG"_s, kPng);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, etablissement(u"logos/neuf.png"_s)));
        // The path is given here as a file URL, while other tests pass a plain path; both forms
        // must open the file.
        TestTask::await(m_controleur->choisirLogoTache(QUrl::fromLocalFile(chemin).toString()));
        const ScriptedHttpServer::Request &r = m_server->requests().last();
        QCOMPARE(r.path, u"/api/v1/etablissement/logo"_s);
        // The file travels as a form part named "fichier", with its bytes unaltered.
        QVERIFY(r.body.contains("name=\"fichier\""));
        QVERIFY(r.body.contains("Content-Type: image/png"));
        QVERIFY(r.body.contains(kPng));
        QCOMPARE(m_controleur->nom(), u"Nom en cours de saisie"_s);
        QCOMPARE(m_controleur->logoUrl(), u"logos/neuf.png"_s);
        QCOMPARE(m_controleur->apercuLogo(), m_api->baseUrl().toString() + u"/media/logos/neuf.png"_s);
        QVERIFY(!m_controleur->televersement());
        QTRY_COMPARE_WITH_TIMEOUT(m_sessionsRelues, 1, 5000);
    }

    // Refused before anything is sent.
    void logoRefuseAvantEnvoi_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("message");
        QTest::newRow("texte nommé .png") << QByteArray("bonjour") << u"Ce fichier n’est pas une image PNG, JPEG ou WebP."_s;
        // The content starts as a valid PNG and is 32 bytes over the limit, so the size is the one
        // ground for refusal.
        QTest::newRow("trop lourd") << (kPng + QByteArray(tailleMaxLogo, 'x'))
                                    << u"Ce fichier dépasse 2 Mo\u202F: choisissez une image plus légère."_s;
        QTest::newRow("vide") << QByteArray() << u"Impossible de lire le fichier sélectionné."_s;
    }

    void logoRefuseAvantEnvoi()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, message);
        charge();
        // charge() has already made a request, so the test compares counts instead of expecting
        // none.
        const qsizetype avant = m_server->requests().size();
        TestTask::await(m_controleur->choisirLogoTache(fichier(u"logo.png"_s, contenu)));
        QCOMPARE(m_controleur->erreur(), message);
        QCOMPARE(m_server->requests().size(), avant);
        QVERIFY(!m_controleur->televersement());
        // A file that does not exist gives the same message as an empty one.
        TestTask::await(m_controleur->choisirLogoTache(m_dir.filePath(u"absent.png"_s)));
        QCOMPARE(m_controleur->erreur(), u"Impossible de lire le fichier sélectionné."_s);
    }

    void televersementRefuse()
    {
        charge();
        // The file passes the local checks, so this refusal comes from the server, and its message
        // is shown as received.
        m_server->enqueue(ScriptedHttpServer::Answer::json(413,
            QJsonObject { { u"code"_s, u"TROP_VOLUMINEUX"_s }, { u"message"_s, u"Le logo dépasse 2 Mo."_s } }));
        TestTask::await(m_controleur->choisirLogoTache(fichier(u"l.webp"_s, kWebp)));
        QVERIFY(!m_controleur->televersement());
        QCOMPARE(m_controleur->erreur(), u"Le logo dépasse 2 Mo."_s);
        // The logo loaded by charge() is still in place: a refused upload changes nothing in the
        // form.
        QCOMPARE(m_controleur->logoUrl(), u"logos/a.png"_s);
        QCOMPARE(m_sessionsRelues, 0);
    }
};

// The guiless variant starts a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(ParametresTest)

#include "parametres_test.moc"
