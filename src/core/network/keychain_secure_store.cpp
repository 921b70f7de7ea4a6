/*
 * Runs a read, write or removal as one keyring job and waits for it in a coroutine. The first
 * answer decides whether the store stays with the keyring or moves to memory, and that choice then
 * holds. Running jobs are listed in m_enCours so that closing can end their waits; an ended wait
 * gives up its job and throws.
 */
#include "core/network/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The waiting coroutine can resume inside the job's own finished signal, so deletion is put off to
// the event loop.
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
    // The caller reads error() and the text after the job has finished, so the job must not delete
    // itself.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    throw SecureStoreError(u"Stockage sécurisé indisponible\u202F: "_s + job.errorString());
}

SecureStoreError fermeture()
{
    return SecureStoreError(u"Stockage sécurisé\u202F: opération interrompue par la fermeture du programme."_s);
}

// An abandoned job is not deleted while it runs (the keyring may still answer it): it goes once
// it has finished. The caller learns that the store is closing.
[[noreturn]] void abandonner(std::unique_ptr<QKeychain::Job, DeleteLater> job)
{
    // Released before the throw, whose unwinding would otherwise schedule the deletion of a
    // running job.
    job.release()->setAutoDelete(true);
    throw fermeture();
}

} // namespace

KeychainSecureStore::KeychainSecureStore(Demarrer demarrer)
    : m_demarrer(demarrer ? std::move(demarrer) : [](QKeychain::Job &job) { job.start(); })
{ }

KeychainSecureStore::~KeychainSecureStore()
{
    // Set before abortAll(), so a resumed caller that starts another job is refused.
    m_ferme = true;
    abortAll();
}

void KeychainSecureStore::abortAll()
{
    // Each waiting caller resumes here and may start another operation: those go in a fresh list.
    const QHash<QKeychain::Job *, EnCours> enCours = std::exchange(m_enCours, {});
    for (auto it = enCours.cbegin(); it != enCours.cend(); ++it) {
        // Disconnected first: a late answer must not reach this store, which may be gone.
        QObject::disconnect(it->connexion);
        it->fin->terminer(false);
    }
}

QCoro::Task<bool> KeychainSecureStore::_executer(QKeychain::Job *job)
{
    if (m_ferme)
        throw fermeture();
    auto fin = std::make_shared<EnVol<bool>>();
    const QMetaObject::Connection connexion
        = QObject::connect(job, &QKeychain::Job::finished, job, [this, job, fin] {
              m_enCours.remove(job);
              fin->terminer(true);
          });
    // Connected and listed before the start, so a job that finishes at once still finds its entry
    // and wakes the waiter.
    m_enCours.insert(job, EnCours { fin, connexion });
    m_demarrer(*job);
    co_return co_await fin->attendre();
}

bool KeychainSecureStore::_settle(int keychainError)
{
    if (m_mode == Mode::Unknown) {
        // Another first answer, such as EntryNotFound or AccessDenied, selects Keychain; a later
        // OtherError then throws instead of switching. An operation already running when another
        // chose Memory is redone there too.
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
    if (!co_await _executer(job.get()))
        abandonner(std::move(job));
    // Settled before the error is examined, or an absent keyring would throw here instead of
    // falling back.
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
    if (!co_await _executer(job.get()))
        abandonner(std::move(job));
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
    if (!co_await _executer(job.get()))
        abandonner(std::move(job));
    if (_settle(job->error()))
        co_return co_await m_memory.remove(key);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}
