#include "data/sqlite/LedgerRestore.h"

#include "data/DbError.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/DatabaseCopy.h"
#include "data/sqlite/LedgerCheck.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqliteKeptTotals.h"
#include "platform/PrivateFiles.h"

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

LedgerSummary summaryOf(const Connection &connection)
{
    Statement figures(connection,
                      QStringLiteral("SELECT count(*), min(day1), max(day1), total(\"1\"), total(\"2\"), total(\"3\"), "
                                     "total(\"4\"), total(\"5\"), total(\"6\") FROM data"));
    LedgerSummary summary;
    if (!figures.step())
        return summary;
    summary.lines = figures.value(0).toLongLong();
    summary.firstDay = figures.value(1).toString();
    summary.lastDay = figures.value(2).toString();
    for (int amount = 0; amount < 6; ++amount)
        summary.sums[static_cast<size_t>(amount)] = figures.value(3 + amount).toDouble();
    return summary;
}

// Only this says the file itself cannot be a ledger; a lock or a full disk says nothing about the file.
bool unreadable(const DbError &e)
{
    return e.kind() == DbErrorKind::Damaged;
}

// The ledger is missing or no database: it goes aside whole, with the journal beside it (which belongs to it
// and must never be played into the new file), and a new file with the source's pages takes its place.
void replaceUnreadable(Connection &source, const QString &ledger, const QString &kept, const QByteArray &key,
                       bool sourceTotalsTrue)
{
    const QString temporary = createPrivateFileBeside(ledger);
    try {
        {
            Connection fresh;
            fresh.create(temporary, key);
            copyDatabase(source, fresh);
            if (!sourceTotalsTrue)
                rebuildKeptTotals(fresh);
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

QString restoreLedger(Connection &from, const QString &ledger, const QByteArray &key, const QDateTime &when,
                      bool sourceTotalsTrue, const std::function<void(int done, int total)> &progress)
{
    QString kept = freeName(keptLedgerName(ledger, when));
    Connection live;
    try {
        // Opening reads the schema, which rolls back a hot journal another copy left behind.
        live.open(ledger, key);
    } catch (const DbError &e) {
        if (QFileInfo::exists(ledger) && !unreadable(e))
            throw;
        replaceUnreadable(from, ledger, kept, key, sourceTotalsTrue);
        return QFileInfo::exists(kept) ? kept : QString();
    }
    writeDatabaseCopy(live, kept, key);
    copyDatabase(from, live, progress);
    // Otherwise the source brought the totals it holds, which may be missing or of other lines.
    if (!sourceTotalsTrue)
        rebuildKeptTotals(live);
    return kept;
}

namespace {
class SqliteRestoreSource final : public RestoreSource {
public:
    SqliteRestoreSource(const QString &path, const QByteArray &sourceKey, QByteArray ledgerKey)
        : m_key(std::move(ledgerKey))
    {
        try {
            m_connection.openReadOnly(path, sourceKey);
            // The source is the program's own private copy (RestoreCopy.h), so it may be made ready first.
            // Its kept totals are made from its lines before the check: the pages then bring true totals into
            // the ledger in the same commit as the lines, and no crash can leave the ledger with the totals of
            // other lines. The journal mode lives in the file's first page too: a write-ahead source would leave
            // the ledger keeping its log in two more files beside it, so opening for writing takes the ledger's.
            m_connection.close();
            {
                Connection settle;
                settle.open(path, sourceKey);
                try {
                    rebuildKeptTotals(settle);
                    m_totalsTrue = true;
                } catch (const Error &) {
                    // No ledger's shape: the check below says what is wrong with it.
                }
            }
            m_connection.openReadOnly(path, sourceKey);
            // One read transaction from the check to the copy: what was checked is what is copied, even while
            // another connection writes the file.
            m_connection.exec(QStringLiteral("BEGIN"));
            m_connection.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const Error &e) {
            m_openProblem = e.message();
            m_connection.close();
        }
    }

    QString problem() override
    {
        if (!m_openProblem.isEmpty())
            return m_openProblem;
        return ledgerProblem(m_connection);
    }

    LedgerSummary summary() override
    {
        if (!m_openProblem.isEmpty())
            throw Error(m_openProblem);
        return summaryOf(m_connection);
    }

    QString restoreOver(const QString &ledger, const QDateTime &when) override
    {
        if (!m_openProblem.isEmpty())
            throw Error(m_openProblem);
        return restoreLedger(m_connection, ledger, m_key, when, m_totalsTrue, m_progress);
    }

private:
    QByteArray m_key; // the ledger's, which the restored ledger and the kept copy are written under
    Connection m_connection;
    bool m_totalsTrue = false; // made from the copy's own lines before the check
    QString m_openProblem;
};

class SqliteLedgerFile final : public LedgerFile {
public:
    explicit SqliteLedgerFile(QByteArray key) : m_key(std::move(key)) {}

    void create(const QString &path) override { createDatabase(path, m_key); }

    void copy(const QString &ledger, const QString &target) override
    {
        Connection live;
        live.open(ledger, m_key);
        Connection copy;
        copy.create(target, m_key);
        copyDatabase(live, copy);
    }

    std::unique_ptr<RestoreSource> openRestoreSource(const QString &path, const QByteArray &sourceKey) override
    {
        return std::make_unique<SqliteRestoreSource>(path, sourceKey.isEmpty() ? m_key : sourceKey, m_key);
    }

    LedgerSummary summary(const QString &ledger) override
    {
        Connection reader;
        reader.openReadOnly(ledger, m_key);
        return summaryOf(reader);
    }

private:
    QByteArray m_key;
};
} // namespace

qint64 linesInBackupFile(const QString &path, const QByteArray &key)
{
    Connection reader;
    reader.openReadOnly(path, key);
    // The engine counts over its smallest index, fewer pages than the sums read: the backup window counts
    // every backup it lists.
    Statement lines(reader, QStringLiteral("SELECT count(*) FROM data"));
    return lines.step() ? lines.value(0).toLongLong() : 0;
}

std::unique_ptr<LedgerFile> sqliteLedgerFile(const QByteArray &key)
{
    return std::make_unique<SqliteLedgerFile>(key);
}

} // namespace vadev
