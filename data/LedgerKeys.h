#pragma once

#include "data/LedgerSecret.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vadev {

class SecretStore;

// The key tests and tools give in VADEV_DB_KEY, or an empty one.
QByteArray environmentKey();
// The key every ledger had before each got its own; it opens those ledgers until they are moved to their own.
QByteArray oldDefaultKey();

// A key that opens a ledger file, and where it came from.
struct LedgerKey {
    enum class Origin { Environment, Desk, OldDefault, RecoveryCode };
    QByteArray key;
    Origin origin = Origin::Desk;
};

// True when key opens the ledger file at path; false when the file is no database under that key (another
// ledger's, or not one at all). Throws DbError when the file cannot be read at all (missing, locked).
// readOnly never writes the file (a restore source); otherwise a journal another copy left is rolled back.
bool keyOpens(const QString &path, const QByteArray &key, bool readOnly);

// Where this desk finds the key of a ledger file, and keeps the secrets of new ones.
class LedgerKeys {
public:
    explicit LedgerKeys(SecretStore &store) : m_store(store) {}

    // VADEV_DB_KEY when it is set (then nothing else); else the first of this desk's secrets whose key opens
    // path, then each of alsoTry, then the old default key; nothing when none does. Throws DbError when the file
    // cannot be read at all, vadev::Error when the desk's secrets cannot.
    std::optional<LedgerKey> find(const QString &path, bool readOnly, const QList<QByteArray> &alsoTry = {});
    // Keeps secret on this desk, labelled with the ledger's path; throws vadev::Error.
    void keep(const LedgerSecret &secret, const QString &path);

    // The key of the ledger at path as find() has it, or as the user's recovery code gives it: asked until a
    // code opens the file or the user gives up (nothing then). A code that opens it is kept on this desk when
    // keepCode, so the desk asks only once. The user is told of shownAs (path when empty): the file they chose
    // when path is its private copy.
    std::optional<LedgerKey> obtain(QWidget *parent, const QString &path, bool readOnly, bool keepCode,
                                    const QList<QByteArray> &alsoTry = {}, const QString &shownAs = {});

private:
    SecretStore &m_store;
};

// Says that a lost recovery code is a lost ledger, then shows the code of the ledger at path once.
void announceRecoveryCode(QWidget *parent, const QString &path, const LedgerSecret &secret);

// Writes the ledger at path anew under newKey, losing nothing: the new file is made beside it while no other copy
// of the program can write the ledger, checked (every line, account and sign-in is there and the file is whole),
// then keepNewKey runs (so the desk holds the key before any file needs it) and the new file replaces the old in
// one rename. A crash leaves the old ledger or the new one, never neither; no file under the old key stays behind.
// Throws vadev::Error, the ledger as it was.
void moveLedgerToKey(const QString &path, const QByteArray &oldKey, const QByteArray &newKey,
                     const std::function<void()> &keepNewKey);
// The same for a copy nobody else writes (a backup or a kept copy): false, nothing written, when oldKey does not
// open it.
bool moveCopyToKey(const QString &path, const QByteArray &oldKey, const QByteArray &newKey);

} // namespace vadev
