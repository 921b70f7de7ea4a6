/*
 * Checks how ThemeController restores, migrates, saves and toggles a user's theme mode over a
 * secure store. Some tests use a MemorySecureStore and compare its content afterwards; others use
 * HeldSecureStore, which wraps one to count reads and suspend them, so that a test can act in the
 * middle of a restore. appliquerPourUtilisateur stands for both sign-in, with an id, and sign-out,
 * with std::nullopt. A save started by definir or basculer is not awaited by its caller, so the
 * event loop may have to run before the store shows it.
 */
#include "core/network/secure_store.h"
#include "core/session/theme_controller.h"

#include "support/await_task.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A store whose reads can be held until the test lets them go, and which counts them.
class HeldSecureStore : public QObject, public SecureStore {
    Q_OBJECT

public:
    // The read is counted on entry, so held reads count too. Once woken it checks tenir again and
    // goes on only if the flag is down.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++lectures;
        while (tenir)
            co_await qCoro(this, &HeldSecureStore::relache);
        co_return co_await memoire.read(std::move(key));
    }
    // Writes and removals go straight through even while reads are held.
    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await memoire.write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { co_await memoire.remove(std::move(key)); }

    // The flag goes down before the signal, because a woken read tests it again and would
    // otherwise wait on. It stays down, so later reads do not wait either.
    void relacher()
    {
        tenir = false;
        emit relache();
    }

    // Tests write here directly to prepare or change values, which leaves the read count alone.
    MemorySecureStore memoire;
    bool tenir = false;
    int lectures = 0;

signals:
    void relache();
};

using Mode = ThemeController::Mode;

} // namespace

class ThemeControllerTest : public QObject {
    Q_OBJECT

private slots:
    void restaureEtMigre_data();
    void restaureEtMigre();
    void secondUtilisateurApresLaCleCommune();
    void memeUtilisateurSansRelire();
    void erreurDeStockageDonneSysteme();
    void basculerDepuisSystemeSombre();
    void definirSansUtilisateurNEcritRien();
    void lectureDepasseeIgnoree_data();
    void lectureDepasseeIgnoree();
    void modeImpose();
};

using Valeurs = QHash<QString, QString>;

// The rows fix an order of precedence: the user's current key, the user's older key, then the two
// common keys. When an older key wins, its value moves to the user's current key and the older one
// is removed; keys that did not win stay untouched.
void ThemeControllerTest::restaureEtMigre_data()
{
    QTest::addColumn<Valeurs>("avant");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Valeurs>("apres");

    const QString cle = u"velaro_theme_mode_u1"_s;
    // Every older key holds another value, so the row shows which one wins.
    QTest::newRow("clé de l’utilisateur")
        << Valeurs { { cle, u"sombre"_s }, { u"korvo_theme_mode_u1"_s, u"clair"_s }, { u"velaro_theme_mode"_s, u"clair"_s } }
        << Mode::Sombre
        << Valeurs { { cle, u"sombre"_s }, { u"korvo_theme_mode_u1"_s, u"clair"_s }, { u"velaro_theme_mode"_s, u"clair"_s } };
    QTest::newRow("ancienne clé de l’utilisateur")
        << Valeurs { { u"korvo_theme_mode_u1"_s, u"sombre"_s }, { u"velaro_theme_mode"_s, u"clair"_s } }
        << Mode::Sombre << Valeurs { { cle, u"sombre"_s }, { u"velaro_theme_mode"_s, u"clair"_s } };
    QTest::newRow("clé commune velaro")
        << Valeurs { { u"velaro_theme_mode"_s, u"clair"_s }, { u"korvo_theme_mode"_s, u"sombre"_s } }
        << Mode::Clair << Valeurs { { cle, u"clair"_s }, { u"korvo_theme_mode"_s, u"sombre"_s } };
    QTest::newRow("clé commune korvo") << Valeurs { { u"korvo_theme_mode"_s, u"sombre"_s } } << Mode::Sombre
                                       << Valeurs { { cle, u"sombre"_s } };
    // A stored system mode is migrated like any other value, unlike the next row, which gives the
    // same mode but must write nothing.
    QTest::newRow("valeur systeme migrée")
        << Valeurs { { u"velaro_theme_mode"_s, u"systeme"_s } } << Mode::Systeme << Valeurs { { cle, u"systeme"_s } };
    QTest::newRow("aucune") << Valeurs {} << Mode::Systeme << Valeurs {};
}

