/*
 * Checks that TokenStorage keeps the refresh token and the cached user in whichever SecureStore it
 * is given, and that clear() removes those two entries alone. Most tests use a MemorySecureStore,
 * whose contents can be inspected directly; the last goes through KeychainSecureStore with no
 * keyring to reach. The coroutines are driven to their end by the TestTask helpers.
 */
#include "core/network/keychain_secure_store.h"
#include "core/network/token_storage.h"
#include "support/await_task.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TokenStorageTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the tests, so the bus address is already replaced when a
    // keychain store is created.
    void initTestCase();
    void savesReadsAndClears();
    void clearOnEmptyStoreSucceeds();
    void storageErrorsReachTheCaller();
    void keychainWithoutKeyringKeepsValuesInMemory();
};

void TokenStorageTest::initTestCase()
{
    // No session bus: the keychain can never reach the user's real keyring from these tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velaro-test-bus");
}

void TokenStorageTest::savesReadsAndClears()
{
    MemorySecureStore store;
    TokenStorage storage(store);
    const QString cachedUser = u"{\"id\":\"u\"}"_s;
    QCOMPARE(TestTask::await(storage.readRefreshToken()), std::nullopt);
    TestTask::await(storage.saveRefreshToken(u"r1"_s));
    // A second save replaces the first: r2 is the value found below.
    TestTask::await(storage.saveRefreshToken(u"r2"_s));
    TestTask::await(storage.saveCachedUserJson(cachedUser));
    QCOMPARE(store.values().value(u"velaro_refresh_token"_s), u"r2"_s);
    QCOMPARE(store.values().value(u"velaro_cached_user"_s), cachedUser);
    QCOMPARE(TestTask::await(storage.readRefreshToken()), std::optional<QString>(u"r2"_s));
    QCOMPARE(TestTask::await(storage.readCachedUserJson()), std::optional<QString>(cachedUser));

    // Written straight to the store, under a key TokenStorage does not own, to show what clear()
    // leaves alone.
    TestTask::await(store.write(u"velaro_theme_u"_s, u"dark"_s));
    TestTask::await(storage.clear());
    QCOMPARE(TestTask::await(storage.readRefreshToken()), std::nullopt);
    QCOMPARE(TestTask::await(storage.readCachedUserJson()), std::nullopt);
    // Other preferences of the same storage stay.
    QCOMPARE(store.values().keys(), QStringList { u"velaro_theme_u"_s });
}

void TokenStorageTest::clearOnEmptyStoreSucceeds()
{
    MemorySecureStore store;
    TokenStorage storage(store);
    const auto outcome = TestTask::run(storage.clear());
    QVERIFY(outcome->finished);
    QVERIFY(!outcome->error);
}

void TokenStorageTest::storageErrorsReachTheCaller()
{
    MemorySecureStore store;
    TokenStorage storage(store);
    store.setFailure(u"verrouillé"_s);
    const auto failure = TestTask::failure<SecureStoreError>(storage.readRefreshToken());
    QVERIFY(failure);
    QCOMPARE(failure->message(), u"verrouillé"_s);
}

void TokenStorageTest::keychainWithoutKeyringKeepsValuesInMemory()
{
    KeychainSecureStore store;
    TokenStorage storage(store);
    QCOMPARE(TestTask::await(storage.readRefreshToken(), 30000), std::nullopt);
    // The read above gave no value rather than an error, which an empty keyring would do too; this
    // flag tells the two apart.
    QVERIFY(store.usesMemoryFallback());
    TestTask::await(storage.saveRefreshToken(u"secret"_s));
    QCOMPARE(TestTask::await(storage.readRefreshToken()), std::optional<QString>(u"secret"_s));
    TestTask::await(storage.clear());
    QCOMPARE(TestTask::await(storage.readRefreshToken()), std::nullopt);
}

QTEST_GUILESS_MAIN(TokenStorageTest)
#include "token_storage_test.moc"
