// A manager works on the fees screen's controller against velaro-server: a new line receives a
// three-month recurrence that reaches the local store with a sync and a student's schedule, online
// and offline; asking again adds nothing; a line whose instalment is refused is never created twice;
// a recurrence dialog closed while its request runs is left alone.

#include "core/network/api_error.h"
#include "core/offline/local_db.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/frais/application/controleur_frais.h"
#include "features/frais/application/formulaire_ligne.h"
#include "features/frais/application/modele_recurrence.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/real_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Client : ClientE2e {
    using ClientE2e::ClientE2e;
    ControleurFrais controleur { frais, classes, clock };

    std::optional<LigneFacturation> ligne(const QString &libelle)
    {
        for (const LigneFacturation &l : TestTask::await(frais.lister())) {
            if (l.libelle() == libelle)
                return l;
        }
        return std::nullopt;
    }
    int nombre(const QString &libelle)
    {
        int n = 0;
        for (const LigneFacturation &l : TestTask::await(frais.lister()))
            n += l.libelle() == libelle ? 1 : 0;
        return n;
    }
    // Generates through a model as the dialog does; the instalments made, or -1 on a refusal.
    int generer(const LigneFacturation &l, const QString &debut, const QString &fin)
    {
        ModeleRecurrence m;
        m.setLigne(QVariant::fromValue(l));
        m.setMontant(u"7 000"_s);
        m.setJour(u"10"_s);
        m.setDebut(debut);
        m.setFin(fin);
        QSignalSpy genere(&m, &ModeleRecurrence::genere);
        TestTask::await(controleur.genererRecurrenceTache(&m), 20000);
        if (!m.erreur().isEmpty()) {
            qWarning() << m.erreur();
            return -1;
        }
        return genere.isEmpty() ? -1 : genere.first().first().toInt();
    }
};

QStringList echeancesDe(const EleveDetail &d, const QString &prefixe)
{
    QStringList out;
    for (const EcheanceSituation &e : d.echeancier()) {
        if (e.libelle().startsWith(prefixe))
            out << e.dateLimite() + u" "_s + QString::number(e.montant());
    }
    out.sort();
    return out;
}

} // namespace

