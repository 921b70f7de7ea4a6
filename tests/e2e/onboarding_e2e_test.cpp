// A school joins and runs itself, against the real velaro-server: registered through the public
// form with its captcha, its administrator (who chose the password) signs in, names the school and
// gives it a logo, creates a secretary; the secretary signs in with the temporary password, must
// change it, and collects a payment whose receipt carries the new name and logo. A second school,
// provisioned by the super administrator, sees nothing of the first one.

#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "features/classes/domain/echeance.h"
#include "features/inscription_publique/data/public_inscription_repository.h"
#include "features/parametres/data/etablissement_repository.h"
#include "features/plateforme/data/plateforme_repository.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the onboarding story through separate clients of one server: a visitor, the first
// school's administrator, its secretary, the platform's super administrator and the second
// school's administrator. Client adds to the shared end-to-end base the repositories this story
// needs and a sign-in that reports success. What one client receives (an e-mail, a registration
// number, a temporary password, an enrolment id) is the input of the next, so the steps run in one
// fixed order. The helpers before the test solve the captcha and supply the school year, the logo
// and the search for its red pixels.
struct Client : ClientE2e {
    using ClientE2e::ClientE2e;

    // These repositories share the api object of the base, which is built before them and
    // destroyed after them.
    UtilisateursRepository utilisateurs { api };
    EtablissementRepository etablissement { api };
    PlateformeRepository plateforme { api };
    PublicInscriptionRepository inscription { api };

    // True when the session holds a user after the login. That includes a user who must still
    // change a temporary password, so callers check doitChangerMdp themselves. Meant for a client
    // that is not signed in yet.
    bool connecter(const QString &identifiant, const QString &motDePasse)
    {
        // The login waits until the session reports that nobody is signed in; if it does not get
        // there within 10 seconds, the login is not tried.
        if (!QTest::qWaitFor([this] { return session.statusText() == u"unauthenticated"_s; }, 10000))
            return false;
        TestTask::await(session.login(identifiant, motDePasse), 30000);
        return session.state().user().has_value();
    }
};

// "Combien font 7 + 5 ?" answered as a person would.
QString repondre(const QString &question)
{
    // The match may sit anywhere in the sentence: group 1 is the left number, group 2 the
    // operator, group 3 the right one.
    const QRegularExpressionMatch m
        = QRegularExpression(u"(\\d+)\\s*([+\\-×x*])\\s*(\\d+)"_s).match(question);
    // An unreadable question gives an empty answer, which the test turns into a failure that
    // prints the question.
    if (!m.hasMatch())
        return {};
    const qint64 a = m.captured(1).toLongLong();
    const qint64 b = m.captured(3).toLongLong();
    const QString op = m.captured(2);
    // Whatever is neither + nor - is a multiplication, since the pattern lets through only ×, x
    // and * besides. So 7 + 5 gives 12, 4 - 9 gives -5 and 6 × 3 gives 18.
    const qint64 r = op == u"+"_s ? a + b : op == u"-"_s ? a - b : a * b;
    return QString::number(r);
}

// Both schools are created with this year. The label is compared with the registration's answer,
// and the due dates of the fee scale fall between its two dates.
QJsonObject annee()
{
    return { { u"libelle"_s, u"2026-2027"_s }, { u"date_debut"_s, u"2026-09-01"_s },
        { u"date_fin"_s, u"2027-07-31"_s } };
}

// A pure red square: easy to find again on the drawn receipt.
QByteArray logoRouge()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray octets;
    // The buffer writes straight into octets, which is declared first and so outlives it.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// The thresholds leave room for scaling and compression: (255, 0, 0) counts, while white fails on
// green and blue and black fails on red.
int pixelsRouges(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The condition adds 1 when true and 0 when false.
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    return n;
}

} // namespace

