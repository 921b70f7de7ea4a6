#pragma once

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// The secure storage refused or failed an operation (not "no such key", which reads as nothing).
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The operating system's protected per-user key-value store, as texts. Every operation is asynchronous
// and raises SecureStoreError on failure.
class SecureStore {
public:
    virtual ~SecureStore();

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that is not there succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // The program is closing: every operation still waiting ends now with a SecureStoreError, while
    // what its callers reach still exists (as ApiClient::abortAll does for requests).
    virtual void abortAll() { }
};

// Values kept in this process's memory only: the test double, and the fallback when no keyring service
// can be reached. Answers from the event loop, like the real store.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // For tests: every following operation fails with this message (std::nullopt to stop failing).
    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    const QHash<QString, QString> &values() const { return m_values; }

private:
    QCoro::Task<void> _yield();

    QHash<QString, QString> m_values;
    std::optional<QString> m_failure;
    // Dropped with the store: an operation resumed after it fails instead of reaching it.
    std::shared_ptr<int> m_vivant = std::make_shared<int>();
};