void ThemeControllerTest::restaureEtMigre()
{
    QFETCH(Valeurs, avant);
    QFETCH(Mode, mode);
    QFETCH(Valeurs, apres);

    MemorySecureStore store;
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        TestTask::await(store.write(it.key(), it.value()));
    // No user is set yet, so the definir call below must save nothing; the last row, which expects
    // an empty store, would show a stray key.
    ThemeController theme(store);
    // Start from the other brightness, so that every row has to set its mode.
    theme.definir(mode == Mode::Sombre ? Mode::Clair : Mode::Sombre);
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    QCOMPARE(theme.mode(), mode);
    QCOMPARE(theme.utilisateur(), u"u1"_s);
    // Comparing the whole content catches a missing write as well as an old key left behind.
    QCOMPARE(store.values(), apres);
}

// The common key serves only the first user to sign in: u1 takes over "sombre" and the key
// disappears, so u2 gets the system mode and no key of its own.
void ThemeControllerTest::secondUtilisateurApresLaCleCommune()
{
    MemorySecureStore store;
    TestTask::await(store.write(u"velaro_theme_mode"_s, u"sombre"_s));
    ThemeController theme(store);
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    QCOMPARE(theme.mode(), Mode::Sombre);

    TestTask::await(theme.appliquerPourUtilisateur(std::nullopt));
    // The mode is reset on sign-out, so the result for u2 cannot be a leftover from u1.
    QCOMPARE(theme.mode(), Mode::Systeme);
    QCOMPARE(theme.utilisateur(), std::nullopt);
    TestTask::await(theme.appliquerPourUtilisateur(u"u2"_s));
    QCOMPARE(theme.mode(), Mode::Systeme);
    QCOMPARE(store.values(), (Valeurs { { u"velaro_theme_mode_u1"_s, u"sombre"_s } }));
}

// Applying the user already in place must not read again, so the value changed directly in the
// store goes unseen.
void ThemeControllerTest::memeUtilisateurSansRelire()
{
    HeldSecureStore store;
    ThemeController theme(store);
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    const int lectures = store.lectures;
    // If the first call had read nothing, the equal counts below would prove nothing.
    QVERIFY(lectures > 0);
    TestTask::await(store.memoire.write(u"velaro_theme_mode_u1"_s, u"sombre"_s));
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    QCOMPARE(store.lectures, lectures);
    QCOMPARE(theme.mode(), Mode::Systeme);
}

void ThemeControllerTest::erreurDeStockageDonneSysteme()
{
    MemorySecureStore store;
    TestTask::await(store.write(u"velaro_theme_mode_u1"_s, u"sombre"_s));
    ThemeController theme(store);
    // Sets a mode that is neither the stored one nor the expected one, so Systeme can come only
    // from handling the failed read.
    theme.definir(Mode::Clair);
    store.setFailure(u"trousseau verrouillé"_s);
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    QCOMPARE(theme.mode(), Mode::Systeme);
    // Saving fails silently: the mode still changes for this run.
    theme.definir(Mode::Sombre);
    QCOMPARE(theme.mode(), Mode::Sombre);
    // Gives the save started above a turn of the loop to fail in while the store and the
    // controller still exist.
    QTest::qWait(0);
}

