#pragma once

#include "platform/Error.h"

namespace vadev {

// What kind of failure a store met, whatever its engine: enough for the program to tell the user what happened
// and what to do (DbMessages.h), and for a restore to tell a file that is no ledger from a busy one.
enum class DbErrorKind {
    Other,
    NotALedger,  // opens, but lacks the ledger's tables
    Damaged,     // no database with this key, or a damaged file
    Busy,        // another connection holds the lock beyond the wait
    ReadOnly,    // the file or its folder may not be written
    Full,        // no room left on the disk
    CannotOpen,  // missing, or its folder cannot be read
    Io,          // the disk or the network share failed
    Disconnected // the connection to the ledger's server broke; what was sent last may or may not be stored
};

// A failure of the database; the message is the sentence for the user with the engine's own text.
class DbError : public Error {
public:
    explicit DbError(const QString &message, DbErrorKind kind = DbErrorKind::Other) : Error(message), m_kind(kind) {}
    DbErrorKind kind() const noexcept { return m_kind; }

private:
    DbErrorKind m_kind;
};

} // namespace vadev
