#pragma once

#include <QByteArray>
#include <QString>

namespace vadev {

class Connection;

// Why the file at path may not become the ledger, or an empty text when it is a whole ledger of this program:
// it opens with the key, read-only; it holds exactly the program's tables with their columns and no other
// objects (no triggers, views, or indexes of its own); every page passes the engine's integrity check; and
// every stored password is a hash of ours whose cost is no higher than ours. The file is never written.
QString ledgerProblem(const QString &path, const QByteArray &key);
// The same of a file already open (read-only).
QString ledgerProblem(const Connection &connection);

} // namespace vadev
