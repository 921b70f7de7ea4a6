/*
 * Tests staff account management from the role rules up to the handing over of a new account's
 * credentials. The rules, the message, the mail link and the PDF are checked as plain functions;
 * the list, the form and the hand-over run through real controllers on a scripted server, with the
 * clipboard, link opener and document opener replaced by recorders. A successful creation flows
 * from the form to the server, then to the credentials controller and a reload of the list.
 * Answers are queued in the order the requests will arrive, so a change in the number or order of
 * requests breaks the scripts.
 */
#include "common/role_wire.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/presse_papiers.h"
#include "features/utilisateurs/application/controleur_identifiants.h"
#include "features/utilisateurs/application/controleur_utilisateurs.h"
#include "features/utilisateurs/application/formulaire_utilisateur.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "features/utilisateurs/domain/identifiants_staff_message.h"
#include "features/utilisateurs/domain/identifiants_staff_pdf.h"
#include "features/utilisateurs/domain/regles_utilisateurs.h"
#include "support/pdf_texte.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace utilisateurs;

// Needed to carry these types in test data columns; the macro specialises a template and so stays
// outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<UserRole>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)

namespace {

// Clipboard held in memory. The content is public so that a test can overwrite it as another
// application would, without going through the controller.
class PressePapiersMemoire : public PressePapiers {
public:
    QString texte() const override { return contenu; }
    void definirTexte(const QString &texte) override { contenu = texte; }
    QString contenu;
};

// Records the links instead of opening them. Setting the answer to false plays a machine on which
// no mail program takes the link.
class LiensEnregistres : public OuvreurLiens {
public:
    bool ouvrir(const QUrl &adresse) override
    {
        adresses.append(adresse);
        return reponse;
    }
    QList<QUrl> adresses;
    bool reponse = true;
};

// Builds an account as the server returns it. The matricule is a JSON value rather than a string
// so that a test can pass null, which differs from an empty text.
QJsonObject compte(const QString &id, const QString &role, const QJsonValue &matricule = u"M-001"_s,
    const QString &email = u"awa@ecole.test"_s, bool actif = true)
{
    return QJsonObject { { u"id"_s, id }, { u"nom_complet"_s, u"Awa Koné"_s }, { u"email"_s, email },
        { u"matricule"_s, matricule }, { u"role"_s, role }, { u"actif"_s, actif } };
}

// Goes through the same JSON parsing as a real creation answer: an ordinary account object plus
// the temporary password field. The role is fixed to secretary, which is why the expected messages
// name that role.
UtilisateurCree cree(const QJsonValue &matricule, const QString &email)
{
    QJsonObject o = compte(u"u1"_s, roleWire::secretaire, matricule, email);
    o.insert(u"mot_de_passe_temporaire"_s, u"Tmp-9x#2"_s);
    return UtilisateurCree::fromJson(o);
}


} // namespace

// QObject has to come first among the bases for moc. The fixture base supplies the server, the API
// client and the temporary folder used below.
class UtilisateursTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // Held by pointer so that the objects can be rebuilt around a fresh fixture for each test and
    // each data row. The recorders are plain members that live as long as the class, hence their
    // reset in init.
    std::unique_ptr<UtilisateursRepository> m_repository;
    PressePapiersMemoire m_pressePapiers;
    LiensEnregistres m_liens;
    RecordingDocumentOpener m_opener;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<ControleurIdentifiants> m_identifiants;
    std::unique_ptr<ControleurUtilisateurs> m_controleur;
    // Role of the signed-in user. The controller asks for it through a callback, so a test may
    // change it after init has built the controller.
    std::optional<UserRole> m_role = UserRole::admin;

