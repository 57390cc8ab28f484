// The HTTP engine's throughput: a 100 MB download from a loopback server into a file, with a progress
// handler attached, beside the curl program fetching the same file from the same server. Both write into a
// folder held in memory, so neither waits for the disk's dirty-page limit and the figures compare the transfers.
#include "support/ScriptedHttpServer.h"

#include "upgrade/upHTTP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vadev;
using vadev::test::ScriptedHttpServer;

namespace {

// 100 MiB, or 104,857,600 bytes: the server's reply body is this many bytes, and each downloaded
// file must be exactly this size, so a short or partial file counts as a failed run.
constexpr qint64 downloadSize = 100LL * 1024 * 1024;
constexpr int runs = 5;

// The vector is taken by value, so sorting leaves the caller's order alone; with five runs it
// returns index 2, the third fastest. It needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from StartTransfer to OnTransferDone; -1 when the transfer failed.
double ours(const QString &url, const QString &target, int bufferSize)
{
    TupCustomHTTP http;
    http.SetURL(url);
    http.SetFileName(target);
    http.SetTransferBufferSize(bufferSize);
    // Counts the progress callbacks; a run that ends with none is rejected, so the progress
    // handler is always part of what is timed.
    qint64 progressEvents = 0;
    http.OnTransferProgress = [&](TupCustomHTTP *, const QString &, int, int, int, int, quint8, float, QIODevice *) {
        ++progressEvents;
    };
    QEventLoop loop;
    bool done = false;
    // Both the done and error handlers quit the loop; only this flag tells which of them ended it.
    http.OnTransferDone = [&](TupCustomHTTP *, const QString &, int, QIODevice *) {
        done = true;
        loop.quit();
    };
    http.OnError = [&](TupCustomHTTP *) { loop.quit(); };
    QElapsedTimer clock;
    clock.start();
    // A refused start returns before the loop runs, so the benchmark cannot wait forever on a
    // transfer that never began.
    if (!http.StartTransfer())
        return -1;
    loop.exec();
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    // A run counts only if it finished without error, wrote the full size and reported progress at
    // least once.
    if (!done || QFileInfo(target).size() != downloadSize || progressEvents == 0)
        return -1;
    return elapsed;
}

double bare(const QString &curl, const QString &url, const QString &target)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    // -s silences curl's own progress meter and -o writes the body to the target; the clock
    // includes starting the process. The wait allows up to 600000 ms, ten minutes.
    process.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
    if (!process.waitForFinished(600000) || process.exitCode() != 0 || QFileInfo(target).size() != downloadSize)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// A writable folder on a file system held in memory (tmpfs), or an empty text.
QString memoryBackedFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // /dev/shm is tried first; an unset XDG_RUNTIME_DIR gives an empty entry, which is skipped.
    for (const QString &candidate : {QStringLiteral("/dev/shm"), runtime}) {
        if (candidate.isEmpty())
            continue;
        // A folder qualifies only if statfs succeeds, its file system type is TMPFS_MAGIC and the
        // folder is writable.
        struct statfs info {};
        if (::statfs(QFile::encodeName(candidate).constData(), &info) == 0 && info.f_type == TMPFS_MAGIC &&
            QFileInfo(candidate).isWritable())
            return candidate;
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // curl reads these variables, so unsetting them sends its request straight to the loopback
    // server.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::fprintf(stderr, "bench_http: the curl program is needed for the comparison\n");
        return 1;
    }
    const QString memoryFolder = memoryBackedFolder();
    if (memoryFolder.isEmpty()) {
        std::fprintf(stderr, "bench_http: no folder held in memory (/dev/shm or XDG_RUNTIME_DIR) to write into\n");
        return 1;
    }
    // QTemporaryDir fills in the XXXXXX and removes the folder when main returns.
    QTemporaryDir folder(memoryFolder + QStringLiteral("/bench_http-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_http: cannot make a folder in %s\n", qPrintable(memoryFolder));
        return 1;
    }
    std::fprintf(stderr, "bench_http: writing into %s\n", qPrintable(folder.path()));
    ScriptedHttpServer server;
    server.script("/big", {ScriptedHttpServer::Reply::ok(QByteArray(downloadSize, 'x'))});
    const QString url = server.url(QStringLiteral("/big"));

    for (const auto &[name, bufferSize] : {std::pair{"download", 4096}, std::pair{"download64k", 65536}}) {
        std::vector<double> ourTimes, bareTimes;
        for (int i = 0; i < runs; ++i) {
            // Each iteration times ours and then curl, so the two alternate under similar
            // conditions; every run overwrites the same two files.
            const double o = ours(url, folder.filePath(QStringLiteral("ours.bin")), bufferSize);
            const double b = bare(curl, url, folder.filePath(QStringLiteral("curl.bin")));
            // Any single failure ends the whole benchmark with status 1 instead of skipping that
            // run.
            if (o < 0 || b < 0) {
                std::fprintf(stderr, "bench_http: a download failed\n");
                return 1;
            }
            ourTimes.push_back(o);
            bareTimes.push_back(b);
        }
        const double o = median(ourTimes);
        const double b = median(bareTimes);
        // A ratio above 1 means ours was slower: 300 ms against 200 ms prints 1.50.
        std::printf("%s: ours=%.1f ms bare=%.1f ms ratio=%.2f\n", name, o, b, o / b);
    }
    return 0;
}
