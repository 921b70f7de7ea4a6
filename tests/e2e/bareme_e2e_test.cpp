// A manager sets up a class against velaro-server through the client's repositories: creates it,
// builds its fee scale with the wizard's rules (registration 25 000, tuition 180 000 over nine
// months), enrols a student and reads the instalments in the student's schedule; a save that the
// server refuses for one fee type leaves the whole previous scale.

#include "core/network/api_error.h"
#include "features/classes/domain/bareme_regles.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/real_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList resume(const QList<Echeance> &echeances)
{
    QStringList out;
    for (const Echeance &e : echeances)
        out << u"%1 %2 %3 %4"_s.arg(e.typeWire(), e.libelle()).arg(e.montant()).arg(e.dateLimiteTexte());
    return out;
}

} // namespace

class BaremeE2eTest : public QObject {
    Q_OBJECT

private slots:
    void classScaleAndStudentSchedule();
};

void BaremeE2eTest::classScaleAndStudentSchedule()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    ClientE2e c(server.baseUrl());
    QVERIFY(c.connecterDemo(u"gerant@demo.velaro.test"_s));

    const Classe classe = TestTask::await(c.classes.creer(u"6ème Essai"_s, 40));
    QVERIFY(!classe.baremePret());

    const QDate aujourdhui = QDate::currentDate();
    const BaremeRegles::Generation g
        = BaremeRegles::genererPeriodes(ModeDecoupage::mensuel9, 25000, 180000, aujourdhui);
    QVERIFY(g.erreur.isEmpty());
    QList<PeriodeDraft> autres { { .ordre = 0,
        .type = TypeFrais::autre,
        .libelle = u"Tenue"_s,
        .montant = 7500,
        .dateLimite = aujourdhui.addDays(30) } };
    const BaremeRegles::Validation v = BaremeRegles::validerBareme(g.periodes, autres, 180000);
    QVERIFY(v.erreur.isEmpty());
    const QList<Echeance> bareme = TestTask::await(c.classes.remplacerBareme(classe.id(), v.liste));
    QCOMPARE(bareme.size(), 11);
    QCOMPARE(bareme.first().libelle(), u"Frais d’inscription"_s);
    QCOMPARE(bareme.at(1).montant(), 20000);
    QCOMPARE(bareme.last().libelle(), u"Tenue"_s);
    QCOMPARE(resume(TestTask::await(c.classes.listerEcheances(classe.id()))), resume(bareme));
    const Classe prete = TestTask::await(c.classes.obtenir(classe.id()));
    QVERIFY(prete.baremePret());
    QCOMPARE(prete.totalAnnee(), 25000 + 180000 + 7500);

    // The other fee removed from the scale is no longer billed.
    QList<PeriodeDraft> sansTenue = v.liste;
    sansTenue.removeLast();
    QCOMPARE(TestTask::await(c.classes.remplacerBareme(classe.id(), sansTenue)).size(), 10);
    QCOMPARE(TestTask::await(c.classes.obtenir(classe.id())).totalAnnee(), 205000);

    // Enrolled (by the secretary: the manager runs classes, not students), a student owes exactly
    // that scale.
    ClientE2e secretariat(server.baseUrl());
    QVERIFY(secretariat.connecterDemo(u"secretaire@demo.velaro.test"_s));
    ElevesRepository::NouvelEleve nouvel;
    nouvel.classeId = classe.id();
    nouvel.modeAcces = u"NORMAL"_s;
    nouvel.nom = u"Bamba"_s;
    nouvel.prenom = u"Aya"_s;
    nouvel.parentNom = u"Fatou Bamba"_s;
    nouvel.parentTelephone = u"+225 07 08 09 10 11"_s;
    const EleveDetail detail = TestTask::await(secretariat.eleves.creer(nouvel));
    const EleveDetail relu = TestTask::await(secretariat.eleves.obtenir(detail.eleve().id()));
    QCOMPARE(relu.totalDu(), 205000);
    QStringList echeancier;
    for (const EcheanceSituation &e : relu.echeancier())
        echeancier << u"%1 %2 %3"_s.arg(e.libelle()).arg(e.montant()).arg(e.dateLimite());
    QStringList attendu;
    for (const PeriodeDraft &p : g.periodes)
        attendu << u"%1 %2 %3"_s.arg(p.libelle).arg(p.montant).arg(dateVersApi(p.dateLimite));
    QCOMPARE(echeancier, attendu);

    // The server refuses the tuition of a new scale: nothing of it is kept, registration included.
    const QList<Echeance> avant = TestTask::await(c.classes.listerEcheances(classe.id()));
    QList<PeriodeDraft> refusee = sansTenue;
    refusee[0].montant = 30000;
    refusee[5].montant = 0;
    refusee.append({ .ordre = 0,
        .type = TypeFrais::autre,
        .libelle = u"Cantine"_s,
        .montant = 5000,
        .dateLimite = aujourdhui.addDays(10) });
    const std::optional<ApiError> e
        = TestTask::failure<ApiError>(c.classes.remplacerBareme(classe.id(), refusee));
    QVERIFY(e);
    QCOMPARE(e->code(), u"VALIDATION_ERROR"_s);
    QCOMPARE(resume(TestTask::await(c.classes.listerEcheances(classe.id()))), resume(avant));
    QCOMPARE(TestTask::await(c.classes.obtenir(classe.id())).totalAnnee(), 205000);
}

QTEST_GUILESS_MAIN(BaremeE2eTest)
#include "bareme_e2e_test.moc"