// basculer receives the brightness on screen, not the mode. Under a dark system the Systeme mode
// shows dark, so the first toggle gives Clair and the second Sombre.
void ThemeControllerTest::basculerDepuisSystemeSombre()
{
    MemorySecureStore store;
    ThemeController theme(store);
    theme.setSystemeSombre(true);
    // The saves checked below need a user; without one they would never reach the store.
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    QVERIFY(theme.sombreEffectif());
    QSignalSpy sombre(&theme, &ThemeController::sombreEffectifChanged);
    theme.basculer(theme.sombreEffectif());
    QCOMPARE(theme.mode(), Mode::Clair);
    QCOMPARE(sombre.count(), 1);
    QTRY_COMPARE(store.values().value(u"velaro_theme_mode_u1"_s), u"clair"_s);
    theme.basculer(theme.sombreEffectif());
    QCOMPARE(theme.mode(), Mode::Sombre);
    QTRY_COMPARE(store.values().value(u"velaro_theme_mode_u1"_s), u"sombre"_s);
}

void ThemeControllerTest::definirSansUtilisateurNEcritRien()
{
    MemorySecureStore store;
    ThemeController theme(store);
    TestTask::await(theme.appliquerPourUtilisateur(std::nullopt));
    theme.definir(Mode::Sombre);
    QCOMPARE(theme.mode(), Mode::Sombre);
    // A write would have been started now and finished by the next turn of the loop.
    QTest::qWait(0);
    QVERIFY(store.values().isEmpty());
}

void ThemeControllerTest::lectureDepasseeIgnoree_data()
{
    QTest::addColumn<QString>("ensuite");
    QTest::newRow("déconnexion") << u"deconnexion"_s;
    QTest::newRow("autre utilisateur") << u"u2"_s;
    QTest::newRow("mode choisi") << u"definir"_s;
}

// Starts a restore for u1, overtakes it, then lets it finish. The stored mode of u1 is dark and
// none of the three expected modes is, so a late answer applied by mistake would show.
void ThemeControllerTest::lectureDepasseeIgnoree()
{
    QFETCH(QString, ensuite);
    HeldSecureStore store;
    TestTask::await(store.memoire.write(u"velaro_theme_mode_u1"_s, u"sombre"_s));
    TestTask::await(store.memoire.write(u"velaro_theme_mode_u2"_s, u"clair"_s));
    ThemeController theme(store);
    store.tenir = true;
    // The read is held, so this restore cannot be awaited here; the check confirms that it is
    // still under way when the next action comes.
    auto premiere = TestTask::run(theme.appliquerPourUtilisateur(u"u1"_s), 0);
    QVERIFY(!premiere->finished);

    Mode attendu = Mode::Systeme;
    if (ensuite == "deconnexion"_L1) {
        // Has to complete while reads are still held, so signing out must not wait for the store.
        TestTask::await(theme.appliquerPourUtilisateur(std::nullopt));
    } else if (ensuite == "definir"_L1) {
        theme.definir(Mode::Clair);
        attendu = Mode::Clair;
    } else {
        auto seconde = TestTask::run(theme.appliquerPourUtilisateur(ensuite), 0);
        // One release opens the gate for both restores, and the mode of u2 must win whichever ends
        // first.
        store.relacher();
        QTRY_VERIFY(seconde->finished);
        attendu = Mode::Clair;
    }
    // Already open in the case of the second user; in the other two this is what lets the first
    // restore end.
    store.relacher();
    QTRY_VERIFY(premiere->finished);
    QCOMPARE(theme.mode(), attendu);
}

// An imposed mode outranks both the light mode saved for u1 and the reset on sign-out, and the
// store is not read at all.
void ThemeControllerTest::modeImpose()
{
    HeldSecureStore store;
    TestTask::await(store.memoire.write(u"velaro_theme_mode_u1"_s, u"clair"_s));
    ThemeController theme(store);
    theme.imposer(Mode::Sombre);
    TestTask::await(theme.appliquerPourUtilisateur(u"u1"_s));
    TestTask::await(theme.appliquerPourUtilisateur(std::nullopt));
    QCOMPARE(theme.mode(), Mode::Sombre);
    QCOMPARE(store.lectures, 0);
}

QTEST_GUILESS_MAIN(ThemeControllerTest)
#include "theme_controller_test.moc"
