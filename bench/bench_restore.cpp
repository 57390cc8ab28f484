// A restore of a large ledger on the file engine: first each step alone (the private copy of the source, the check,
// the two summaries, the copy into the ledger), then the whole restore as the backup window makes it, offscreen, with
// a timer that counts how often the window's events ran and the longest wait between two of them.
//   bench_restore FOLDER SOURCE
// FOLDER holds data.mdb and SOURCE is a backup, both made by `vadev-initdb --demo N FILE` under VADEV_DB_KEY.
#include "tests/support/Scripted.h"

#include "backup/Tbeifen.h"
#include "data/LedgerFile.h"
#include "data/RestoreCopy.h"
#include "data/Tdmfm.h"
#include "platform/Services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vadev;

namespace {

class YesDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *, const MessageRequest &request) override
    {
        std::printf("  message: %s\n", qPrintable(request.text.left(120)));
        return request.buttons & Yes ? Yes : request.defaultButton;
    }
    QString chooseFile(QWidget *, const FileRequest &) override { return {}; }
};

template <typename Work> double timedMs(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void stepByStep(const QString &ledger, const QString &source)
{
    std::unique_ptr<RestoreCopy> copy;
    std::unique_ptr<RestoreSource> checked;
    const std::unique_ptr<LedgerFile> engine = ledgerFile();
    QString problem;
    const double copyMs = timedMs([&] { copy = std::make_unique<RestoreCopy>(source, ledger); });
    const double openMs = timedMs([&] { checked = engine->openRestoreSource(copy->path()); });
    const double checkMs = timedMs([&] { problem = checked->problem(); });
    LedgerSummary fromSource;
    LedgerSummary fromLedger;
    const double sourceSummaryMs = timedMs([&] { fromSource = checked->summary(); });
    const double ledgerSummaryMs = timedMs([&] { fromLedger = engine->summary(ledger); });
    qint64 listedLines = 0;
    const double listedMs = timedMs([&] { listedLines = linesInBackupFile(copy->path(), databaseKey()); });
    QString kept;
    const double restoreMs = timedMs([&] { kept = checked->restoreOver(ledger, QDateTime::currentDateTime()); });
    std::printf("step by step: private copy %.0f ms, open %.0f ms, check %.0f ms (%s), source summary %.0f ms "
                "(%lld lines), ledger summary %.0f ms (%lld lines), restore %.0f ms (kept copy and copy in); the "
                "source's lines as the backup list counts them %.0f ms (%lld)\n",
                copyMs, openMs, checkMs, problem.isEmpty() ? "whole" : qPrintable(problem), sourceSummaryMs,
                fromSource.lines, ledgerSummaryMs, fromLedger.lines, restoreMs, listedMs, listedLines);
    checked.reset();
    QFile::remove(kept);
}

void inTheWindow(const QString &source)
{
    Tbeifen window;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(source);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    // The progress bar names the step under way: each change is when one step ended and the next began.
    const QProgressBar *bar = window.findChild<QProgressBar *>(QStringLiteral("restoreProgress"));
    QString step;
    QElapsedTimer sinceStep;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
        const QString now = bar->isVisible() ? bar->format() : QString();
        if (now != step) {
            if (!step.isEmpty())
                std::printf("  %s %lld ms\n", qPrintable(step), sinceStep.elapsed());
            step = now;
            sinceStep.restart();
        }
    });
    timer.start(1);
    sinceTick.start();
    sinceStep.start();
    const double totalMs = timedMs([&] { window.findChild<QPushButton *>(QStringLiteral("BitBtn5"))->click(); });
    if (!step.isEmpty())
        std::printf("  %s %lld ms\n", qPrintable(step), sinceStep.elapsed());
    std::printf("in the window: %.0f ms from the click to the end (the question answered at once); the window's events "
                "ran %d times (a timer of 1 ms), the longest wait between two %lld ms\n",
                totalMs, ticks, longestGap);
    window.close();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_restore FOLDER SOURCE\n");
        return 2;
    }
    const QString source = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    services().dialogs = std::make_shared<YesDialogs>();
    services().settings = std::make_shared<test::MemorySettings>();
    stepByStep(QStringLiteral("data.mdb"), source);
    const Tdmfm dm(QStringLiteral("data.mdb"));
    inTheWindow(source);
    return 0;
}