private slots:
    // QTest runs this before each test function and each data row. The fixture opens first because
    // the repository takes its API client; the credentials controller needs the document writer,
    // and the main controller needs both the repository and the credentials controller.
    void init()
    {
        QVERIFY(ouvrirFixture());
        m_pressePapiers.contenu.clear();
        m_liens.adresses.clear();
        m_liens.reponse = true;
        m_opener.chemins.clear();
        m_role = UserRole::admin;
        m_repository = std::make_unique<UtilisateursRepository>(*m_api);
        m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.filePath(u"tmp"_s));
        m_identifiants = std::make_unique<ControleurIdentifiants>(m_pressePapiers, m_liens, *m_documents);
        m_controleur = std::make_unique<ControleurUtilisateurs>(
            *m_repository, *m_identifiants, [this] { return m_role; },
            [] { return std::optional<QString>(u"Lycée Moderne"_s); });
    }

    // Takes the objects down in the reverse order of init, since each one holds references to
    // those built before it. The fixture closes last because the repository uses its API client.
    void cleanup()
    {
        m_controleur.reset();
        m_identifiants.reset();
        m_documents.reset();
        m_repository.reset();
        fermerFixture();
    }

    // ---- rules ----

    void peutGerer_data()
    {
        QTest::addColumn<std::optional<UserRole>>("connecte");
        QTest::addColumn<QList<UserRole>>("gerables");
        // The expectations derive from the full role list, so a role added there is at once
        // expected to be manageable by the super administrator and the administrator.
        const QList<UserRole> tous = allUserRoles();
        QList<UserRole> saufSuper = tous;
        saufSuper.removeAll(UserRole::superAdmin);
        // A manager handles the four staff roles but neither an administrator nor another manager.
        const QList<UserRole> equipe { UserRole::secretaire, UserRole::directeurEtudes, UserRole::surveillant,
            UserRole::enseignant };
        QTest::newRow("super administrateur") << std::optional(UserRole::superAdmin) << tous;
        QTest::newRow("administrateur") << std::optional(UserRole::admin) << saufSuper;
        QTest::newRow("gérant") << std::optional(UserRole::gerant) << equipe;
        QTest::newRow("secrétaire") << std::optional(UserRole::secretaire) << QList<UserRole> {};
        QTest::newRow("directeur des études") << std::optional(UserRole::directeurEtudes) << QList<UserRole> {};
        QTest::newRow("surveillant") << std::optional(UserRole::surveillant) << QList<UserRole> {};
        QTest::newRow("enseignant") << std::optional(UserRole::enseignant) << QList<UserRole> {};
        // No signed-in user gives an empty optional, and then no role at all can be managed.
        QTest::newRow("personne") << std::optional<UserRole>() << QList<UserRole> {};
    }

    void peutGerer()
    {
        QFETCH(std::optional<UserRole>, connecte);
        QFETCH(QList<UserRole>, gerables);
        // Walks through the full role list, so a right granted in excess fails as surely as a
        // missing one. The message names the role that broke the rule.
        for (UserRole cible : allUserRoles())
            QVERIFY2(_peutGerer(connecte, cible) == gerables.contains(cible), qPrintable(userRoleWire(cible)));
    }

    void rolesCreables_data()
    {
        QTest::addColumn<std::optional<UserRole>>("connecte");
        QTest::addColumn<QStringList>("libelles");
        // Order matters as well as content, since the form selects a role by its index in this
        // list.
        const QStringList quatre { u"Secrétaire"_s, u"Directeur des études"_s, u"Surveillant"_s, u"Enseignant"_s };
        const QStringList six = quatre + QStringList { u"Gérant"_s, u"Administrateur"_s };
        QTest::newRow("gérant") << std::optional(UserRole::gerant) << quatre;
        QTest::newRow("administrateur") << std::optional(UserRole::admin) << six;
        // Even a super administrator is not offered that same role: the list stops at
        // administrator.
        QTest::newRow("super administrateur") << std::optional(UserRole::superAdmin) << six;
        // Only the manager's row is narrowed. The secretary and the absent user get the six labels
        // although they can manage no role, so this list does not stand in for the management
        // rule.
        QTest::newRow("secrétaire") << std::optional(UserRole::secretaire) << six;
        QTest::newRow("personne") << std::optional<UserRole>() << six;
    }

    void rolesCreables()
    {
        QFETCH(std::optional<UserRole>, connecte);
        QFETCH(QStringList, libelles);
        QStringList obtenus;
        for (UserRole r : _rolesCreables(connecte))
            obtenus << userRoleLabel(r);
        QCOMPARE(obtenus, libelles);
    }

    // ---- the message ----

    void corps_data()
    {
        QTest::addColumn<QJsonValue>("matricule");
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("etablissement");
        QTest::addColumn<QStringList>("lignes");
        // The empty string stands for the blank line between the password and the warning. The
        // label is followed by a narrow no-break space before its colon.
        const QStringList fin { u"Mot de passe temporaire\u202F: Tmp-9x#2"_s, QString(), IdentifiantsStaffMessage::avertissement };
        const QString synthetique = u"M-001@"_s + roleWire::domaineSansEmail;
        // The establishment name comes with spaces around it, and the expected line shows it
        // trimmed.
        QTest::newRow("complet") << QJsonValue(u"M-001"_s) << u"awa@ecole.test"_s
                                 << std::optional<QString>(u"  Lycée Moderne "_s)
                                 << (QStringList { u"Établissement\u202F: Lycée Moderne"_s, u"Nom\u202F: Awa Koné"_s,
                                         u"Rôle\u202F: Secrétaire"_s, u"Matricule\u202F: M-001"_s,
                                         u"Email\u202F: awa@ecole.test"_s }
                                        + fin);
        // The two missing values are treated differently: the establishment line disappears, while
        // the matricule line stays with a dash.
        QTest::newRow("sans établissement ni matricule")
            << QJsonValue(QJsonValue::Null) << u"awa@ecole.test"_s << std::optional<QString>()
            << (QStringList { u"Nom\u202F: Awa Koné"_s, u"Rôle\u202F: Secrétaire"_s, u"Matricule\u202F: —"_s,
                    u"Email\u202F: awa@ecole.test"_s }
                   + fin);
        // A name made of spaces counts as missing. An address on the synthetic domain is not a
        // real mailbox, so its line is left out, and the capitals check that the domain is
        // recognised whatever its case.
        QTest::newRow("établissement blanc, adresse synthétique en capitales")
            << QJsonValue(u"M-001"_s) << synthetique.toUpper() << std::optional<QString>(u"   "_s)
            << (QStringList { u"Nom\u202F: Awa Koné"_s, u"Rôle\u202F: Secrétaire"_s, u"Matricule\u202F: M-001"_s } + fin);
    }

    void corps()
    {
        QFETCH(QJsonValue, matricule);
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, etablissement);
        QFETCH(QStringList, lignes);
        const QString texte = IdentifiantsStaffMessage::corps(cree(matricule, email), etablissement);
        // Comparing the split lines also checks their number and order, so an extra blank line
        // fails.
        QCOMPARE(texte.split(u'\n'), lignes);
        QVERIFY(!texte.endsWith(u'\n'));
    }

    void mailto_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("corps");
        // Empty: the address is refused and the copy path is taken.
        QTest::addColumn<QString>("destinataire");
        QTest::newRow("simple") << u"awa@ecole.test"_s << u"Bonjour\nà vous"_s << u"awa@ecole.test"_s;
        // These characters are legal in the local part but have a meaning in a URL, so the link
        // must escape them and still give back the same address.
        QTest::newRow("# & ? % dans la partie locale")
            << u"a#b&c?d%e@ecole.test"_s << u"x"_s << u"a#b&c?d%e@ecole.test"_s;
        // The text imitates extra header fields, a fragment and a ready-made escape. It must come
        // back as body text: the percent sign in "%0A" is itself escaped, so no line break
        // appears.
        QTest::newRow("texte hostile") << u"awa@ecole.test"_s
                                       << u"a&cc=pirate@x.test&body=faux#fin?to=b@c.test,%0A%"_s
                                       << u"awa@ecole.test"_s;
        // From here on the address is refused as a whole instead of being repaired. A comma or
        // semicolon would add a recipient, a question mark would open the header fields and a line
        // break could start a new header.
        QTest::newRow("deux adresses") << u"awa@ecole.test,pirate@x.test"_s << u"x"_s << QString();
        QTest::newRow("point-virgule") << u"awa@ecole.test;pirate@x.test"_s << u"x"_s << QString();
        QTest::newRow("nom affiché") << u"Awa <awa@ecole.test>"_s << u"x"_s << QString();
        QTest::newRow("requête dans l’adresse") << u"awa@ecole.test?cc=pirate@x.test"_s << u"x"_s << QString();
        QTest::newRow("deux arobases") << u"a@b@ecole.test"_s << u"x"_s << QString();
        QTest::newRow("espace") << u"awa koné@ecole.test"_s << u"x"_s << QString();
        QTest::newRow("sans domaine") << u"awa@"_s << u"x"_s << QString();
        QTest::newRow("fin de ligne") << u"awa@ecole.test\r\nBcc: x@y.test"_s << u"x"_s << QString();
    }

    // Whatever the texts hold, the address read back has one recipient and the subject and body as given.
    void mailto()
    {
        QFETCH(QString, adresse);
        QFETCH(QString, corps);
        QFETCH(QString, destinataire);
        const std::optional<QByteArray> lien
            = IdentifiantsStaffMessage::mailto(adresse, IdentifiantsStaffMessage::objet, corps);
        // Presence of a link and an expected recipient must agree, so a refused address that still
        // yields a link fails here.
        QCOMPARE(lien.has_value(), !destinataire.isEmpty());
        if (!lien)
            return;
        QVERIFY(lien->startsWith("mailto:"));
        // Strict mode rejects a badly encoded link instead of silently correcting it, which would
        // hide an escaping error.
        const QUrl url = QUrl::fromEncoded(*lien, QUrl::StrictMode);
        QVERIFY(url.isValid());
        // An unescaped # would end the query there and drop the rest of the body into the
        // fragment.
        QVERIFY(!url.hasFragment());
        // The path is read in encoded form and decoded once, so the comparison is with the address
        // exactly as given.
        QCOMPARE(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), destinataire);
        const QUrlQuery q(url.query(QUrl::FullyEncoded));
        // Two items, subject and body: an unescaped & in either text would split off a third.
        QCOMPARE(q.queryItems().size(), 2);
        QCOMPARE(q.queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"Vos identifiants VELARO"_s);
        QString attendu = corps;
        // Mail links write line breaks as CRLF, so "Bonjour\nà vous" is expected back with \r\n in
        // the middle.
        attendu.replace(u"\n"_s, u"\r\n"_s);
        QCOMPARE(q.queryItemValue(u"body"_s, QUrl::FullyDecoded), attendu);
        // Spaces have to be written as %20: in a mail link a plus sign is a literal plus, not a
        // space.
        QVERIFY(lien->contains("subject=Vos%20identifiants%20VELARO"));
    }

    // ---- the screen ----

    void lignesSelonLeRole()
    {
        // Changes the role after the controller exists; the callback given in init makes the next
        // load see it.
        m_role = UserRole::gerant;
        m_server->enqueue(ScriptedHttpServer::Answer::json(200,
            QJsonArray { compte(u"s"_s, roleWire::secretaire), compte(u"a"_s, roleWire::admin),
                compte(u"g"_s, roleWire::gerant, QJsonValue::Null, u"g@ecole.test"_s, false) }));
        TestTask::await(m_controleur->chargerTache());
        const QList<LigneUtilisateur> l = m_controleur->lignesListe();
        QCOMPARE(l.size(), 3);
        QVERIFY(l[0].gerable);
        // A manager may act on the secretary only: the administrator ranks above, and the third
        // row is a fellow manager.
        QVERIFY(!l[1].gerable);
        QVERIFY(!l[2].gerable);
        QCOMPARE(l[0].sousTitre, u"M-001 · awa@ecole.test · Secrétaire"_s);
        // The null matricule is skipped together with its separator, so the subtitle starts with
        // the address.
        QCOMPARE(l[2].sousTitre, u"g@ecole.test · Gérant"_s);
        QVERIFY(!l[2].actif);
        QCOMPARE(l[1].texteSuppression, u"Awa Koné (Administrateur) sera définitivement supprimé."_s);
        QVERIFY(!m_controleur->chargement());
    }

    void chargementEchoue()
    {
        m_server->enqueue(ScriptedHttpServer::Answer::close());
        TestTask::await(m_controleur->chargerTache());
        // A failed load has to end the loading state too, and leave an error to show.
        QVERIFY(!m_controleur->chargement());
        QVERIFY(!m_controleur->erreur().isEmpty());
    }

    void formulaireValidation()
    {
        FormulaireUtilisateur *f = m_controleur->formulaire();
        f->reinitialiser();
        QCOMPARE(f->roles().first(), u"Secrétaire"_s);
        QCOMPARE(f->libelleEmail(), u"Email (optionnel)"_s);
        // The first attempt has no name, so it stops at validation with the error on that field.
        TestTask::await(f->creerTache());
        QCOMPARE(f->erreurNom(), u"Requis"_s);
        f->setNomComplet(u"Awa"_s);
        // The index is looked up by label. With an administrator signed in the list has six
        // entries and this one is at 5, after the four staff roles and the manager.
        f->setRoleIndex(int(f->roles().indexOf(u"Administrateur"_s)));
        QCOMPARE(f->libelleEmail(), u"Email *"_s);
        // Spaces alone count as no address, which becomes an error once the chosen role requires
        // one.
        f->setEmail(u"   "_s);
        TestTask::await(f->creerTache());
        QCOMPARE(f->erreurEmail(), u"Email requis pour un Admin"_s);
        // Neither attempt reached the server: validation runs before any request.
        QVERIFY(m_server->requests().isEmpty());
        // Back on the secretary the address is optional again, so the error raised for the
        // administrator has to go with the role.
        f->setRoleIndex(0);
        QCOMPARE(f->erreurEmail(), QString());
        // A combo box reports -1 when it has no selection. The form ignores it and keeps index 0,
        // so the role always points into the list.
        f->setRoleIndex(-1);
        QCOMPARE(f->roleIndex(), 0);
    }

    // A success: the e-mail of spaces is not sent, the list reloads and the credentials are handed over.
    void creationReussie()
    {
        FormulaireUtilisateur *f = m_controleur->formulaire();
        f->reinitialiser();
        f->setNomComplet(u"  Awa Koné "_s);
        f->setEmail(u"   "_s);
        QJsonObject reponse = compte(u"u1"_s, roleWire::secretaire);
        reponse.insert(u"mot_de_passe_temporaire"_s, u"Tmp-9x#2"_s);
        // The first answer serves the creation and the second the reload of the list that follows
        // it.
        m_server->enqueue(ScriptedHttpServer::Answer::json(201, reponse));
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonArray { compte(u"u1"_s, roleWire::secretaire) }));
        // Connected before the creation, because the signal is emitted while the awaited task runs
        // and would be missed afterwards.
        QSignalSpy ouvrir(m_controleur.get(), &ControleurUtilisateurs::identifiantsAOuvrir);
        TestTask::await(f->creerTache());
        QVERIFY(!f->enCours());
        QCOMPARE(ouvrir.size(), 1);
        QCOMPARE(m_identifiants->motDePasse(), u"Tmp-9x#2"_s);
        // The establishment line comes from the callback given in init, not from the server's
        // answer.
        QVERIFY(m_identifiants->message().startsWith(u"Établissement\u202F: Lycée Moderne\n"_s));
        const QJsonObject corps = m_server->requests().first().jsonBody().toObject();
        // Comparing the whole object proves that the e-mail key is absent rather than empty, and
        // that the name was trimmed.
        QCOMPARE(corps, (QJsonObject { { u"nom_complet"_s, u"Awa Koné"_s }, { u"role"_s, u"SECRETAIRE"_s } }));
        // The reload may still be under way when the creation task ends, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(requetes(*m_server), (QStringList { u"POST /utilisateurs"_s, u"GET /utilisateurs"_s }), 5000);
        // Lets the reload finish before cleanup destroys the controller that started it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controleur->chargement(), 5000);
    }

    // A refusal leaves the list alone; a lost answer reloads it, since the account may exist. Busy ends
    // either way.
    void creationEchouee_data()
    {
        QTest::addColumn<ScriptedHttpServer::Answer>("reponse");
        // Qt sends a request again once when its connection closes before any answer.
        QTest::addColumn<int>("fois");
        QTest::addColumn<QStringList>("attendues");
        // The server gave a definite answer, so nothing was created and a single request is
        // expected.
        QTest::newRow("refus") << ScriptedHttpServer::Answer::json(409,
            QJsonObject { { u"code"_s, u"CONFLIT"_s }, { u"message"_s, u"Cet e-mail est déjà utilisé."_s } })
                               << 1 << QStringList { u"POST /utilisateurs"_s };
        QTest::newRow("connexion coupée")
            << ScriptedHttpServer::Answer::close() << 2
            << QStringList { u"POST /utilisateurs"_s, u"POST /utilisateurs"_s, u"GET /utilisateurs"_s };
    }

    void creationEchouee()
    {
        QFETCH(ScriptedHttpServer::Answer, reponse);
        QFETCH(int, fois);
        QFETCH(QStringList, attendues);
        FormulaireUtilisateur *f = m_controleur->formulaire();
        f->reinitialiser();
        f->setNomComplet(u"Awa"_s);
        // Each sending of the POST uses up one queued answer. With a closed connection there are
        // two sendings; queuing a single close would let the second POST take the 200 meant for
        // the reload.
        for (int i = 0; i < fois; ++i)
            m_server->enqueue(reponse);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonArray {}));
        QSignalSpy ouvrir(m_controleur.get(), &ControleurUtilisateurs::identifiantsAOuvrir);
        TestTask::await(f->creerTache());
        QVERIFY(!f->enCours());
        QVERIFY(!f->erreur().isEmpty());
        // Without a confirmed account there are no credentials to hand over, so the dialog must
        // not open.
        QCOMPARE(ouvrir.size(), 0);
        // Waits for the last expected request before comparing the full list. For a refusal that
        // is the POST itself, so the comparison follows at once.
        QTRY_COMPARE_WITH_TIMEOUT(requetes(*m_server).last(), attendues.last(), 5000);
        QCOMPARE(requetes(*m_server), attendues);
        // The form keeps what was typed for a second try.
        QCOMPARE(f->nomComplet(), u"Awa"_s);
    }

    void actionsPuisRechargement_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("requete");
        QTest::addColumn<QJsonValue>("corps");
        // The identifier u/1 holds a slash on purpose: left unescaped it would become two path
        // segments and address another resource, so %2F is expected. A default QJsonValue is null,
        // not undefined, so the rows without a body are compared with null.
        QTest::newRow("désactiver") << u"desactiver"_s << u"POST /utilisateurs/u%2F1/desactiver"_s << QJsonValue();
        QTest::newRow("réactiver") << u"reactiver"_s << u"PATCH /utilisateurs/u%2F1"_s
                                   << QJsonValue(QJsonObject { { u"actif"_s, true } });
        QTest::newRow("supprimer") << u"supprimer"_s << u"DELETE /utilisateurs/u%2F1"_s << QJsonValue();
    }

    // Checks the method, path and body that each repository call puts on the wire.
    void actionsPuisRechargement()
    {
        QFETCH(QString, action);
        QFETCH(QString, requete);
        QFETCH(QJsonValue, corps);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonObject {}));
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, QJsonArray {}));
        const QString id = u"u/1"_s;
        if (action == u"desactiver"_s)
            TestTask::await(m_repository->desactiver(id));
        else if (action == u"reactiver"_s)
            TestTask::await(m_repository->reactiver(id));
        else
            TestTask::await(m_repository->supprimer(id));
        const ScriptedHttpServer::Request &r = m_server->requests().first();
        // Uses the raw path, since a decoded one would hide whether the slash was escaped. The
        // first seven characters are the prefix in front of /utilisateurs.
        QCOMPARE(QString::fromLatin1(r.method) + u' ' + QString::fromLatin1(r.rawPath).mid(7), requete);
        if (!corps.isUndefined())
            QCOMPARE(r.jsonBody(), corps);
    }

    // ---- the hand-over ----

    void copierPuisFermerVideLePressePapiers()
    {
        m_identifiants->ouvrir(cree(u"M-001"_s, u"awa@ecole.test"_s), u"Lycée"_s);
        QCOMPARE(m_identifiants->copier(), u"Message copié dans le presse-papiers."_s);
        QCOMPARE(m_pressePapiers.contenu, m_identifiants->message());
        // Closing wipes the password from the controller, and from the clipboard as long as that
        // still holds the copied message.
        m_identifiants->fermer();
        QCOMPARE(m_pressePapiers.contenu, QString());
        QCOMPARE(m_identifiants->motDePasse(), QString());

        // Something else copied since: left alone.
        m_identifiants->ouvrir(cree(u"M-001"_s, u"awa@ecole.test"_s), u"Lycée"_s);
        m_identifiants->copier();
        // Plays a copy made elsewhere while the dialog is open. The clipboard no longer matches
        // the message, so closing must not erase the user's own text.
        m_pressePapiers.contenu = u"autre chose"_s;
        m_identifiants->fermer();
        QCOMPARE(m_pressePapiers.contenu, u"autre chose"_s);
    }

    void envoyer_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("ouvreurRepond");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("copie");
        QTest::newRow("adresse réelle") << u"awa@ecole.test"_s << true << QString() << false;
        // A synthetic address has no mailbox behind it, so the message is copied instead. The
        // capitals again check that case does not matter.
        QTest::newRow("synthétique, en capitales")
            << (u"M-001@"_s + roleWire::domaineSansEmail).toUpper() << true
            << u"Pas d’email\u202F: message copié — collez-le dans WhatsApp ou SMS."_s << true;
        // An address refused by the link builder ends in the same copy path and the same text as
        // having none.
        QTest::newRow("deux adresses") << u"a@ecole.test,b@x.test"_s << true
                                       << u"Pas d’email\u202F: message copié — collez-le dans WhatsApp ou SMS."_s << true;
        // The address is good but the opener reports failure: the message is still copied, with a
        // text that tells this case apart.
        QTest::newRow("pas de messagerie") << u"awa@ecole.test"_s << false
                                           << u"E-mail indisponible — message copié pour WhatsApp / SMS."_s << true;
    }

    void envoyer()
    {
        QFETCH(QString, email);
        QFETCH(bool, ouvreurRepond);
        QFETCH(QString, message);
        QFETCH(bool, copie);
        m_liens.reponse = ouvreurRepond;
        m_identifiants->ouvrir(cree(u"M-001"_s, email), std::nullopt);
        QCOMPARE(m_identifiants->envoyer(), message);
        QVERIFY(!m_identifiants->envoiEnCours());
        // When the mail program opens, the clipboard must stay untouched, as the password has no
        // reason to be there.
        QCOMPARE(m_pressePapiers.contenu, copie ? m_identifiants->message() : QString());
        // Closing clears the clipboard after an automatic copy just as after one the user asked
        // for.
        m_identifiants->fermer();
        QCOMPARE(m_pressePapiers.contenu, QString());
    }

    // The sheet is written for the owner only and goes with the dialog.
    void feuilleRetireeALaFermeture()
    {
        m_identifiants->ouvrir(cree(QJsonValue::Null, u"awa@ecole.test"_s), u"Lycée Moderne"_s);
        QCOMPARE(m_identifiants->telechargerPdf(), u"PDF téléchargé."_s);
        QVERIFY(!m_identifiants->pdfEnCours());
        QCOMPARE(m_opener.chemins.size(), 1);
        // Taken before closing, since the file has to be looked for once it should be gone.
        const QString chemin = m_opener.chemins.first();
        QCOMPARE(QFileInfo(chemin).fileName(), u"identifiants-staff.pdf"_s);
        // Masks the group and other bits and expects none set, because the sheet carries a
        // password in clear text.
        QCOMPARE(QFile::permissions(chemin) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
        m_identifiants->fermer();
        QVERIFY(!QFileInfo::exists(chemin));
        // The folder made for the sheet goes too, so no empty folder is left behind.
        QVERIFY(!QFileInfo::exists(QFileInfo(chemin).absolutePath()));
    }

    void feuilleIllisible()
    {
        // The opener reports that the document could not be opened. The user gets the error text,
        // and the busy flag has to fall as on success.
        m_opener.reponse = false;
        m_identifiants->ouvrir(cree(u"M-001"_s, u"awa@ecole.test"_s), std::nullopt);
        QCOMPARE(m_identifiants->telechargerPdf(), u"Impossible de générer le PDF."_s);
        QVERIFY(!m_identifiants->pdfEnCours());
    }

    void feuille_data()
    {
        QTest::addColumn<std::optional<QString>>("etablissement");
        QTest::addColumn<QJsonValue>("matricule");
        QTest::newRow("complète") << std::optional<QString>(u"Lycée Moderne"_s) << QJsonValue(u"M-001"_s);
        // An establishment of two spaces is used rather than an empty optional, because the test
        // reads the value directly.
        QTest::newRow("sans établissement ni matricule") << std::optional<QString>(u"  "_s) << QJsonValue(QJsonValue::Null);
    }

    void feuille()
    {
        QFETCH(std::optional<QString>, etablissement);
        QFETCH(QJsonValue, matricule);
        const QByteArray pdf = genererPdfIdentifiantsStaff(cree(matricule, u"awa@ecole.test"_s), etablissement);
        // The sheet has to fit on one page, whichever optional values are present.
        QCOMPARE(pdf_texte::pages(pdf).size(), 1);
        // Text taken out of a PDF has irregular spaces and line breaks; collapsing them lets the
        // phrases below match.
        const QString texte = pdf_texte::texte(pdf).simplified();
        QVERIFY2(texte.contains(u"Identifiants de connexion"_s), qPrintable(texte));
        QVERIFY(texte.contains(u"Gérer en toute simplicité"_s));
        QVERIFY(texte.contains(u"Tmp-9x#2"_s));
        QVERIFY(texte.contains(u"Document confidentiel — usage interne uniquement."_s));
        // The name must appear in the first row and be absent in the second, where trimming leaves
        // an empty text. The optional is dereferenced unchecked, so a new row must hold a value.
        QCOMPARE(texte.contains(u"Lycée Moderne"_s), etablissement->trimmed() == u"Lycée Moderne"_s);
        QVERIFY(texte.contains(matricule.isNull() ? u"Matricule —"_s : u"Matricule M-001"_s));
        const QString infos = pdf_texte::infos(pdf);
        QVERIFY(infos.contains(u"Identifiants VELARO - Awa Koné"_s));
        // 419.53 x 595.28 points is A5, 148 x 210 mm. Either form is accepted, as the information
        // text may give the size or the format's name.
        QVERIFY(infos.contains(u"419.53 x 595.28"_s) || infos.contains(u"A5"_s));
        // Qt replaces a missing font with another without raising an error, so the name is checked
        // in the finished document.
        QVERIFY(pdf_texte::polices(pdf).contains(u"Nunito"_s));
    }
};

// Creates a GUI application object when Qt GUI is linked, unlike the guiless variant, which gives
// a QCoreApplication; Qt's font handling needs the former.
QTEST_MAIN(UtilisateursTest)

#include "utilisateurs_test.moc"
