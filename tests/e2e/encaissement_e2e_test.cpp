// A collection at the desk, through the program's own dialog, against velaro-server: the cashier
// collects a student's enrolment fee in cash with change to give back (amount typed, Enter, Enter),
// the receipt's bytes are fetched and opened, and the student's balance and the dashboard's are
// lower afterwards. Then the same offline: a provisional receipt opens, and once back online the
// sync leaves exactly one payment on the server.

#include "app/app_state.h"
#include "app/demarrage.h"
#include "core/network/secure_store.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_snapshot_controller.h"
#include "features/auth/application/auth_controller.h"
#include "features/dashboard/domain/synthese_dashboard.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/application/modele_encaissement.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/pdf_texte.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelaroPlugin)

using namespace Qt::StringLiterals;

class EncaissementE2eTest : public QObject {
    Q_OBJECT

private:
    void taper(const char *texte)
    {
        for (const char *c = texte; *c; ++c)
            QTest::keyClick(m_fenetre, *c);
    }

    QObject *trouver(const QString &nom) const { return m_fenetre->findChild<QObject *>(nom); }

    bool ouvert(const QString &nom) const
    {
        QObject *o = trouver(nom);
        return o && o->property("opened").toBool();
    }

    bool focalise(const QString &nom) const
    {
        QObject *o = trouver(nom);
        return o && o->property("activeFocus").toBool();
    }

    // A screen in the window that calls Encaissement.encaisserPour and keeps what it gives.
    QQuickItem *ecran()
    {
        QQmlComponent composant(m_engine.get());
        composant.setData("import QtQuick\nimport Velaro\n"
                          "Item { property var resultat: undefined\n"
                          "  function encaisser(d) { Encaissement.encaisserPour(this, d, r => resultat = r) } }",
            QUrl());
        auto *item = qobject_cast<QQuickItem *>(composant.create());
        if (!item)
            qWarning() << composant.errors();
        item->setParentItem(m_fenetre->contentItem());
        return item;
    }

