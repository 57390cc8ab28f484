#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace vadev {

// Secrets the user keeps on this desk (the ledgers' recovery codes), each under a label a person can read.
// The system's keyring holds them where one runs; otherwise a private file in the user's configuration folder.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Every secret held; throws vadev::Error when the store exists but cannot be read.
    virtual QStringList secrets() = 0;
    // Keeps secret under name (which names the secret, so keeping it again replaces nothing else) with label;
    // throws vadev::Error when it cannot be kept.
    virtual void keep(const QString &name, const QString &label, const QString &secret) = 0;
};

// The secrets in one file that only its owner may read: never followed through a link, never read when another
// account owns it or may read it, and rewritten whole through a private file beside it.
std::unique_ptr<SecretStore> privateFileSecretStore(const QString &file);

// The system's keyring (the Secret Service on Linux), or nullptr where none answers.
std::unique_ptr<SecretStore> systemKeyring();

// This desk's store: the keyring where one answers, and the private file ledger-keys in the user's
// configuration folder besides, so a secret kept while no keyring ran is still found once one runs.
std::shared_ptr<SecretStore> deskSecretStore();

} // namespace vadev
