#pragma once

#include "data/LedgerFile.h"

namespace vadev {

// Backup and restore of a ledger kept on a server, as one portable file: a backup is a consistent snapshot of the
// server's ledger written as a ledger file (the same kind a single desk opens, checks and restores); a restore
// takes such a file, after the same checks, and replaces the server's ledger in one transaction that another
// desk's restore cannot enter (a lock that dies with its connection), the replaced content first kept as a file.
// Ids, operators with their hashes and the sign-in log travel both ways; the next new line gets the next free id.
// The server is the folder's (ServerAddress.h); the ledger paths given name the backups and kept files only.
std::unique_ptr<LedgerFile> serverLedgerFile(const QString &folder, const QByteArray &key);

} // namespace vadev
