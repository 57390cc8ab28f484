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
// in its place. Returns the path of the kept copy; throws vadev::Error, the ledger as it was.
QString restoreLedger(const QString &source, const QString &ledger, const QByteArray &key, const QDateTime &when);
// The same from a source already open (read-only): the connection that checked it copies it.
QString restoreLedger(Connection &source, const QString &ledger, const QByteArray &key, const QDateTime &when,
                      const std::function<void(int done, int total)> &progress = {});

// The file engine of LedgerFile.h.
std::unique_ptr<LedgerFile> sqliteLedgerFile(const QByteArray &key);

} // namespace vadev
