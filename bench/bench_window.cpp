// What a user waits for, in the real main window (offscreen) over a ledger of N demo lines: sign-in from the click
// on OK (the password hash included) to the first paint with rows and to the paint with the footer's exact sums,
// each the first sign-in of a process of its own, as the user signs in once after starting the program; one keystroke
// in 项目摘要 to the repaint with footer sums, 全部记录, a title-click sort and an .xls export, each beside the bare
// SQLCipher work of the same statement in the same run; and the program's memory after signing in, with the sign-in's
// own peak beside it.
//   bench_window [--lines N] [--ledger FILE] [--runs R] [--wall]
// FILE: a ledger made by `vadev-initdb --demo N FILE` (used in place of a new one: it gets sign-in rows).
#include "support/BareLedger.h"
#include "support/Measure.h"
#include "tests/support/Scripted.h"

#include "app/TMainForm.h"
#include "data/Dataset.h"
#include "data/Tdmfm.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerGrid.h"
#include "platform/Services.h"
#include "report/PrintExportActions.h"
#include "report/TGridToExcel.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace vadev;
using vadev::bench::allLinesStatement;
using vadev::bench::quickQueryStatement;
using vadev::bench::SqlStatement;
using namespace vadev::bench;

namespace {

constexpr int exportLimit = 65000;

class QuietDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *, const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return request.buttons & Yes ? Yes : request.defaultButton;
    }
    QString chooseFile(QWidget *, const FileRequest &) override { return {}; }
};

void useQuietServices()
{
    services().dialogs = std::make_shared<QuietDialogs>();
    services().shell = std::make_shared<test::RecordingShell>();
    auto settings = std::make_shared<test::MemorySettings>();
    settings->exists = true; // an operator who has used the program before: the month filter stays off
    settings->values.insert(QStringLiteral("n0"), QStringLiteral("yes"));
    services().settings = settings;
}

// Waits until the grid and its footer have painted after the action.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(LedgerGrid &grid) : m_grid(grid)
    {
        grid.viewport()->installEventFilter(this);
        if (QWidget *footer = grid.findChild<LedgerFooter *>())
            footer->installEventFilter(this);
    }
    // Milliseconds from start (nowMs() when negative) until the grid shows rows again after the action, until it
    // has painted them with the footer's exact sums (kept totals, or the rest of a load read), and until it has
    // painted with every line in.
    struct Times {
        double rows = 0;
        double sums = 0;
        double all = 0;
    };
    Times measureBoth(const std::function<void()> &action, const std::function<double()> &startOf = {})
    {
        QApplication::processEvents();
        m_rowsAt = m_sumsAt = m_allAt = -1;
        const double start = nowMs();
        action();
        while (m_rowsAt < 0 || m_sumsAt < 0 || m_allAt < 0)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double from = startOf ? startOf() : start;
        return {m_rowsAt - from, m_sumsAt - from, m_allAt - from};
    }
    double measure(const std::function<void()> &action, const std::function<double()> &startOf = {})
    {
        return measureBoth(action, startOf).rows;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_grid.model()->rowCount() == 0)
            return false;
        if (watched == m_grid.viewport() && m_rowsAt < 0)
            m_rowsAt = nowMs();
        if (m_rowsAt >= 0 && m_sumsAt < 0 && !m_grid.ledgerModel().footerCounting())
            m_sumsAt = nowMs();
        const Dataset *shown = m_grid.ledgerModel().dataset();
        if (m_rowsAt >= 0 && m_allAt < 0 && shown && !shown->newestOnly())
            m_allAt = nowMs();
        return false;
    }

private:
    LedgerGrid &m_grid;
    double m_rowsAt = -1;
    double m_sumsAt = -1;
    double m_allAt = -1;
};

struct Samples {
    std::vector<double> ours, bare;
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    static void spread(const char *name, const char *side, std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        std::fprintf(stderr, "%s %s: min=%.1f median=%.1f max=%.1f ms\n", name, side, v.front(), median(v), v.back());
    }
    void report(const char *name) const
    {
        spread(name, "ours", ours);
        spread(name, "bare", bare);
        bench::report(name, median(ours), median(bare));
        std::fflush(stdout);
    }
};

