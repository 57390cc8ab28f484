#include "data/LedgerFile.h"

#include "data/LedgerKeys.h"
#include "data/postgres/ServerAddress.h"
#include "data/postgres/ServerLedgerFile.h"
#include "data/sqlite/LedgerRestore.h"

#include <QDir>
#include <QFileInfo>

namespace vadev {

QByteArray databaseKey()
{
    const QByteArray fromEnvironment = environmentKey();
    return fromEnvironment.isEmpty() ? oldDefaultKey() : fromEnvironment;
}

std::unique_ptr<LedgerFile> ledgerFile(const QByteArray &key)
{
    // The working folder's settings file puts its ledger on a server; backups and restores are then of the server.
    if (QFileInfo::exists(serverSettingsPath(QDir::currentPath())))
        return serverLedgerFile(QDir::currentPath(), key);
    return sqliteLedgerFile(key);
}

QString keptLedgerName(const QString &ledger, const QDateTime &when)
{
    return ledger + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace vadev
