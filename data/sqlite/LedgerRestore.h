#pragma once

#include "data/LedgerFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vadev {

class Connection;

// Replaces the ledger at ledger with the one at source, which ledgerProblem has accepted, through the engine:
// first a copy of the current ledger is kept under keptLedgerName, then the source's pages are written into the
// ledger in one transaction of its own connection. Other copies of the program that share the ledger see it
// whole, before or after; a hot journal another copy left is rolled back before anything is read. A ledger that
// is missing or no database at all (damaged beyond opening) is moved aside with its journal and a new file put
// in its place. The source is open read-only; the connection that checked it copies it. When its kept totals were
// made from its lines (a private copy's are), the pages bring them; otherwise the ledger's are made again after
// the copy. Returns the path of the kept copy; throws vadev::Error, the ledger as it was.
QString restoreLedger(Connection &source, const QString &ledger, const QByteArray &key, const QDateTime &when,
                      bool sourceTotalsTrue, const std::function<void(int done, int total)> &progress = {});

// The file engine of LedgerFile.h.
std::unique_ptr<LedgerFile> sqliteLedgerFile(const QByteArray &key);

} // namespace vadev
