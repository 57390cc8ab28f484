// The ledger view on a generated ledger: refresh, one keystroke's query and a title-click sort, each to
// the grid's first paint and beside the same work done with the SQLCipher C API into plain vectors; and
// the peak memory of the program alone (measured in a process of its own) with the ledger loaded.
//   bench_ledger [--lines N] [--runs R] [--wall]
#include "support/BareLedger.h"

#include "app/TMainForm.h"
#include "data/Tdmfm.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "grid/LedgerGrid.h"
#include "support/BareStatements.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using vadev::bench::Bare;
using vadev::bench::BareRow;
// Every timing here goes through nowMs; the --wall option changes its clock through
// useWallClock().
double now()
{
    return vadev::bench::nowMs();
}

// Waits until the grid has painted its rows after the action.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    double measure(const std::function<void()> &action)
    {
        // Pending events are handled before the flag is cleared, so a paint that was already
        // queued cannot end this measurement.
        QApplication::processEvents();
        m_painted = false;
        const double start = now();
        action();
        // The loop spins until a Paint event reaches the viewport, so the action must make the
        // grid repaint or this never returns.
        while (!m_painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        return now() - start;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            m_painted = true;
        // Returning false lets the paint go on to the viewport; the filter only records that it
        // happened.
        return false;
    }

private:
    QWidget *m_viewport;
    bool m_painted = false;
};

// No events are processed here: the bare work is synchronous, so its time ends when the call
// returns.
double timed(const std::function<void()> &work)
{
    const double start = now();
    work();
    return now() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *name, const std::vector<double> &ours, const std::vector<double> &bare)
{
    const double o = median(ours);
    const double b = median(bare);
    // The ratio is 0.0 when the bare median is zero, which avoids dividing by zero; 12.0 ms
    // against 4.0 ms prints 3.00.
    std::printf("%s: ours=%.1f ms bare=%.1f ms ratio=%.2f\n", name, o, b, b > 0 ? o / b : 0.0);
    // Flushing after each line makes every result appear as soon as it is measured, even when
    // stdout is a pipe.
    std::fflush(stdout);
}

// VmHWM is the process's peak resident size in kB: "VmHWM:  204800 kB" becomes 200.0 MB. It
// returns 0 if the file cannot be read or has no such line.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The program alone, in a process of its own: the window over the ledger, refreshed, queried and sorted.
int runProgramForMemory(QApplication &app, const QString &folder)
{
    // Changing into the folder makes the relative "data.mdb" below resolve to the ledger that the
    // parent process created.
    QDir::setCurrent(folder);
    vadev::TMainForm form;
    vadev::Tdmfm dm(QStringLiteral("data.mdb"));
    form.setSignInId(-1);
    form.show();
    QApplication::processEvents();
    auto *grid = form.findChild<vadev::LedgerGrid *>(QStringLiteral("DBGrid1"));
    auto *filter = form.findChild<QLineEdit *>(QStringLiteral("summaryFilterEdit"));
    PaintWatch watch(grid->viewport());
    // The same refresh, query, clear, sort and refresh as the timed runs, so the peak covers all
    // of that work.
    watch.measure([&] { form.refresh(); });
    watch.measure([&] { filter->setText(QStringLiteral("收")); });
    watch.measure([&] { filter->clear(); });
    watch.measure([&] { grid->titleClick(1); });
    watch.measure([&] { form.refresh(); });
    // Only the number goes to stdout, because childPeakMegabytes parses the whole output as one
    // double.
    std::printf("%.1f\n", peakMegabytes());
    Q_UNUSED(app);
    return 0;
}

