// What a desk waits for on a ledger kept on a database server: the sign-in load beside the bare libpq read of the
// same rows, adding one line, another desk's change until this desk shows it, and a backup of the server's ledger
// as a file and its restore.
//   bench_server --server 'host=… dbname=… user=…' [--lines N] [--runs R (of the backup and the restore)]
// The database must be a ledger made by vadev-initdb --server; its lines are replaced by N generated ones.

#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/ServerAddress.h"
#include "data/postgres/ServerLedgerFile.h"
#include "ledger/LedgerRefresh.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vadev;

namespace {
void fill(PgConnection &connection, int lines)
{
    connection.transaction([&] {
        connection.exec("SET LOCAL vadev.bulk = 'on'");
        connection.exec("DELETE FROM data");
        connection.exec("INSERT INTO data (a, day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o) "
                        "SELECT CASE WHEN i % 3 = 0 THEN '支出' ELSE '收入' END, date '2020-01-01' + (i % 1500), "
                        "'摘要' || (i % 5000), '单位' || (i % 800), i % 1000, i % 700, i % 300, 0, 0, 0, '1' "
                        "FROM generate_series(1, $1::int) AS i",
                        {lines});
    });
    // The lines of earlier runs gone for good, and the planner told of the new ones: every run reads the same.
    connection.exec("VACUUM (ANALYZE) data");
}

// The fastest, middle and slowest of runs of work, in milliseconds.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};
template <typename Work> Spread spreadMs(int runs, Work &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

void reportSpread(const char *name, const Spread &ours)
{
    std::printf("%s: min/median/max=%.1f/%.1f/%.1f ms\n", name, ours.min, ours.median, ours.max);
    std::fflush(stdout);
}

void reportSpread(const char *name, const Spread &ours, const Spread &bare)
{
    std::printf("%s: ours min/median/max=%.1f/%.1f/%.1f ms, bare libpq=%.1f/%.1f/%.1f ms, median ratio=%.2f\n", name,
                ours.min, ours.median, ours.max, bare.min, bare.median, bare.max,
                bare.median > 0 ? ours.median / bare.median : 0.0);
    std::fflush(stdout);
}

// Milliseconds until done() holds, the event loop running meanwhile.
template <typename Done> double waitMs(Done &&done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype serverAt = args.indexOf(QStringLiteral("--server"));
    const qsizetype linesAt = args.indexOf(QStringLiteral("--lines"));
    if (serverAt < 0 || serverAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_server --server 'host=… dbname=… user=…' [--lines N] [--runs R]\n");
        return 2;
    }
    const int lines = linesAt > 0 && linesAt + 1 < args.size() ? args.at(linesAt + 1).toInt() : 100000;
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt > 0 && runsAt + 1 < args.size() ? std::max(1, args.at(runsAt + 1).toInt()) : 5;
    try {
        const ServerAddress address = parseServerAddress(args.at(serverAt + 1));
        PgConnection bare(address);
        bare.open();
        fill(bare, lines);
        std::printf("lines: %d\n", lines);

        Tdmfm a(address);
        Tdmfm b(address);
        Dataset &view = a.ledgerView();
        // The bare load: every row of the same statement into one libpq result, unordered.
        const Spread bareLoad = spreadMs(5, [&] {
            const PgResult all =
                bare.exec("SELECT a, day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o, id, version FROM data");
            if (all.rows() < lines)
                throw DbError(QStringLiteral("bare load read too few rows"));
        });
        // What the window waits for after the sign-in: the first screen of the newest lines.
        reportSpread("sign-in OK -> first rows (newest 1,000 lines)",
                     spreadMs(5, [&] { a.ledger().loadNewest(view, LedgerQuery::allLines(), firstScreenLines); }),
                     bareLoad);
        // The rest, read apart on a connection of its own while the window is in use.
        reportSpread("whole load in the background (every line, in date order)",
                     spreadMs(5,
                              [&] {
                                  Dataset rows(QStringLiteral("background"));
                                  a.ledger().readerApart(LedgerQuery::allLines())(rows);
                              }),
                     bareLoad);
        reportSpread("load (every line, in date order, on the window's connection)",
                     spreadMs(5, [&] { a.ledger().load(view, LedgerQuery::allLines()); }), bareLoad);

        const QVariantMap line{{QStringLiteral("a"), QStringLiteral("收入")},
                               {QStringLiteral("day1"), QStringLiteral("2030-01-01")},
                               {QStringLiteral("b"), QStringLiteral("测")},
                               {QStringLiteral("1"), 1.5}};
        reportSpread("insert (one line)", spreadMs(21, [&] { b.ledger().append(line); }));

        // Another desk changes a line this desk shows: the line is read again by its id.
        a.ledger().load(view, LedgerQuery::allLines());
        const int summary = view.fieldIndex(QStringLiteral("b"));
        const qint64 id = view.value(0, view.fieldIndex(QStringLiteral("id"))).toLongLong();
        int round = 0;
        reportSpread("liveRefresh (another desk's change to a shown line, commit to this desk's view)",
                     spreadMs(11, [&] {
                         const QString text = QStringLiteral("改%1").arg(++round);
                         bare.exec("UPDATE data SET b = $1 WHERE id = $2", {text, id});
                         waitMs([&] { return view.value(0, summary).toString() == text; });
                     }));
        // A new line at another desk, dated after every line shown: it joins the view in place.
        QObject::connect(&a, &Tdmfm::ledgerChangedElsewhere, &a,
                         [&] { a.ledger().load(view, LedgerQuery::allLines()); });
        reportSpread("liveRefresh (another desk's new line, commit to this desk's view)", spreadMs(5, [&] {
                         const int before = view.recordCount();
                         b.ledger().append(line);
                         waitMs([&] { return view.recordCount() == before + 1; });
                     }));
        QTemporaryDir folder;
        writeServerAddress(folder.path(), address);
        const auto engine = serverLedgerFile(folder.path(), databaseKey());
        QString backup;
        reportSpread("backup (snapshot written as a ledger file)", spreadMs(runs, [&] {
                         if (!backup.isEmpty())
                             QFile::remove(backup);
                         backup = createPrivateFileBeside(folder.filePath(QStringLiteral("backup.mdb")));
                         engine->copy(QString(), backup);
                     }));
        // Each restore keeps what it replaced under its own time; the kept copies go between runs.
        const QString ledger = folder.filePath(QStringLiteral("data.mdb"));
        int restores = 0;
        reportSpread("restore (check, kept copy of the server's ledger, replace)", spreadMs(runs, [&] {
                         const QDateTime when = QDateTime::currentDateTime().addSecs(++restores);
                         const auto source = engine->openRestoreSource(backup);
                         if (!source->problem().isEmpty())
                             throw DbError(source->problem());
                         QFile::remove(source->restoreOver(ledger, when));
                     }));
    } catch (const Error &e) {
        std::fprintf(stderr, "bench_server: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
