#include "backup/LedgerRestore.h"

#include "data/Connection.h"
#include "data/DatabaseCopy.h"
#include "data/DbError.h"
#include "platform/PrivateFiles.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>

namespace vadev {

namespace {
QString journalOf(const QString &database)
{
    return database + QStringLiteral("-journal");
}

// Taken before the new name is written, so two restores in one second keep both replaced ledgers.
QString freeName(const QString &wanted)
{
    QString name = wanted;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(journalOf(name)); ++n)
        name = wanted + QLatin1Char('-') + QString::number(n);
    return name;
}

// Only these say the file itself cannot be a ledger; a lock or a full disk says nothing about the file.
bool unreadable(const DbError &e)
{
    return e.code() == SQLITE_NOTADB || e.code() == SQLITE_CORRUPT;
}

// The ledger is missing or no database: it goes aside whole, with the journal beside it (which belongs to it
// and must never be played into the new file), and a new file with the source's pages takes its place.
void replaceUnreadable(Connection &source, const QString &ledger, const QString &kept, const QByteArray &key)
{
    const QString temporary = createPrivateFileBeside(ledger);
    try {
        {
            Connection fresh;
            fresh.create(temporary, key);
            copyDatabase(source, fresh);
        }
        syncFile(temporary);
        if (QFileInfo::exists(ledger))
            renameDurably(ledger, kept);
        if (QFileInfo::exists(journalOf(ledger)))
            renameDurably(journalOf(ledger), journalOf(kept));
        renameNoReplace(temporary, ledger);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}
} // namespace

QString keptLedgerName(const QString &ledger, const QDateTime &when)
{
    return ledger + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString restoreLedger(const QString &source, const QString &ledger, const QByteArray &key, const QDateTime &when)
{
    Connection from;
    from.openReadOnly(source, key);
    const QString kept = freeName(keptLedgerName(ledger, when));
    Connection live;
    try {
        // Opening reads the schema, which rolls back a hot journal another copy left behind.
        live.open(ledger, key);
    } catch (const DbError &e) {
        if (QFileInfo::exists(ledger) && !unreadable(e))
            throw;
        replaceUnreadable(from, ledger, kept, key);
        return QFileInfo::exists(kept) ? kept : QString();
    }
    writeDatabaseCopy(live, kept, key);
    copyDatabase(from, live);
    return kept;
}

} // namespace vadev
