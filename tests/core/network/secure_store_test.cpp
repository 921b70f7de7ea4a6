// Secure-storage operations still waiting when their store goes end at once, while what their
// callers reach still exists, as requests do when the program closes.

#include "core/network/keychain_secure_store.h"
#include "core/network/secure_store.h"
#include "support/await_task.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> operation(SecureStore &store, const QString &nom)
{
    if (nom == "read"_L1)
        co_await store.read(u"k"_s);
    else if (nom == "write"_L1)
        co_await store.write(u"k"_s, u"v"_s);
    else
        co_await store.remove(u"k"_s);
}

// Starts the operation without turning the event loop: the in-memory store answers on its next turn.
std::shared_ptr<TestTask::Outcome<void>> lancer(QCoro::Task<void> tache)
{
    auto issue = std::make_shared<TestTask::Outcome<void>>();
    static_cast<void>(TestTask::capture<void>(std::move(tache), issue));
    return issue;
}

bool finiParSecureStoreError(const TestTask::Outcome<void> &issue)
{
    if (!issue.finished || !issue.error)
        return false;
    try {
        std::rethrow_exception(issue.error);
    } catch (const SecureStoreError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

class SecureStoreTest : public QObject {
    Q_OBJECT

private slots:
    void keychainJobsWaitingEnd_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("detruire");
        for (const QString &nom : { u"read"_s, u"write"_s, u"remove"_s }) {
            QTest::newRow(qPrintable(nom + u", abortAll"_s)) << nom << false;
            QTest::newRow(qPrintable(nom + u", store destroyed"_s)) << nom << true;
        }
    }

    // A keyring that never answers: the operation ends with a SecureStoreError when the store is
    // told to stop or goes; the job, which the keyring may still answer, is left to delete itself.
    void keychainJobsWaitingEnd()
    {
        QFETCH(QString, nom);
        QFETCH(bool, detruire);
        QList<QPointer<QKeychain::Job>> retenus;
        auto store = std::make_unique<KeychainSecureStore>([&retenus](QKeychain::Job &job) { retenus.append(&job); });

        auto issue = lancer(operation(*store, nom));
        QCOMPARE(retenus.size(), 1);
        QVERIFY(!issue->finished);
        if (detruire)
            store.reset();
        else
            store->abortAll();
        QVERIFY(finiParSecureStoreError(*issue));
        QVERIFY(retenus[0]);
        QVERIFY(retenus[0]->autoDelete());
        delete retenus[0];

        if (store) {
            // Only what was waiting ended: the next operation goes to the keyring again.
            auto suivante = lancer(operation(*store, nom));
            QCOMPARE(retenus.size(), 2);
            QVERIFY(!suivante->finished);
            store.reset();
            QVERIFY(finiParSecureStoreError(*suivante));
            delete retenus[1];
        }
    }

    // The in-memory store (the fallback and the tests' double) gone before its turn of the event
    // loop: the operation fails instead of reaching it.
    void memoryStoreDestroyedWhileWaiting()
    {
        auto store = std::make_unique<MemorySecureStore>();
        auto issue = lancer(operation(*store, u"write"_s));
        QVERIFY(!issue->finished);
        store.reset();
        QTRY_VERIFY_WITH_TIMEOUT(issue->finished, 5000);
        QVERIFY(finiParSecureStoreError(*issue));
    }
};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "secure_store_test.moc"