double timed(const std::function<void()> &work)
{
    const double start = nowMs();
    work();
    return nowMs() - start;
}

// The program as started: main window, data module, sign-in window; signed in as the administrator.
struct Program {
    TMainForm form;
    std::unique_ptr<Tdmfm> dm = std::make_unique<Tdmfm>(QStringLiteral("data.mdb"));
    Tloginfm login{&form};

    Program()
    {
        form.show();
        QApplication::processEvents();
        login.show();
        QApplication::processEvents();
        login.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setEditText(QString::fromUtf8(administratorName));
        login.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(defaultPassword));
    }
    LedgerGrid &grid() { return *form.findChild<LedgerGrid *>(QStringLiteral("DBGrid1")); }

    // From the click on OK: the password checked (the first statement after the account's), the first paint
    // with rows and the paint with the exact sums.
    struct SignIn {
        double checked = 0;
        double rows = 0;
        double sums = 0;
    };
    SignIn signIn(PaintWatch &watch)
    {
        struct Marks {
            bool accountRead = false;
            double checked = -1;
        } marks;
        const auto trace = [](unsigned, void *context, void *statement, void *) -> int {
            auto &m = *static_cast<Marks *>(context);
            const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
            if (sql && std::strstr(sql, "from userdb"))
                m.accountRead = true;
            else if (m.accountRead && m.checked < 0)
                m.checked = nowMs();
            return 0;
        };
        sqlite3 *db = dm->ADOConnection1().handle();
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &marks);
        double clicked = 0;
        const PaintWatch::Times times = watch.measureBoth(
            [&] {
                clicked = nowMs();
                login.findChild<QPushButton *>(QStringLiteral("bitbtn4"))->click();
            },
            [&] { return clicked; });
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        if (login.signInResult() != 1 || marks.checked < 0) {
            std::fprintf(stderr, "bench_window: the sign-in did not succeed\n");
            std::exit(1);
        }
        return {marks.checked - clicked, times.rows, times.sums};
    }
};

// The first sign-in of a process, as the user's: wall milliseconds from the click to the password checked, to the
// first paint with rows and to the paint with the exact sums.
int runFirstSignIn(const QString &folder)
{
    QDir::setCurrent(folder);
    useQuietServices();
    useWallClock() = true;
    Program program;
    PaintWatch watch(program.grid());
    const Program::SignIn times = program.signIn(watch);
    std::printf("%.1f %.1f %.1f\n", times.checked, times.rows, times.sums);
    return 0;
}

// Runs each sign-in in a fresh process and reports them beside the bare scan of the six sums.
void reportFirstSignIns(const QString &folder, int runs, Bare &bare)
{
    std::vector<double> checked, rows, afterCheck, sums, bareSums;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QApplication::applicationFilePath(), {QStringLiteral("--signin-of"), folder});
        const QList<QByteArray> figures = child.waitForFinished(1800000) && child.exitCode() == 0
                                              ? child.readAllStandardOutput().trimmed().split(' ')
                                              : QList<QByteArray>();
        if (figures.size() != 3) {
            std::fprintf(stderr, "bench_window: a sign-in run failed\n");
            return;
        }
        checked.push_back(figures.at(0).toDouble());
        rows.push_back(figures.at(1).toDouble());
        afterCheck.push_back(rows.back() - checked.back());
        sums.push_back(figures.at(2).toDouble());
    }
    const bool wall = std::exchange(useWallClock(), true);
    for (int i = 0; i < runs; ++i)
        bareSums.push_back(timed([&] {
            bare.column("select sum(\"1\"), sum(\"2\"), sum(\"3\"), sum(\"4\"), sum(\"5\"), sum(\"6\") from data");
        }));
    useWallClock() = wall;
    const auto line = [](const char *name, const std::vector<double> &v, const char *what) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        std::printf("%s: min=%.1f median=%.1f max=%.1f ms (wall, %s)\n", name, s.front(), Samples::median(s), s.back(),
                    what);
    };
    const char *fresh = "first sign-in of a fresh process";
    line("signin", rows, fresh);
    line("signin-argon2id", checked, fresh);
    line("signin-first-rows", afterCheck, fresh);
    line("signin-sums", sums, fresh);
    line("signin-sums bare", bareSums, "the six sums as one bare scan");
    std::fflush(stdout);
}