double childPeakMegabytes(const QString &program, const QString &folder)
{
    QProcess child;
    // The child runs this same executable with --memory-of. A wait longer than ten minutes, or
    // output that cannot be parsed, gives 0.
    child.start(program, {QStringLiteral("--memory-of"), folder});
    if (!child.waitForFinished(600000))
        return 0;
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    // An offscreen platform is set unless one was already chosen, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 10000;
    int runs = 7;
    const QStringList args = app.arguments();
    // Unknown arguments are ignored, and --runs is raised to at least 5. --memory-of returns at
    // once, before any database is made, and uses the folder the parent passes.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args.at(i) == QLatin1String("--lines") && hasValue)
            lines = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && hasValue)
            runs = std::max(5, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--wall"))
            vadev::bench::useWallClock() = true;
        else if (args.at(i) == QLatin1String("--memory-of") && hasValue)
            return runProgramForMemory(app, args.at(i + 1));
    }

    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("data.mdb"));
    // The demo lines are added inside a scope, so that Connection is closed before the form and
    // Bare open the same file.
    vadev::createDatabase(path, vadev::databaseKey());
    {
        vadev::Connection connection;
        connection.open(path, vadev::databaseKey());
        vadev::addDemoLines(connection, lines);
    }

    vadev::TMainForm form;
    vadev::Tdmfm dm(QStringLiteral("data.mdb"));
    form.setSignInId(-1);
    form.show();
    QApplication::processEvents();
    Bare bare(path);
    vadev::LedgerGrid &grid = *form.findChild<vadev::LedgerGrid *>(QStringLiteral("DBGrid1"));
    PaintWatch watch(grid.viewport());

    // Like the grid, the bare program holds the rows it shows and gives up the earlier ones for new ones.
    std::vector<BareRow> shown;
    // This mirrors the grid's refresh: distinct c values, then distinct b values, then every line.
    // Assigning to shown frees the earlier rows.
    const auto bareRefresh = [&] {
        bare.column("select c from data group by c order by c");
        bare.column("select b from data group by b order by b");
        shown = bare.rows(vadev::bench::allLinesStatement());
    };
    // The filter is built once and copied into the returned lambda, while bare and shown are
    // captured by reference, so one query can be timed many times.
    const auto bareQuery = [&](const QString &summary) {
        vadev::QuickFilter filter;
        filter.summary = summary;
        return [&bare, &shown, filter] { shown = bare.rows(vadev::bench::quickQueryStatement(filter)); };
    };

    std::vector<double> ours, base;
    // One untimed warm-up of each side comes first.
    form.refresh();
    bareRefresh();
    for (int i = 0; i < runs; ++i) {
        ours.push_back(watch.measure([&] { form.refresh(); }));
        base.push_back(timed(bareRefresh));
    }
    report("refresh", ours, base);

    auto *filter = form.findChild<QLineEdit *>(QStringLiteral("summaryFilterEdit"));
    // The first case types one character into an empty filter; the second adds a third character
    // to two characters already typed.
    const struct {
        const char *name;
        QString before;
        QString typed;
    } keystrokes[] = {{"query1", QString(), QStringLiteral("收")},
                      {"query3", QStringLiteral("维修"), QStringLiteral("维修收")}};
    for (const auto &k : keystrokes) {
        ours.clear();
        base.clear();
        const auto bareWork = bareQuery(k.typed);
        // A single untimed run warms up this query.
        bareWork();
        // Both start from the rows of the text before the keystroke.
        for (int i = 0; i < runs; ++i) {
            // Both sides are reset to the before text outside the timed part, so each run measures
            // only the change to the typed text.
            filter->setText(k.before);
            ours.push_back(watch.measure([&] { filter->setText(k.typed); }));
            filter->setText(k.before);
            bareQuery(k.before)();
            base.push_back(timed(bareWork));
        }
        report(k.name, ours, base);
    }

    // The filter is cleared and the view refreshed, so the sort works over every line.
    filter->clear();
    form.refresh();
    ours.clear();
    base.clear();
    const auto bareFetch = [&] { shown = bare.rows(vadev::bench::allLinesStatement()); };
    for (int i = 0; i < runs; ++i) {
        ours.push_back(watch.measure([&] { grid.titleClick(1); }));
        base.push_back(timed(bareFetch));
    }
    report("sort", ours, base);

    // The peak is measured in a child process, so the bare rows and the timing work held here do
    // not count toward it.
    std::printf("rss: %.1f MB\n", childPeakMegabytes(app.applicationFilePath(), folder.path()));
    // The program leaves the temporary folder before QTemporaryDir removes it at return.
    QDir::setCurrent(QDir::homePath());
    return 0;
}
