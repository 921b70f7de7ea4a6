// The students list against the real velaro-server: the secretary prints a class, then a search
// typed in that class, the opened files read back (a search without match opens nothing); the
// manager takes the only student of a class's last page out of the year and the list moves back a
// page.

#include "app/app_state.h"
#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "features/classes/application/classes_provider.h"
#include "features/eleves/application/controleur_liste_eleves.h"
#include "features/eleves/application/eleves_provider.h"
#include "features/eleves/application/eleves_query_provider.h"
#include "features/eleves/data/eleves_repository.h"
#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives the whole application state, from sign-in to the students list, against a live
// velaro-server, with only storage, connectivity, paths and the outside opener replaced by test
// doubles. Each test starts its own server, temporary folder and state, so taking a student out of
// the year in one cannot change the headcounts the other reads. Both follow the same order: wait
// for the signed-out state, log in, wait for the school's name, load the classes, then choose one
// by its headcount rather than by name. From there the list controller sets the class, page or
// search, and the results are read from the printed PDF or from the providers.
class ImpressionListeE2eTest : public QObject {
    Q_OBJECT

private slots:
    void imprimerUneClassePuisUneRecherche()
    {
        // Declared before the state, the server and the folder are destroyed after it, so the
        // state never outlives what it talks to or writes in.
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        QTemporaryDir dossier;
        auto opener = std::make_unique<RecordingDocumentOpener>();
        // The plain pointer is taken before ownership moves into the services; moving the
        // unique_ptr leaves the object where it is, so its records stay readable.
        RecordingDocumentOpener *ouverts = opener.get();
        AppServices services;
        services.secureStore = std::make_unique<MemorySecureStore>();
        services.connectivity = std::make_unique<FakeConnectivity>(true);
        services.paths = std::make_unique<FixedAppPaths>(dossier.path());
        services.documentOpener = std::move(opener);
        services.apiBase = server.baseUrl();
        AppState state(std::move(services));

        // Startup must settle on "no session" before the login is sent.
        QTRY_COMPARE_WITH_TIMEOUT(state.authController()->statusText(), u"unauthenticated"_s, 10000);
        TestTask::await(state.authController()->login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s));
        // The name can arrive after the login completes, and the printed header is compared with
        // it below.
        QTRY_VERIFY_WITH_TIMEOUT(!state.etatSession()->nomEtablissement().isEmpty(), 5000);
        const QString etablissement = state.etatSession()->nomEtablissement();

        ClassesProvider *classes = state.classesProvider();
        classes->watch();
        QTRY_VERIFY_WITH_TIMEOUT(classes->hasData() && !classes->loading(), 10000);
        // Keeps the largest class, the first one on a tie: 18, 25, 25 gives the first 25. With no
        // class, or only empty ones, the check after the loop stops the test.
        Classe choisie;
        for (const Classe &c : classes->classes())
            if (c.effectif() > choisie.effectif())
                choisie = c;
        QVERIFY(choisie.effectif() > 0);

        ControleurListeEleves *liste = state.listeEleves();
        liste->ouvrirClasse(choisie.id());
        const std::optional<QString> chemin = TestTask::await(liste->imprimerTache(), 20000);
        QVERIFY(chemin);
        // Shown in the program's document view, not handed to an outside program.
        QCOMPARE(state.visionneuse()->source().toLocalFile(), *chemin);
        QVERIFY(ouverts->chemins.isEmpty());
        QCOMPARE(QFileInfo(*chemin).fileName(),
            u"liste-eleves-"_s + liste_eleves::slug(choisie.nom()) + u".pdf"_s);
        QFile fichier(*chemin);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // scripts/captures.sh keeps a copy of the printed class to look at.
        if (const QString copie = qEnvironmentVariable("VELARO_COPIE_LISTE"); !copie.isEmpty()) {
            // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
            QFile::remove(copie);
            QVERIFY(QFile::copy(*chemin, copie));
        }
        // simplified() turns line breaks and runs of spaces into single spaces, so a header spread
        // over several lines compares as one string. Ending the expected text at "élève" accepts
        // the singular and the plural.
        const QString texte = pdf_texte::texte(fichier.readAll()).simplified();
        QVERIFY2(texte.startsWith(etablissement + u" Liste des élèves Classe : "_s + choisie.nom() + u" "_s
                     + QString::number(choisie.effectif()) + u" élève"_s),
            qPrintable(texte.left(200)));
        QVERIFY(texte.contains(u"# Matricule Nom complet Classe"_s));