// The program alone, in a process of its own: signed in with the whole ledger shown, the background read over.
int runProgramForMemory(const QString &folder)
{
    QDir::setCurrent(folder);
    useQuietServices();
    Program program;
    PaintWatch watch(program.grid());
    program.signIn(watch);
    const Dataset *view = program.grid().ledgerModel().dataset();
    while (view && view->isOpen() && view->newestOnly())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%.1f %.1f %.1f %.1f\n", residentMb(), peakMb(), statusMb("RssAnon:"), statusMb("RssFile:"));
    return 0;
}

void reportMemory(const QString &folder)
{
    QProcess child;
    child.start(QApplication::applicationFilePath(), {QStringLiteral("--memory-of"), folder});
    if (!child.waitForFinished(1800000) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_window: the memory run failed\n");
        return;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 4)
        return;
    reportMb("rss", figures.at(0).toDouble());
    reportMb("rss signin peak", figures.at(1).toDouble());
    // What the program allocated, apart from the mapped program, libraries and fonts.
    reportMb("rss anonymous", figures.at(2).toDouble());
    reportMb("rss mapped files", figures.at(3).toDouble());
}

// Narrows the ledger shown to the newest lines that fit one worksheet, through the date filter.
void showExportableLines(TMainForm &form, Bare &bare, int lines)
{
    if (lines <= exportLimit)
        return;
    const auto days = bare.column(QStringLiteral("select day1 from data order by day1 desc limit 1 offset %1")
                                      .arg(exportLimit)
                                      .toUtf8()
                                      .constData());
    const QDate from = QDate::fromString(QString::fromStdString(days.at(0)), Qt::ISODate).addDays(1);
    form.findChild<QDateEdit *>(QStringLiteral("fromDateEdit"))->setDate(from);
    form.findChild<QDateEdit *>(QStringLiteral("toDateEdit"))->setDate(QDate(9999, 12, 31));
    form.findChild<QCheckBox *>(QStringLiteral("dateFilterCheck"))->setChecked(true);
    form.findChild<QPushButton *>(QStringLiteral("queryButton"))->click();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A ledger of its own key, as every new ledger has, given as the raw key the program derives: the old default
    // key would have the first sign-in move the ledger to a new key under the later runs. Set before the runs
    // start, so each fresh process inherits it.
    if (qEnvironmentVariableIsEmpty("VADEV_DB_KEY")) {
        QByteArray raw(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
        qputenv("VADEV_DB_KEY", "x'" + raw.toHex() + "'");
    }
    QApplication app(argc, argv);
    int lines = 10000;
    int runs = 5;
    QString ledger;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args.at(i) == QLatin1String("--lines") && hasValue) {
            lines = args.at(++i).toInt();
        } else if (args.at(i) == QLatin1String("--runs") && hasValue) {
            runs = std::max(5, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--ledger") && hasValue) {
            ledger = args.at(++i);
        } else if (args.at(i) == QLatin1String("--wall")) {
            useWallClock() = true;
        } else if (args.at(i) == QLatin1String("--memory-of") && hasValue) {
            return runProgramForMemory(args.at(i + 1));
        } else if (args.at(i) == QLatin1String("--signin-of") && hasValue) {
            return runFirstSignIn(args.at(i + 1));
        } else {
            std::fprintf(stderr, "usage: bench_window [--lines N] [--ledger FILE] [--runs R] [--wall]\n");
            return 2;
        }
    }

    if (!ledger.isEmpty())
        ledger = QFileInfo(ledger).absoluteFilePath();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("data.mdb"));
    if (!ledger.isEmpty()) {
        // A link in the run's own folder: the program opens data.mdb in its working directory.
        if (!QFile::link(ledger, path)) {
            std::fprintf(stderr, "bench_window: cannot use %s\n", qPrintable(ledger));
            return 1;
        }
    } else {
        createDatabase(path, databaseKey());
        Connection connection;
        connection.open(path, databaseKey());
        addDemoLines(connection, lines);
    }
    useQuietServices();
    Bare bare(path);
    // A ledger given is measured at its own size, which chooses the bare statements and the export's range.
    if (!ledger.isEmpty())
        lines = std::stoi(bare.column("select count(*) from data").at(0));
    const SqlStatement allLines = allLinesStatement();
    // At a million lines the goal is set against a plain scan: the ordered statement walks the date index.
    const SqlStatement bareSignIn =
        lines >= 1000000 ? SqlStatement{QStringLiteral("select * from data"), {}} : allLines;
    std::vector<BareRow> shown; // like the grid, the bare program gives up its earlier rows for new ones

    reportFirstSignIns(folder.path(), runs, bare);

    // Signed in again and again in one process, from the password checked to the exact sums painted: wall time,
    // as the rest of the ledger is read on another thread.
    const bool wall = std::exchange(useWallClock(), true);
    Samples signin;
    std::unique_ptr<Program> program;
    for (int i = 0; i < runs; ++i) {
        program.reset();
        program = std::make_unique<Program>();
        PaintWatch watch(program->grid());
        const Program::SignIn times = program->signIn(watch);
        signin.ours.push_back(times.sums - times.checked);
        shown.clear();
        signin.bare.push_back(timed([&] { shown = bare.rows(bareSignIn); }));
    }
    signin.report("signin-warm");
    useWallClock() = wall;

    TMainForm &form = program->form;
    LedgerGrid &grid = program->grid();
    PaintWatch watch(grid);
    auto *filter = form.findChild<QLineEdit *>(QStringLiteral("summaryFilterEdit"));
    Samples keystroke;
    QuickFilter typed;
    typed.summary = QStringLiteral("收");
    for (int i = 0; i < runs; ++i) {
        filter->setText(QString());
        keystroke.ours.push_back(watch.measure([&] { filter->setText(typed.summary); }));
        shown = bare.rows(quickQueryStatement({}));
        keystroke.bare.push_back(timed([&] { shown = bare.rows(quickQueryStatement(typed)); }));
    }
    keystroke.report("keystroke");
    filter->setText(QString());

    // Until every line is in and painted: wall time, as the rest is read on another thread.
    useWallClock() = true;
    Samples allrows;
    auto *refresh = form.findChild<QPushButton *>(QStringLiteral("refreshButton"));
    for (int i = 0; i < runs; ++i) {
        allrows.ours.push_back(watch.measureBoth([&] { refresh->click(); }).all);
        allrows.bare.push_back(timed([&] {
            bare.column("select c from data group by c order by c");
            bare.column("select b from data group by b order by b");
            shown = bare.rows(allLines);
        }));
    }
    allrows.report("allrows");
    useWallClock() = wall;

    Samples sort;
    constexpr int summaryColumn = 2;
    for (int i = 0; i < runs; ++i) {
        sort.ours.push_back(watch.measure([&] { grid.titleClick(summaryColumn); }));
        sort.bare.push_back(timed([&] { shown = bare.rows(allLines); }));
    }
    sort.report("sort");
    shown.clear();

    showExportableLines(form, bare, lines);
    // Wall time: the waits for the disk on both sides are what the durable write costs.
    useWallClock() = true;
    Samples exported;
    const QString sheet = QDir(folder.path()).filePath(QStringLiteral("ledger.xls"));
    const QString plain = QDir(folder.path()).filePath(QStringLiteral("plain.xls"));
    bool written = true;
    for (int i = 0; i < runs && written; ++i) {
        QFile::remove(sheet);
        exported.ours.push_back(timed([&] {
            TGridToExcel exporter(&form);
            setUpLedgerExport(exporter, &grid);
            exporter.setFileName(sheet);
            written = exporter.Export() == TGridToExcel::Outcome::Written;
        }));
        QFile file(sheet);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QFile::remove(plain);
        exported.bare.push_back(timed([&] { syncedWrite(plain, bytes); }));
    }
    if (written)
        exported.report("export");
    else
        std::fprintf(stderr, "export: refused or failed, no figure\n");

    useWallClock() = wall;
    program.reset();
    reportMemory(folder.path());
    QDir::setCurrent(QDir::homePath());
    return 0;
}
