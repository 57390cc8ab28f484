#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vadev {

// The secret of one ledger: 16 random bytes, which the shop sees as its recovery code and the engine turns into
// the file's key. The code carries four check bytes, so a mistyped code is told apart from a code of another
// ledger.
class LedgerSecret {
public:
    static constexpr int secretBytes = 16;

    static LedgerSecret generate();
    // The code as a person types it back: letter case, blanks and dashes aside, O read as 0 and I or L as 1.
    // Nothing when it is no code of this program (wrong length, a letter it never uses, a failed check).
    static std::optional<LedgerSecret> fromRecoveryCode(const QString &text);

    // Eight groups of four letters and digits, e.g. "7KQ2-M9XD-...".
    QString recoveryCode() const;
    // The raw key the engine is given ("x'" + 64 hex digits + "'"): derived, never the code itself.
    QByteArray databaseKey() const;
    // A name for the secret that gives nothing of it away: which keyring entry holds it.
    QString fingerprint() const;

    bool operator==(const LedgerSecret &) const = default;

private:
    explicit LedgerSecret(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

} // namespace vadev