class OnboardingE2eTest : public QObject {
    Q_OBJECT

private slots:
    // A single slot, because each step uses what the earlier ones created. A failed check returns
    // from it at once, so later steps never run on missing data.
    void uneEcoleRejointEtSeGereSeule()
    {
        // Declared before the clients, so it is destroyed after them.
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");

        // The public registration, as its form sends it.
        QString adminEmail;
        {
            // The visitor lives only in this block; the administrator then starts from a fresh
            // client and keeps nothing but the e-mail.
            Client visiteur(server.baseUrl());
            // The challenge comes first because its id must go back with the answer.
            const CaptchaChallenge captcha = TestTask::await(visiteur.inscription.captcha(), 30000);
            const QString reponse = repondre(captcha.question);
            QVERIFY2(!reponse.isEmpty(), qPrintable(captcha.question));
            const ProvisionResult cree = TestTask::await(
                visiteur.inscription.inscrire(
                    { { u"nom_complet"_s, u"Mariam Ouédraogo"_s }, { u"email"_s, u"direction@baobabs.test"_s },
                        { u"mot_de_passe"_s, u"Baobab-2026"_s } },
                    annee(), captcha.captchaId, reponse,
                    { { u"nom"_s, u"École Les Baobabs"_s }, { u"type"_s, u"PRIMAIRE"_s },
                        { u"devise"_s, u"XOF"_s } }),
                30000);
            QCOMPARE(cree.etablissement.nom, u"École Les Baobabs"_s);
            QCOMPARE(cree.libelle, u"2026-2027"_s);
            adminEmail = cree.email;
        }

        // Its administrator chose the password: no change is asked.
        Client admin(server.baseUrl());
        QVERIFY(admin.connecter(adminEmail, u"Baobab-2026"_s));
        QVERIFY(!admin.session.state().user()->doitChangerMdp());
        QVERIFY(admin.session.state().user()->etablissement().has_value());

        const QString nom = u"Groupe scolaire Les Baobabs"_s;
        // E-mail and logo are sent as explicit JSON nulls; the logo gets its value from the upload
        // that follows.
        TestTask::await(admin.etablissement.modifier({ { u"nom"_s, nom }, { u"type"_s, u"PRIMAIRE"_s },
                            { u"telephone"_s, u"+226 70 00 11 22"_s }, { u"email"_s, QJsonValue() },
                            { u"adresse"_s, u"Secteur 15, Ouagadougou"_s }, { u"logo_url"_s, QJsonValue() } }),
            30000);
        const Etablissement avecLogo = TestTask::await(
            admin.etablissement.telechargerLogo(logoRouge(), "image/png", u"logo.png"_s), 30000);
        QVERIFY(avecLogo.logoUrl.has_value());
        // The upload answers with the whole establishment, so this also shows that the new name
        // was kept.
        QCOMPARE(avecLogo.nom, nom);
        // The session's establishment follows without a new sign-in.
        TestTask::await(admin.session.rafraichirUtilisateur(), 30000);
        QCOMPARE(admin.session.state().user()->etablissement()->nom(), nom);

        // A class with its fee scale and a student, for the secretary's first payment.
        const Classe classe = TestTask::await(admin.classes.creer(u"CP1"_s, 40), 30000);
        const QDate rentree(2026, 9, 15);
        // Two periods: 10 000 due on 15 September 2026 and 50 000 due on 15 October, 60 000 in
        // all. The secretary later collects exactly the first amount.
        QList<PeriodeDraft> bareme { { .ordre = 1, .type = TypeFrais::inscription,
                                         .libelle = u"Frais d’inscription"_s, .montant = 10000, .dateLimite = rentree },
            { .ordre = 2, .type = TypeFrais::scolarite, .libelle = u"Scolarité"_s, .montant = 50000,
                .dateLimite = rentree.addMonths(1) } };
        TestTask::await(admin.classes.remplacerBareme(classe.id(), bareme), 30000);
        ElevesRepository::NouvelEleve nouvel;
        nouvel.id = OfflineFacade::newId();
        nouvel.classeId = classe.id();
        nouvel.modeAcces = u"NORMAL"_s;
        nouvel.nom = u"Sawadogo"_s;
        nouvel.prenom = u"Inès"_s;
        nouvel.sexe = u"F"_s;
        nouvel.parentNom = u"Paul Sawadogo"_s;
        nouvel.parentTelephone = u"70 12 34 56"_s;
        nouvel.parentLien = u"Père"_s;
        const EleveDetail eleve = TestTask::await(admin.eleves.creer(nouvel), 30000);

        // A secretary without an e-mail: signs in with the registration number.
        const UtilisateurCree secretaire = TestTask::await(
            admin.utilisateurs.creer(std::nullopt, u"Awa Kaboré"_s, UserRole::secretaire), 30000);
        // Checked before the number is dereferenced for the sign-in below.
        QVERIFY(secretaire.user.matricule().has_value());
        QVERIFY(secretaire.motDePasseTemporaire.size() >= 8);

        Client caisse(server.baseUrl());
        QVERIFY(caisse.connecter(*secretaire.user.matricule(), secretaire.motDePasseTemporaire));
        QVERIFY(caisse.session.state().user()->doitChangerMdp());
        TestTask::await(caisse.session.changerMotDePasse(secretaire.motDePasseTemporaire, u"Caisse-2026!"_s), 30000);
        QVERIFY(!caisse.session.state().user()->doitChangerMdp());
        // The payment waits for a first synchronisation, which is looked for only once the
        // temporary password has been replaced.
        QTRY_VERIFY_WITH_TIMEOUT(caisse.sync.hasLastSyncAt(), 30000);

        const PaiementResult r = TestTask::await(caisse.paiements.encaisser(eleve.inscription().id(), std::nullopt,
                                                     ModePaiement::especes, 10000, {}, {}, {}),
            30000);
        // A provisional payment would mean it was kept locally instead of being recorded by the
        // server, whose receipt is downloaded next.
        QVERIFY(!r.paiement().estProvisoire());
        const QByteArray recu = TestTask::await(caisse.paiements.telechargerRecu(r.paiement().id()), 30000);
        const QString texte = pdf_texte::texte(recu);
        QVERIFY2(texte.contains(nom), qPrintable(texte));
        // Only the local digits are looked for, so the way the country prefix is printed does not
        // matter.
        QVERIFY2(texte.contains(u"70 00 11 22"_s), qPrintable(texte));
        // The logo has 9216 red pixels at full size and may be drawn much smaller: an 8 by 8
        // square (64) still passes, a 7 by 7 one (49) does not.
        QVERIFY(pixelsRouges(pdf_texte::image(recu, 1, 72)) > 50);

        // A second school, made by the super administrator, sees nothing of the first.
        Client plateforme(server.baseUrl());
        QVERIFY(plateforme.connecter(u"super@velaro.test"_s, u"velaro-demo"_s));
        const ProvisionResult seconde = TestTask::await(
            plateforme.plateforme.provisionner(
                { { u"nom"_s, u"Collège Horizon"_s }, { u"type"_s, u"COLLEGE"_s }, { u"devise"_s, u"XOF"_s } },
                { { u"nom_complet"_s, u"Issa Traoré"_s }, { u"email"_s, u"direction@horizon.test"_s },
                    { u"mot_de_passe"_s, u"Provisoire-1"_s } },
                annee()),
            30000);
        const QList<EtablissementPlateforme> ecoles = TestTask::await(plateforme.plateforme.lister(), 30000);
        // The two users are the administrator and the secretary. The school is found under its new
        // name, so the rename is visible at platform level too.
        QVERIFY(std::any_of(ecoles.begin(), ecoles.end(),
            [&](const EtablissementPlateforme &e) { return e.nom == nom && e.nbUtilisateurs == 2; }));

        Client horizon(server.baseUrl());
        QVERIFY(horizon.connecter(seconde.email, u"Provisoire-1"_s));
        // Provisioned by someone else: its administrator must choose a password first.
        QVERIFY(horizon.session.state().user()->doitChangerMdp());
        TestTask::await(horizon.session.changerMotDePasse(u"Provisoire-1"_s, u"Horizon-2026!"_s), 30000);
        QCOMPARE(TestTask::await(horizon.etablissement.lire(), 30000).nom, u"Collège Horizon"_s);
        const QList<User> equipe = TestTask::await(horizon.utilisateurs.lister(), 30000);
        // The size is checked before first() is read, which must not be called on an empty list.
        QCOMPARE(equipe.size(), 1);
        QCOMPARE(equipe.first().email(), seconde.email);
        // The first school has a class and a student by now, so an empty list and a zero total
        // here show the separation between schools.
        QVERIFY(TestTask::await(horizon.classes.lister(), 30000).isEmpty());
        QCOMPARE(TestTask::await(horizon.eleves.lister(std::nullopt, 1, u"tous"_s, QString()), 30000).total(), 0);
    }
};

// The test needs an event loop but no window, so a core application is enough; QImage works
// without a GUI one.
QTEST_GUILESS_MAIN(OnboardingE2eTest)
#include "onboarding_e2e_test.moc"
