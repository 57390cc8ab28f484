#include "data/LedgerFile.h"

#include "data/sqlite/LedgerRestore.h"

namespace vadev {

QByteArray databaseKey()
{
    const QByteArray fromEnvironment = qgetenv("VADEV_DB_KEY");
    return fromEnvironment.isEmpty() ? QByteArrayLiteral("jetpwd.key") : fromEnvironment;
}

std::unique_ptr<LedgerFile> ledgerFile(const QByteArray &key)
{
    // A file path is the only address so far; a server's address will choose its own engine here.
    return sqliteLedgerFile(key);
}

QString keptLedgerName(const QString &ledger, const QDateTime &when)
{
    return ledger + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace vadev
