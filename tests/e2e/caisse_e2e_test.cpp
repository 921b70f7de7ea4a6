// A cashier's day against velaro-server: three payments (cash with change, mobile money with its
// reference, a cheque), the cheque cancelled by the administrator, a payment collected offline that
// holds the closing back until it is synchronised, the till closed with a 500 shortage and a comment
// (its report read back), the same closing id sent again, then receipts checked through the search
// palette's model: a genuine code, a cancelled one, an altered one and a provisional marker.

#include "common/code_verification.h"
#include "core/network/api_error.h"
#include "core/offline/offline_facade.h"
#include "core/utils/pdf_download_io.h"
#include "features/caisse/application/controleur_caisse.h"
#include "features/caisse/application/controleur_clotures.h"
#include "features/caisse/data/caisse_repository.h"
#include "features/paiements/application/modele_encaissement.h"
#include "features/recherche/application/controleur_palette_recherche.h"
#include "features/recherche/data/recherche_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/fake_clock.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Client = ClientDocumentsE2e;

QByteArray lire(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The palette as the user drives it: the text typed, the 250 ms let pass, the answer awaited.
struct Palette {
    RechercheRepository repository;
    FakeClock horloge;
    ControleurPaletteRecherche controleur { repository, horloge };

    explicit Palette(ApiClient &api)
        : repository(api)
    {
        controleur.ouvrir();
    }
    QString verifier(const QString &texte)
    {
        controleur.setProperty("texte", texte);
        horloge.advance(ControleurPaletteRecherche::delai);
        if (!QTest::qWaitFor(
                [this] { return controleur.etat() != ControleurPaletteRecherche::Etat::Chargement; }, 30000))
            return u"(no answer)"_s;
        if (controleur.etat() != ControleurPaletteRecherche::Etat::Verification)
            return u"(state %1: %2)"_s.arg(int(controleur.etat())).arg(controleur.message());
        return controleur.verdict();
    }
};

} // namespace

class CaisseE2eTest : public QObject {
    Q_OBJECT

private slots:
    void journeeDeCaisse()
    {
        // A failure of the server or of a reader names itself rather than "unhandled exception".
        try {
            _journee();
        } catch (const ApiError &e) {
            QFAIL(qPrintable(u"[%1] %2 (%3)"_s.arg(m_etape, e.code(), e.message())));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"[%1] %2"_s.arg(m_etape, QString::fromUtf8(e.what()))));
        }
    }

private:
    void _journee();
    QString m_etape;
};

