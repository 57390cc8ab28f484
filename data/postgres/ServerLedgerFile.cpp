#include "data/postgres/ServerLedgerFile.h"

#include "data/DbError.h"
#include "data/postgres/LedgerLinesCopy.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/ServerAddress.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/LedgerRestore.h"
#include "data/sqlite/Schema.h"
#include "platform/PrivateFiles.h"
#include "platform/Text.h"

#include <QScopeGuard>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

namespace vadev {

namespace {
// Holds off a second desk's restore of the same ledger: taken inside the restore's transaction, it goes with it.
constexpr qint64 restoreLock = 0x7661646576'02;

ServerAddress addressOf(const QString &folder)
{
    const auto address = serverAddressOf(folder);
    if (!address)
        throw DbError(QStringLiteral("这个文件夹的账本不在服务器上。"));
    return *address;
}

QVariant serverText(const PgResult &row, int column)
{
    return row.isNull(0, column) ? QVariant() : QVariant(row.text(0, column));
}

// A server time as the file keeps it: the desk's local date and time as text.
QVariant localTime(const PgResult &row, int column)
{
    return row.isNull(0, column) ? QVariant()
                                 : QVariant(dateTimeText(QDateTime::fromSecsSinceEpoch(row.integer(0, column))));
}

// How far a snapshot has come: lines written of all the snapshot holds.
using SnapshotProgress = std::function<void(qint64 done, qint64 total)>;

// Writes one snapshot of the server's ledger into the new, empty file target.
void writeSnapshot(PgConnection &server, const QString &target, const QByteArray &key,
                   const SnapshotProgress &progress = {})
{
    Connection file;
    file.create(target, key);
    // Nobody opens the file before it is whole: a failure throws it away, so it needs no journal and no sync on
    // the way (it is synced once, complete), and its pages stay in memory until the end instead of being
    // encrypted and written again and again while the indexes grow.
    file.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    file.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    file.exec(QStringLiteral("PRAGMA cache_size=-524288"));
    createSchema(file);
    file.exec(QStringLiteral("BEGIN"));
    // One snapshot for the three tables; desks go on writing meanwhile.
    server.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
        std::optional<Statement> insert;
        const auto copy = [&](const char *select, const QString &into, const auto &values) {
            insert.reset();
            server.forEachRow(select, {}, [&](const PgResult &row) {
                const QVariantList params = values(row);
                if (!insert)
                    insert.emplace(file, into, params);
                insert->run(params);
            });
            insert.reset();
        };
        copy("SELECT username, passwd FROM userdb", QStringLiteral("INSERT INTO userdb VALUES (?,?)"),
             [](const PgResult &row) {
                 return QVariantList{row.text(0, 0), row.text(0, 1)};
             });
        copy("SELECT id, username, extract(epoch FROM btime)::bigint, extract(epoch FROM jtime)::bigint, skey FROM rz",
             QStringLiteral("INSERT INTO rz (id, username, btime, jtime, skey) VALUES (?,?,?,?,?)"),
             [](const PgResult &row) {
                 return QVariantList{row.integer(0, 0), serverText(row, 1), localTime(row, 2), localTime(row, 3),
                                     row.isNull(0, 4) ? QVariant() : QVariant(row.integer(0, 4))};
             });
        const qint64 total = progress ? server.exec("SELECT count(*) FROM data").integer(0, 0) : 0;
        copyServerLinesToFile(server, file, [&](qint64 lines) {
            if (progress)
                progress(lines, total);
        });
        server.exec("COMMIT");
    } catch (...) {
        if (server.isOpen())
            server.exec("ROLLBACK");
        throw;
    }
    file.exec(QStringLiteral("COMMIT"));
}

// The file's rows into the server's emptied tables, with their ids; the identities then go past the highest.
// Inside the restore's transaction, before anything else: it goes with the transaction or its connection.
void holdRestoreLock(PgConnection &server)
{
    const PgResult locked = server.exec("SELECT pg_try_advisory_xact_lock($1)", {restoreLock});
    if (locked.bytes(0, 0) != "t")
        throw DbError(QStringLiteral("另一台电脑正在恢复数据。请等它完成后再试。"), DbErrorKind::Busy);
}

void replaceWith(PgConnection &server, const Connection &file, const LinesProgress &progress)
{
    // One notice for the whole restore rather than one per line.
    server.exec("SET LOCAL vadev.bulk = 'on'");
    server.exec("DELETE FROM data");
    server.exec("DELETE FROM userdb");
    server.exec("DELETE FROM rz");
    // Streamed, not a statement per line: a million lines would otherwise wait a million round trips.
    const auto copy = [&](const QString &select, const char *into, const auto &convert) {
        Statement rows(file, select);
        server.beginCopy(into);
        try {
            while (rows.step()) {
                QVariantList values;
                for (int c = 0; c < rows.columnCount(); ++c)
                    values << rows.value(c);
                convert(values);
                server.copyRow(values);
            }
        } catch (...) {
            server.close(); // a stream cut off halfway: the server rolls the whole restore back
            throw;
        }
        server.endCopy();
    };
    const auto asIs = [](QVariantList &) {};
    copy(QStringLiteral("SELECT username, passwd FROM userdb"), "COPY userdb (username, passwd) FROM STDIN", asIs);
    // The file keeps the desk's local time as text; the server keeps the moment.
    copy(QStringLiteral("SELECT id, username, btime, jtime, skey FROM rz"),
         "COPY rz (id, username, btime, jtime, skey) FROM STDIN", [](QVariantList &values) {
             for (int c : {2, 3}) {
                 if (values[c].isNull())
                     continue;
                 const QDateTime moment =
                     QDateTime::fromString(values[c].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                 if (!moment.isValid())
                     throw DbError(QStringLiteral("登录记录第 %1 行的时间“%2”无法读取，没有恢复任何数据。")
                                       .arg(values[0].toLongLong())
                                       .arg(values[c].toString()));
                 values[c] = moment.toUTC();
             }
         });
    copyFileLinesToServer(file, server, progress);
    server.exec(
        "SELECT setval(pg_get_serial_sequence('data', 'id'), coalesce((SELECT max(id) FROM data), 0) + 1, false)");
    server.exec("SELECT setval(pg_get_serial_sequence('rz', 'id'), coalesce((SELECT max(id) FROM rz), 0) + 1, false)");
    server.exec("SELECT pg_notify('ledger', 'R')");
}

qint64 lineCount(const Connection &file)
{
    Statement count(file, QStringLiteral("SELECT count(*) FROM data"));
    return count.step() ? count.value(0).toLongLong() : 0;
}

class ServerRestoreSource final : public RestoreSource {
public:
    ServerRestoreSource(QString folder, QByteArray key, const QString &path)
        : m_folder(std::move(folder)), m_key(std::move(key)), m_path(path),
          m_check(sqliteLedgerFile(m_key)->openRestoreSource(path))
    {
    }
    QString problem() override { return m_check->problem(); }
    LedgerSummary summary() override { return m_check->summary(); }
    QString restoreOver(const QString &ledger, const QDateTime &when) override
    {
        const ServerAddress address = addressOf(m_folder);
        PgConnection server(address);
        server.open();
        Connection file;
        file.openReadOnly(m_path, m_key);
        // The bar runs over the lines kept and the lines restored together.
        const qint64 restored = m_progress ? lineCount(file) : 0;
        std::atomic<qint64> keptDone = 0;
        std::atomic<qint64> keptTotal = 0;
        std::atomic<qint64> restoredDone = 0;
        const auto tell = [&] {
            if (m_progress)
                m_progress(static_cast<int>(keptDone + restoredDone), static_cast<int>(keptTotal + restored));
        };
        QString kept = keptLedgerName(ledger, when);
        server.transaction([&] {
            holdRestoreLock(server);
            // The kept copy is written on a connection of its own while this one replaces the lines, which the
            // copy's snapshot does not see before they are committed; they are committed only once the copy is
            // whole on disk.
            std::exception_ptr keepingFailed;
            std::thread keeping([&] {
                try {
                    PgConnection snapshot(address);
                    snapshot.open();
                    writeReplacing(kept, [&](const QString &temporary) {
                        writeSnapshot(snapshot, temporary, m_key, [&](qint64 done, qint64 total) {
                            keptDone = done;
                            keptTotal = total;
                            tell();
                        });
                    });
                } catch (...) {
                    keepingFailed = std::current_exception();
                }
            });
            auto joined = qScopeGuard([&] { keeping.join(); });
            replaceWith(server, file, [&](qint64 done) {
                restoredDone = done;
                tell();
            });
            keeping.join();
            joined.dismiss();
            if (keepingFailed)
                std::rethrow_exception(keepingFailed);
        });
        return kept;
    }

private:
    QString m_folder;
    QByteArray m_key;
    QString m_path;
    std::unique_ptr<RestoreSource> m_check;
};

class ServerLedgerFile final : public LedgerFile {
public:
    ServerLedgerFile(QString folder, QByteArray key) : m_folder(std::move(folder)), m_key(std::move(key)) {}
    void create(const QString &) override
    {
        throw DbError(QStringLiteral("服务器上的账本由管理员用 vadev-initdb --server 建立。"));
    }
    void copy(const QString &, const QString &target) override
    {
        PgConnection server(addressOf(m_folder));
        server.open();
        writeSnapshot(server, target, m_key);
    }
    std::unique_ptr<RestoreSource> openRestoreSource(const QString &path, const QByteArray &sourceKey) override
    {
        return std::make_unique<ServerRestoreSource>(m_folder, sourceKey.isEmpty() ? m_key : sourceKey, path);
    }
    LedgerSummary summary(const QString &) override
    {
        PgConnection server(addressOf(m_folder));
        server.open();
        const PgResult figures =
            server.exec("SELECT count(*), coalesce(min(day1)::text, ''), coalesce(max(day1)::text, ''), "
                        "coalesce(sum(\"1\"), 0), coalesce(sum(\"2\"), 0), coalesce(sum(\"3\"), 0), "
                        "coalesce(sum(\"4\"), 0), coalesce(sum(\"5\"), 0), coalesce(sum(\"6\"), 0) FROM data");
        LedgerSummary summary;
        summary.lines = figures.integer(0, 0);
        summary.firstDay = figures.text(0, 1);
        summary.lastDay = figures.text(0, 2);
        for (int amount = 0; amount < 6; ++amount)
            summary.sums[static_cast<size_t>(amount)] = figures.text(0, 3 + amount).toDouble();
        return summary;
    }

private:
    QString m_folder;
    QByteArray m_key;
};
} // namespace

std::unique_ptr<LedgerFile> serverLedgerFile(const QString &folder, const QByteArray &key)
{
    return std::make_unique<ServerLedgerFile>(folder, key);
}

} // namespace vadev