class FraisRecurrenceE2eTest : public QObject {
    Q_OBJECT

private:
    RealServer m_server;

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), "velaro-server did not start"); }

    void recurrenceReachesTheSchedule()
    {
        Client c(m_server.baseUrl());
        QVERIFY(c.connecterDemo(u"gerant@demo.velaro.test"_s));

        FormulaireLigne f;
        f.setLibelle(u"  Goûter  "_s);
        QVERIFY(f.valider());
        QCOMPARE(TestTask::await(c.controleur.creerLigneTache(&f)), u"Goûter"_s);
        const std::optional<LigneFacturation> cree = c.ligne(u"Goûter"_s);
        QVERIFY(cree);
        QCOMPARE(cree->totalEcheances(), 0);
        QCOMPARE(cree->ordreAffichage(), 10);

        QCOMPARE(c.generer(*cree, u"2027-01-01"_s, u"2027-03-31"_s), 3);
        const std::optional<LigneFacturation> mensuelle = c.ligne(u"Goûter"_s);
        QVERIFY(mensuelle->mensuelle());
        QCOMPARE(mensuelle->recurrenceJour(), std::optional<qint64>(10));
        QCOMPARE(mensuelle->totalEcheances(), 3);
        // The same months again: nothing added, and the day is not sent a second time.
        QCOMPARE(c.generer(*mensuelle, u"2027-01-01"_s, u"2027-03-31"_s), 0);
        QCOMPARE(c.ligne(u"Goûter"_s)->totalEcheances(), 3);

        // After a sync the local store holds the three instalments, and a student's schedule shows them.
        TestTask::await(c.sync.syncNow());
        QStringList locales;
        for (const QJsonObject &e :
            c.offline.db()->listPayloads(u"echeances"_s, u"classe_id IS NULL"_s, {})) {
            if (e.value("ligne_facturation_id"_L1).toString() == cree->id())
                locales << e.value("date_limite"_L1).toString();
        }
        locales.sort();
        QCOMPARE(locales, (QStringList { u"2027-01-10"_s, u"2027-02-10"_s, u"2027-03-10"_s }));
        const EleveListResult page
            = TestTask::await(c.eleves.lister(std::nullopt, 1, u"actifs"_s, std::nullopt));
        QVERIFY(!page.items().isEmpty());
        const EleveDetail detail = TestTask::await(c.eleves.obtenir(page.items().first().id()));
        QCOMPARE(echeancesDe(detail, u"Goûter — "_s),
            (QStringList { u"2027-01-10 7000"_s, u"2027-02-10 7000"_s, u"2027-03-10 7000"_s }));

        // Offline, the schedule read from the store shows the same school-wide instalments and total.
        c.connectivity.setOnline(false);
        const EleveDetail horsLigne = TestTask::await(c.eleves.obtenir(page.items().first().id()));
        QCOMPARE(echeancesDe(horsLigne, u"Goûter — "_s), echeancesDe(detail, u"Goûter — "_s));
        QCOMPARE(horsLigne.totalDu(), detail.totalDu());
    }

    void refusedInstalmentNeverDuplicatesTheLine()
    {
        Client c(m_server.baseUrl());
        QVERIFY(c.connecterDemo(u"gerant@demo.velaro.test"_s));

        FormulaireLigne f;
        f.setLibelle(u"Conseil d’École"_s);
        f.setMontant(u"10 000 000 000 000 000"_s); // beyond what the server accepts
        f.setDateLimite(u"2026-12-01"_s);
        QVERIFY(f.valider());
        const std::optional<ApiError> refus = TestTask::failure<ApiError>(c.controleur.creerLigneTache(&f));
        QVERIFY(refus);
        QVERIFY2(refus->message().startsWith(u"La ligne «\u202FConseil d’École\u202F» est créée, sans son échéance"_s),
            qPrintable(refus->message()));
        QVERIFY(!f.ligneCreeeId().isEmpty());
        QVERIFY(!f.occupe());
        QCOMPARE(c.nombre(u"Conseil d’École"_s), 1);

        // The second attempt only adds the instalment to that line.
        f.setMontant(u"1 500"_s);
        QVERIFY(f.valider());
        QCOMPARE(TestTask::await(c.controleur.creerLigneTache(&f)), u"Conseil d’École"_s);
        QCOMPARE(c.nombre(u"Conseil d’École"_s), 1);
        const std::optional<LigneFacturation> l = c.ligne(u"Conseil d’École"_s);
        QCOMPARE(l->id(), f.ligneCreeeId());
        QCOMPARE(l->totalEcheances(), 1);
        QCOMPARE(l->montantTotalIndicatif(), std::optional<qint64>(1500));
    }

    // The dialog closes (its model goes) while the request runs: the operation finishes, reloads
    // the lines, and touches nothing of the model.
    void modelGoneMidRequest()
    {
        Client c(m_server.baseUrl());
        QVERIFY(c.connecterDemo(u"gerant@demo.velaro.test"_s));
        FormulaireLigne f;
        f.setLibelle(u"Transport"_s);
        QVERIFY(f.valider());
        TestTask::await(c.controleur.creerLigneTache(&f));
        // The creation's own reload ends first: its end must not pass for the generation's.
        QTRY_VERIFY_WITH_TIMEOUT(!c.controleur.chargement(), 20000);

        auto *m = new ModeleRecurrence;
        m->setLigne(QVariant::fromValue(*c.ligne(u"Transport"_s)));
        m->setMontant(u"5000"_s);
        m->initialiserPeriode(u"2026-12-16"_s);
        QSignalSpy chargement(&c.controleur, &ControleurFrais::chargementChanged);
        c.controleur.genererRecurrence(m);
        QVERIFY(m->occupe());
        delete m;
        QTRY_VERIFY_WITH_TIMEOUT(!chargement.isEmpty() && !c.controleur.chargement(), 20000);
        QCOMPARE(c.ligne(u"Transport"_s)->totalEcheances(), 9);
    }
};

QTEST_GUILESS_MAIN(FraisRecurrenceE2eTest)
#include "frais_recurrence_e2e_test.moc"