        // A search typed in the class runs across the school: no class named, the directory's name.
        const QList<EleveListItem> tous
            = TestTask::await(state.elevesRepository()->listerTous(choisie.id(), u"actifs"_s, std::nullopt));
        // A name read from the chosen class guarantees that the search has at least one match.
        const QString nom = tous.constFirst().nom();
        liste->rechercher(nom);
        const std::optional<QString> recherche = TestTask::await(liste->imprimerTache(), 20000);
        QVERIFY(recherche);
        QCOMPARE(QFileInfo(*recherche).fileName(), u"liste-eleves-actifs.pdf"_s);
        QFile fichierRecherche(*recherche);
        QVERIFY(fichierRecherche.open(QIODevice::ReadOnly));
        const QString texteRecherche = pdf_texte::texte(fichierRecherche.readAll()).simplified();
        QVERIFY2(texteRecherche.contains(u"Liste des élèves Filtre : « "_s + nom + u" »"_s),
            qPrintable(texteRecherche.left(200)));
        QVERIFY(!texteRecherche.contains(u"Classe : "_s));

        // Nothing matches: nothing is opened.
        liste->rechercher(u"zzqxw-aucun"_s);
        // Noted before printing: the viewer must still show the previous search's file afterwards.
        const QUrl montre = state.visionneuse()->source();
        QVERIFY(!TestTask::await(liste->imprimerTache(), 20000));
        QCOMPARE(state.visionneuse()->source(), montre);
        QVERIFY(ouverts->chemins.isEmpty());
        classes->unwatch();
    }

    // The manager takes the only student of a class's last page out of the year: the screen's
    // query moves back to the last page that still has rows.
    void sortirLeSeulEleveDeLaDernierePage()
    {
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        QTemporaryDir dossier;
        AppServices services;
        services.secureStore = std::make_unique<MemorySecureStore>();
        services.connectivity = std::make_unique<FakeConnectivity>(true);
        services.paths = std::make_unique<FixedAppPaths>(dossier.path());
        services.documentOpener = std::make_unique<RecordingDocumentOpener>();
        services.apiBase = server.baseUrl();
        AppState state(std::move(services));
        QTRY_COMPARE_WITH_TIMEOUT(state.authController()->statusText(), u"unauthenticated"_s, 10000);
        TestTask::await(state.authController()->login(u"gerant@demo.velaro.test"_s, u"velaro-demo"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.etatSession()->nomEtablissement().isEmpty(), 5000);

        ClassesProvider *classes = state.classesProvider();
        classes->watch();
        QTRY_VERIFY_WITH_TIMEOUT(classes->hasData() && !classes->loading(), 10000);
        // A class whose last page holds one student (21, 41, … students).
        std::optional<Classe> choisie;
        // Pages hold 20 rows, so a remainder of 1 means a last page with one student. A class of
        // exactly 1 is excluded because it has no earlier page to move back to.
        for (const Classe &c : classes->classes())
            if (c.effectif() % 20 == 1 && c.effectif() > 1)
                choisie = c;
        QVERIFY2(choisie, "the demo school has a class of 21 students");
        // 21 students give 21 / 20 + 1 = 2, and 41 give 3. The formula relies on the remainder
        // being 1; a multiple of 20 would come out one page too far.
        const int derniere = int(choisie->effectif() / 20) + 1;

        ElevesProvider *eleves = state.elevesProvider();
        eleves->watch();
        state.listeEleves()->ouvrirClasse(choisie->id());
        state.listeEleves()->allerA(derniere);
        // Checking the page number and the single row as well as the loading flag keeps an earlier
        // result, such as the class's first page, from passing for this one.
        QTRY_VERIFY_WITH_TIMEOUT(eleves->hasData() && !eleves->loading()
                && eleves->resultat().page() == derniere && eleves->resultat().items().size() == 1,
            10000);

        try {
            // A refusal by the server is caught here so that the failure shows its code and
            // message.
            TestTask::await(
                state.elevesRepository()->sortirAnnee(eleves->resultat().items().constFirst().id()));
        } catch (const ApiError &e) {
            QFAIL(qPrintable(e.code() + u" "_s + e.message()));
        }
        // The write went straight to the repository, not through the list's controller, so the
        // test announces it itself.
        state.invaliderApresEcriture();
        // With 21 students, 20 remain: page 2 no longer exists and page 1 is full, hence the 20
        // rows expected next.
        QTRY_COMPARE_WITH_TIMEOUT(state.elevesQueryProvider()->page(), derniere - 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!eleves->loading() && eleves->resultat().items().size() == 20, 10000);
        eleves->unwatch();
        classes->unwatch();
    }
};

QTEST_MAIN(ImpressionListeE2eTest)
#include "impression_liste_e2e_test.moc"
