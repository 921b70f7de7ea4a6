// The balances a person offline sees against the ones the real velaro-server shows: for every student
// of the demo school, the offline list's and file's figures equal the server's after a sync; a payment
// collected offline shows in the offline figures as the server then records it; after its push, the
// figures agree again.

#include "core/network/api_error.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/real_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString figures(const EleveListItem &i)
{
    return u"%1 liste: inscription %2 dû %3 payé %4 reste %5 trop %6 inscription payée %7"_s.arg(i.id(),
        i.inscriptionId().value_or(u"-"_s), QString::number(i.totalDu()), QString::number(i.totalPaye()),
        QString::number(i.resteAPayer()), QString::number(i.tropPercu()),
        i.fraisInscriptionPayes() ? u"oui"_s : u"non"_s);
}

QString figures(const EleveDetail &d)
{
    QString out = u"%1 fiche: inscription %2 dû %3 payé %4 reste %5 trop %6 inscription payée %7"_s.arg(
        d.eleve().id(), d.inscription().id(), QString::number(d.totalDu()), QString::number(d.totalPaye()),
        QString::number(d.resteAPayer()), QString::number(d.tropPercu()),
        d.fraisInscriptionPayes() ? u"oui"_s : u"non"_s);
    for (const EcheanceSituation &e : d.echeancier()) {
        out += u" | %1 %2 payé %3 reste %4 état %5"_s.arg(e.echeanceId(), QString::number(e.montant()),
            QString::number(e.montantPaye()), QString::number(e.reste()), QString::number(int(e.etat())));
    }
    for (const SituationLigneFacturation &l : d.lignes())
        out += u" | ligne %1 reste %2"_s.arg(l.ligneId(), QString::number(l.reste()));
    return out;
}

// Every student's list and file figures, as the repositories answer with the current connectivity.
QStringList toutesLesFigures(ClientE2e &c)
{
    QStringList out;
    const QList<EleveListItem> items = TestTask::await(c.eleves.listerTous(std::nullopt, u"tous"_s, std::nullopt), 60000);
    for (const EleveListItem &i : items) {
        out << figures(i);
        if (i.inscriptionId())
            out << figures(TestTask::await(c.eleves.obtenir(i.id()), 30000));
    }
    return out;
}

QStringList figuresServeur(ClientE2e &c)
{
    c.connectivity.setOnline(true);
    return toutesLesFigures(c);
}

QStringList figuresHorsLigne(ClientE2e &c)
{
    c.connectivity.setOnline(false);
    if (!QTest::qWaitFor([&c] { return c.sync.statusText() == u"offline"_s; }, 10000))
        return { u"the sync did not go offline"_s };
    return toutesLesFigures(c);
}

// The lines that differ, for a readable failure.
QString ecarts(const QStringList &attendu, const QStringList &obtenu)
{
    QStringList out;
    for (qsizetype i = 0; i < std::max(attendu.size(), obtenu.size()) && out.size() < 6; ++i) {
        const QString a = attendu.value(i), b = obtenu.value(i);
        if (a != b)
            out << u"serveur:   "_s + a << u"hors ligne: "_s + b;
    }
    return out.join(u'\n');
}

} // namespace

class SoldesHorsLigneE2eTest : public QObject {
    Q_OBJECT

private slots:
    void offlineFiguresEqualTheServers();
};

void SoldesHorsLigneE2eTest::offlineFiguresEqualTheServers()
{
    RealServer server;
    QVERIFY2(server.start(), "velaro-server did not start");
    ClientE2e c(server.baseUrl());
    QVERIFY(c.connecterDemo(u"secretaire@demo.velaro.test"_s));

    const QStringList serveur = figuresServeur(c);
    QVERIFY(serveur.size() > 100);
    const QStringList horsLigne = figuresHorsLigne(c);
    QVERIFY2(horsLigne == serveur, qPrintable(ecarts(serveur, horsLigne)));

    // A student who still owes on at least two instalments, and whose registration fee is open or
    // whose next instalment the payment more than covers.
    std::optional<EleveDetail> choisi;
    qint64 montant = 0;
    for (const EleveListItem &i :
        TestTask::await(c.eleves.listerTous(std::nullopt, u"actifs"_s, std::nullopt), 60000)) {
        if (i.resteAPayer() <= 0)
            continue;
        const EleveDetail d = TestTask::await(c.eleves.obtenir(i.id()));
        QList<qint64> ouverts;
        for (const EcheanceSituation &e : d.echeancier()) {
            if (e.reste() > 0)
                ouverts << e.reste();
        }
        if (ouverts.size() >= 2) {
            choisi = d;
            // Pays off the first open instalment and part of the second.
            montant = ouverts.at(0) + ouverts.at(1) / 2;
            break;
        }
    }
    QVERIFY2(choisi, "no demo student owes on two instalments");

    // Offline: the payment is in the offline figures at once, spread over the schedule.
    const PaiementResult r = TestTask::await(c.paiements.encaisser(
        choisi->inscription().id(), std::nullopt, ModePaiement::especes, montant, std::nullopt, std::nullopt));
    QVERIFY(r.paiement().estProvisoire());
    const QStringList apresPaiement = toutesLesFigures(c);
    QVERIFY(apresPaiement != horsLigne);
    const EleveDetail local = TestTask::await(c.eleves.obtenir(choisi->eleve().id()));
    QCOMPARE(local.totalPaye(), choisi->totalPaye() + montant);
    QCOMPARE(local.echeancier().size(), choisi->echeancier().size());

    // Back online: the push; the server's figures are the ones shown offline before it.
    c.connectivity.setOnline(true);
    QTRY_COMPARE_WITH_TIMEOUT(c.sync.pending(), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(c.sync.statusText() == u"idle"_s, 30000);
    const QStringList serveurApres = figuresServeur(c);
    QVERIFY2(apresPaiement == serveurApres, qPrintable(ecarts(serveurApres, apresPaiement)));

    // And the mirror, once the server's allocations are pulled, still agrees.
    TestTask::await(c.sync.syncNow());
    const QStringList horsLigneApres = figuresHorsLigne(c);
    QVERIFY2(horsLigneApres == serveurApres, qPrintable(ecarts(serveurApres, horsLigneApres)));
}

QTEST_MAIN(SoldesHorsLigneE2eTest)
#include "soldes_hors_ligne_e2e_test.moc"