void CaisseE2eTest::_journee()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    Client c(server.baseUrl());
    QVERIFY(c.connecterDemo(u"secretaire@demo.velaro.test"_s));

    // A student enrolled for the day's payments.
    const QList<Classe> classes = TestTask::await(c.classes.lister(), 30000);
    const auto classe = std::find_if(classes.begin(), classes.end(),
        [](const Classe &k) { return k.fraisInscriptionOk() && k.baremePret() && !k.estPleine(); });
    QVERIFY(classe != classes.end());
    ElevesRepository::NouvelEleve v;
    v.id = OfflineFacade::newId();
    v.classeId = classe->id();
    v.modeAcces = u"NORMAL"_s;
    v.nom = u"Caisse"_s;
    v.prenom = u"Mariam"_s;
    v.sexe = u"F"_s;
    v.parentNom = u"Issa Caisse"_s;
    v.parentTelephone = u"70 44 55 66"_s;
    const QString inscriptionId = TestTask::await(c.eleves.creer(v), 30000).inscription().id();

    const auto encaisser = [&](ModePaiement mode, qint64 montant, std::optional<qint64> remis,
                               std::optional<QString> reference) {
        return TestTask::await(c.paiements.encaisser(inscriptionId, std::nullopt, mode, montant, remis,
                                   reference, OfflineFacade::newId()),
            30000)
            .paiement();
    };
    m_etape = u"payments"_s;
    const Paiement especes = encaisser(ModePaiement::especes, 1000, 5000, std::nullopt);
    const Paiement mobile = encaisser(ModePaiement::mobileMoney, 2000, std::nullopt, u"OM-778899"_s);
    const Paiement cheque = encaisser(ModePaiement::cheque, 3000, std::nullopt, u"CHQ 0042"_s);
    QVERIFY(!especes.estProvisoire() && !mobile.estProvisoire() && !cheque.estProvisoire());

    m_etape = u"cancellation"_s;
    // The administrator, who alone may cancel, chooses this school and cancels the cheque.
    ClientE2e admin(server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(admin.session.statusText(), u"unauthenticated"_s, 10000);
    TestTask::await(admin.session.login(u"admin@demo.velaro.test"_s, u"velaro-demo"_s), 30000);
    const std::optional<QString> ecole = c.session.state().user()->etablissementId();
    QVERIFY(ecole);
    for (const EtablissementHub &e : admin.session.state().etablissementsHub()) {
        if (e.id() == *ecole)
            TestTask::await(admin.session.selectEtablissement(e.id()), 30000);
    }
    TestTask::await(admin.paiements.annuler(u"Chèque sans provision"_s, cheque.id()), 30000);

    m_etape = u"open period"_s;
    CaisseRepository caisse(c.api, c.offline);
    const ContexteCaisse contexte { [] { return u"XOF"_s; }, [] { return u"École de démonstration"_s; },
        [] { return u"Secrétaire"_s; } };
    ControleurCaisse ecran(caisse, c.documents, contexte);
    TestTask::await(ecran.chargerTache(), 30000);
    QCOMPARE(ecran.erreur(), QString());
    const auto recus = [](const QVariantList &lignes) {
        QStringList out;
        for (const QVariant &l : lignes)
            out << l.value<LigneCaisseVue>().recu;
        return out;
    };
    for (const Paiement &p : { especes, mobile, cheque })
        QVERIFY2(recus(ecran.paiements()).contains(p.numeroRecu()), qPrintable(p.numeroRecu()));
    QVERIFY(recus(ecran.annulations()).contains(cheque.numeroRecu()));
    QVERIFY(recus(ecran.remises()).contains(mobile.numeroRecu()));
    const qint64 attendu = ecran.periode()->attenduEspeces;
    QVERIFY(attendu >= 1000);

    m_etape = u"offline"_s;
    // Offline: a payment kept on the device holds the closing back, with the reason.
    c.connectivity.setOnline(false);
    const Paiement horsLigne = encaisser(ModePaiement::especes, 500, std::nullopt, std::nullopt);
    QVERIFY(horsLigne.estProvisoire());
    ecran.actualiserAttente();
    QCOMPARE(ecran.blocage(), u"Synchronisez d’abord\u202F: 1 paiement hors ligne en attente."_s);
    ecran.setTexteMontant(QString::number(attendu));
    QVERIFY(!TestTask::await(ecran.cloturerTache(), 30000));
    QVERIFY2(!ecran.erreurCloture().isEmpty(), "refused offline");
    c.connectivity.setOnline(true);
    TestTask::await(c.sync.syncNow(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
    ecran.actualiserAttente();
    QCOMPARE(ecran.blocage(), QString());

    m_etape = u"closing"_s;
    // Closed with a 500 shortage: refused without a comment, recorded with one, its report opened.
    TestTask::await(ecran.chargerTache(), 30000);
    const qint64 attenduFinal = ecran.periode()->attenduEspeces;
    QCOMPARE(attenduFinal, attendu + 500);
    ecran.setTexteMontant(QString::number(attenduFinal - 500));
    QCOMPARE(ecran.ecartTexte(), u"Manquant\u202F: 500 F CFA"_s);
    QVERIFY(!TestTask::await(ecran.cloturerTache(), 30000));
    ecran.setCommentaire(u"Pièce de 500 introuvable"_s);
    QVERIFY2(TestTask::await(ecran.cloturerTache(), 30000), qPrintable(ecran.erreurCloture()));
    const Cloture cloture = ecran.dernierRapport()->cloture;
    QCOMPARE(cloture.ecart, qint64(-500));
    QVERIFY(cloture.paiementIds.contains(horsLigne.id()));
    QCOMPARE(c.ouvreur.chemins.size(), 1);
    const QString rapport = pdf_texte::texte(lire(c.ouvreur.chemins.first())).simplified();
    for (const QString &attenduTexte :
        { QString(u"Clôture de caisse n° "_s + cloture.numero), u"Écart Manquant : 500 F CFA"_s,
            u"Commentaire : Pièce de 500 introuvable"_s, especes.numeroRecu(), u"OM-778899"_s,
            u"Annulations (1)"_s, u"Le caissier"_s, u"Le responsable"_s })
        QVERIFY2(rapport.contains(attenduTexte), qPrintable(attenduTexte + u"\n---\n"_s + rapport));
    // The screen shows the new period, empty, from the closing on.
    QVERIFY(ecran.paiements().isEmpty() && ecran.annulations().isEmpty());
    QCOMPARE(ecran.periode()->debut, std::optional<QDateTime>(cloture.fin));

    m_etape = u"same id"_s;
    // The same id again gives the same closing, not a second one.
    const Cloture encore = TestTask::await(
        caisse.cloturer(DemandeCloture { cloture.id, attenduFinal - 500, {}, u"Pièce de 500 introuvable"_s }),
        30000);
    QCOMPARE(encore.numero, cloture.numero);
    QCOMPARE(encore.id, cloture.id);
    // A new period: a difference without a comment is refused by the server too.
    encaisser(ModePaiement::especes, 1500, std::nullopt, std::nullopt);
    const std::optional<ApiError> refus = TestTask::failure<ApiError>(
        caisse.cloturer(DemandeCloture { OfflineFacade::newId(), 1000, {}, {} }));
    QVERIFY(refus);
    QCOMPARE(refus->statusCode(), std::optional<int>(422));

    m_etape = u"closings list"_s;
    // The manager sees the closing and prints it again.
    ApiClient gerant(server.baseUrl());
    TestTask::await(connecterDemo(gerant, u"gerant@demo.velaro.test"_s), 30000);
    CaisseRepository caisseGerant(gerant, c.offline);
    ControleurClotures liste(caisseGerant, c.documents, contexte);
    TestTask::await(liste.chargerTache(), 30000);
    QCOMPARE(liste.erreur(), QString());
    const auto trouvee = std::find_if(liste.clotures().begin(), liste.clotures().end(),
        [&](const Cloture &k) { return k.id == cloture.id; });
    QVERIFY(trouvee != liste.clotures().end());
    const QString reimpression
        = TestTask::await(liste.imprimerTache(int(trouvee - liste.clotures().begin())), 30000);
    QVERIFY(pdf_texte::texte(lire(reimpression)).contains(cloture.numero));

    m_etape = u"palette"_s;
    // Receipts checked through the palette: the codes come with the payments.
    const ApiResponse historique
        = TestTask::await(c.api.get(u"/inscriptions/"_s + inscriptionId + u"/paiements"_s), 30000);
    QHash<QString, QString> codes;
    for (const QJsonValue &p : historique.body.json().toArray())
        codes.insert(p[u"id"_s].toString(), p[u"code_verification"_s].toString());
    const QString code = codes.value(especes.id());
    QVERIFY2(code_verification::reconnaitre(code), qPrintable(code));
    Palette palette(c.api);
    QCOMPARE(palette.verifier(code.toLower()), u"Reçu authentique"_s);
    QVERIFY(palette.controleur.detailsVerdict().join(u'\n').contains(especes.numeroRecu()));
    QVERIFY2(palette.verifier(codes.value(cheque.id())).startsWith(u"Reçu annulé le "_s),
        qPrintable(palette.controleur.verdict()));
    QVERIFY(palette.controleur.verdict().endsWith(u"\u202F: Chèque sans provision"_s));
    // One symbol changed: unknown.
    QString altere = code;
    altere[altere.size() - 1] = altere.back() == u'A' ? u'B' : u'A';
    QCOMPARE(palette.verifier(altere), u"Reçu inconnu — il peut s’agir d’un faux"_s);
    // The provisional receipt's marker: the payment reached the server under its final number.
    const QString numeroFinal = [&] {
        for (const QJsonValue &p : historique.body.json().toArray())
            if (p[u"id"_s].toString() == horsLigne.id())
                return p[u"numero_recu"_s].toString();
        return QString();
    }();
    QCOMPARE(palette.verifier(code_verification::marqueurProvisoire(horsLigne.id())),
        u"Paiement reçu par le serveur\u202F: reçu "_s + numeroFinal);
    QCOMPARE(palette.verifier(u"P-0000000000"_s), u"Paiement pas encore reçu par le serveur"_s);
}

QTEST_MAIN(CaisseE2eTest)
#include "caisse_e2e_test.moc"
