#pragma once

#include "core/network/secure_store.h"

#include <memory>

// SecureStore over QtKeychain (Secret Service on Linux), service "velaro". When the first access finds
// no keyring service, values are kept in memory for the rest of the process: secrets are never written
// anywhere in the clear.
class KeychainSecureStore : public SecureStore {
public:
    static inline const QString serviceName = QStringLiteral("velaro");

    KeychainSecureStore();
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool usesMemoryFallback() const { return m_mode == Mode::Memory; }

private:
    enum class Mode { Unknown, Keychain, Memory };
    // Settles the mode on the first answer of the keychain; true when the operation must be redone in
    // memory.
    bool _settle(int keychainError);

    Mode m_mode = Mode::Unknown;
    MemorySecureStore m_memory;
};
