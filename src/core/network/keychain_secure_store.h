#pragma once

#include "core/network/secure_store.h"
#include "core/utils/en_vol.h"

#include <QHash>
#include <QMetaObject>

#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

// SecureStore over QtKeychain (Secret Service on Linux), service "velaro". When the first access finds
// no keyring service, values are kept in memory for the rest of the process: secrets are never written
// anywhere in the clear.
class KeychainSecureStore : public SecureStore {
public:
    static inline const QString serviceName = QStringLiteral("velaro");
    // Starts a job; tests pass one that holds it, as a keyring that does not answer.
    using Demarrer = std::function<void(QKeychain::Job &)>;

    explicit KeychainSecureStore(Demarrer demarrer = {});
    // Ends the jobs still running (abortAll) and refuses new ones.
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    // The operations waiting for a job fail now with a SecureStoreError; each job is left to end on
    // its own and then deletes itself.
    void abortAll() override;

    bool usesMemoryFallback() const { return m_mode == Mode::Memory; }

private:
    enum class Mode { Unknown, Keychain, Memory };
    struct EnCours {
        std::shared_ptr<EnVol<bool>> fin;
        QMetaObject::Connection connexion;
    };

    // Settles the mode on the first answer of the keychain; true when the operation must be redone in
    // memory.
    bool _settle(int keychainError);
    // Runs the job to its end; false when abortAll ended the wait first.
    QCoro::Task<bool> _executer(QKeychain::Job *job);

    Demarrer m_demarrer;
    Mode m_mode = Mode::Unknown;
    MemorySecureStore m_memory;
    QHash<QKeychain::Job *, EnCours> m_enCours;
    bool m_ferme = false;
};
