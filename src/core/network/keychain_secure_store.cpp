#include "core/network/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

template<typename JobType> std::unique_ptr<JobType, DeleteLater> makeJob(const QString &key)
{
    std::unique_ptr<JobType, DeleteLater> job(new JobType(KeychainSecureStore::serviceName));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    throw SecureStoreError(u"Stockage sécurisé indisponible : "_s + job.errorString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore() = default;
KeychainSecureStore::~KeychainSecureStore() = default;

bool KeychainSecureStore::_settle(int keychainError)
{
    if (m_mode == Mode::Unknown) {
        const bool unreachable
            = keychainError == QKeychain::NoBackendAvailable || keychainError == QKeychain::OtherError;
        m_mode = unreachable ? Mode::Memory : Mode::Keychain;
    }
    return m_mode == Mode::Memory;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (m_mode == Mode::Memory)
        co_return co_await m_memory.read(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(job.get());
    if (_settle(job->error()))
        co_return co_await m_memory.read(key);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    if (m_mode == Mode::Memory)
        co_return co_await m_memory.write(key, value);
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(job.get());
    if (_settle(job->error()))
        co_return co_await m_memory.write(key, value);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    if (m_mode == Mode::Memory)
        co_return co_await m_memory.remove(key);
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(job.get());
    if (_settle(job->error()))
        co_return co_await m_memory.remove(key);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}