    // Opens the dialog for the student, types the amount (and what was handed over), Enter, Enter;
    // gives the PaiementResult.
    std::optional<PaiementResult> encaisserAuClavier(const EleveDetail &detail, const char *montant, const char *remis)
    {
        QQuickItem *e = ecran();
        QMetaObject::invokeMethod(e, "encaisser", Q_ARG(QVariant, QVariant::fromValue(detail)));
        if (!QTest::qWaitFor([&] { return ouvert(u"paiementDialog"_s) && focalise(u"saisieMontant"_s); }, 5000))
            return std::nullopt;
        taper(montant);
        if (remis)
            trouver(u"champRemis"_s)->setProperty("texte", QString::fromLatin1(remis));
        QTest::keyClick(m_fenetre, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return ouvert(u"confirmationPaiement"_s) && focalise(u"boutonConfirmer"_s); }, 5000))
            return std::nullopt;
        QTest::keyClick(m_fenetre, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return e->property("resultat").isValid(); }, 30000))
            return std::nullopt;
        const QVariant r = e->property("resultat");
        delete e;
        if (!r.canConvert<PaiementResult>())
            return std::nullopt;
        return r.value<PaiementResult>();
    }

    RealServer m_server;
    QTemporaryDir m_dossier;
    FakeConnectivity *m_connectivite = nullptr;
    RecordingDocumentOpener *m_ouvreur = nullptr;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_fenetre = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QQuickStyle::setStyle(u"Material"_s);
        chargerPolicesNunito();

        AppServices services;
        services.secureStore = std::make_unique<MemorySecureStore>();
        auto connectivite = std::make_unique<FakeConnectivity>(true);
        m_connectivite = connectivite.get();
        services.connectivity = std::move(connectivite);
        auto ouvreur = std::make_unique<RecordingDocumentOpener>();
        m_ouvreur = ouvreur.get();
        services.documentOpener = std::move(ouvreur);
        services.paths = std::make_unique<FixedAppPaths>(m_dossier.path());
        services.apiBase = m_server.baseUrl();
        m_state = std::make_unique<AppState>(std::move(services));
        AppState::definirCourant(m_state.get());

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_engine->load(QUrl(u"qrc:/qt/qml/Velaro/app/VelaroApp.qml"_s));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_fenetre = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_fenetre);
        m_fenetre->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(m_fenetre));
        m_fenetre->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_fenetre));
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        AppState::definirCourant(nullptr);
        m_state.reset();
    }

    void enrolmentFeeWithChangeThenOffline()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_state->authController()->statusText(), u"unauthenticated"_s, 10000);
        TestTask::await(m_state->authController()->login(u"secretaire@demo.velaro.test"_s, u"velaro-demo"_s), 30000);
        SyncSnapshotController *sync = m_state->syncSnapshotController();
        QTRY_VERIFY_WITH_TIMEOUT(sync->hasLastSyncAt(), 30000);

        // A student whose enrolment fee is still open.
        ElevesRepository &eleves = *m_state->elevesRepository();
        std::optional<EleveDetail> detail;
        for (const QJsonObject &e : m_state->offlineFacade()->db()->listPayloads(u"eleves"_s)) {
            const EleveDetail d = TestTask::await(eleves.obtenir(e.value("id"_L1).toString()), 30000);
            if (ModeleEncaissement::montantInscription(d).value_or(0) >= 5000) {
                detail = d;
                break;
            }
        }
        QVERIFY2(detail, "no demo student owes an enrolment fee");
        const qint64 frais = *ModeleEncaissement::montantInscription(*detail);
        const qint64 remis = (frais / 10000 + 1) * 10000;
        const QString eleveId = detail->eleve().id();

        // The dashboard is shown: it reloads by itself after the collection.
        DashboardProvider *tableau = m_state->dashboardProvider();
        tableau->watch();
        QTRY_VERIFY_WITH_TIMEOUT(tableau->hasData(), 30000);
        const qint64 resteGlobal = tableau->data().value<SyntheseDashboard>().resteGlobal.value_or(0);

        const std::optional<PaiementResult> r = encaisserAuClavier(
            *detail, QByteArray::number(frais).constData(), QByteArray::number(remis).constData());
        QVERIFY(r);
        const Paiement p = r->paiement();
        QVERIFY2(!p.estProvisoire(), qPrintable(p.numeroRecu()));
        QCOMPARE(p.montant(), frais);
        QCOMPARE(p.monnaie(), std::optional<qint64>(remis - frais));

        // The receipt's bytes, opened under its number.
        QTRY_COMPARE_WITH_TIMEOUT(m_ouvreur->chemins.size(), 1, 30000);
        QVERIFY2(m_ouvreur->chemins.first().endsWith(u"/recu-"_s + p.numeroRecu() + u".pdf"_s),
            qPrintable(m_ouvreur->chemins.first()));
        QFile recu(m_ouvreur->chemins.first());
        QVERIFY(recu.open(QIODevice::ReadOnly));
        const QByteArray octets = recu.readAll();
        QVERIFY(octets.startsWith("%PDF"));
        QVERIFY(pdf_texte::texte(octets).contains(p.numeroRecu()));

        // Lower balances: the student's, and the dashboard's once reloaded.
        QCOMPARE(TestTask::await(eleves.obtenir(eleveId), 30000).resteAPayer(), detail->resteAPayer() - frais);
        QTRY_COMPARE_WITH_TIMEOUT(
            tableau->data().value<SyntheseDashboard>().resteGlobal.value_or(0), resteGlobal - frais, 30000);
        tableau->unwatch();

        // Offline: the same at the keyboard gives a provisional receipt drawn on the device.
        m_connectivite->setOnline(false);
        QTRY_COMPARE_WITH_TIMEOUT(sync->statusText(), u"offline"_s, 10000);
        const EleveDetail horsLigne = TestTask::await(eleves.obtenir(eleveId), 30000);
        const std::optional<PaiementResult> r2 = encaisserAuClavier(horsLigne, "1000", nullptr);
        QVERIFY(r2);
        const Paiement p2 = r2->paiement();
        QVERIFY2(p2.estProvisoire(), qPrintable(p2.numeroRecu()));
        QTRY_COMPARE_WITH_TIMEOUT(m_ouvreur->chemins.size(), 2, 30000);
        QVERIFY(m_ouvreur->chemins.last().endsWith(u"/recu-"_s + p2.numeroRecu() + u".pdf"_s));
        QFile provisoire(m_ouvreur->chemins.last());
        QVERIFY(provisoire.open(QIODevice::ReadOnly));
        QVERIFY(pdf_texte::texte(provisoire.readAll()).contains(u"REÇU PROVISOIRE"_s));

        // Back online: pushed once, one payment on the server under the dialog's id.
        m_connectivite->setOnline(true);
        QTRY_VERIFY_WITH_TIMEOUT(sync->pending() == 0 && sync->statusText() == u"idle"_s, 30000);
        int trouves = 0;
        for (const Paiement &q : TestTask::await(
                 m_state->paiementsRepository()->historique(detail->inscription().id()), 30000)) {
            if (q.id() == p2.id()) {
                ++trouves;
                QVERIFY(!q.estProvisoire());
            }
        }
        QCOMPARE(trouves, 1);
    }
};

QTEST_MAIN(EncaissementE2eTest)
#include "encaissement_e2e_test.moc"
