// The .xls export of a long ledger beside a synced write of the same bytes renamed into place, and the time until the
// print preview shows its first page beside drawing that page's cells with bare QPainter calls.
//   bench_export [--lines N]   (N lines for both; default 65,000 exported and 100,000 previewed)
#include "support/BareLedger.h"
#include "support/Measure.h"
#include "tests/support/DatasetGridSource.h"

#include "data/Tdmfm.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlDataset.h"
#include "platform/Services.h"
#include "report/GridPrintDocument.h"
#include "report/PrintExportActions.h"
#include "report/TGridToExcel.h"
#include "report/TPrintGrid.h"
#include "report/TPrintPreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>

using namespace vadev;
using namespace vadev::bench;

namespace {
// Each timed figure is the median of this many runs.
constexpr int runs = 5;

// Answers every message without a window: it prints the text and picks Yes when offered, or else
// the default button, so a prompt from the export or the preview cannot stall the run.
class QuietDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *, const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return request.buttons & Yes ? Yes : request.defaultButton;
    }
    QString chooseFile(QWidget *, const FileRequest &) override { return {}; }
};

// Reports success for every link, file or process without opening or starting any of them.
class QuietShell final : public Shell {
public:
    bool openUrl(const QUrl &) override { return true; }
    bool openFile(const QString &) override { return true; }
    bool startDetached(const QString &, const QStringList &, const QString &) override { return true; }
};

// Returns an empty array when the file cannot be opened, so the plain write would then time zero
// bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first export runs alone to measure memory; timed medians with and without the progress
// window follow, set beside a synced write of the exported bytes.
void benchExport(Connection &connection, int lines, const QString &folder)
{
    SqlDataset ledger(connection, QStringLiteral("ledger"));
    ledger.setSql(QStringLiteral("select * from data order by day1 limit ?"), {lines});
    ledger.open();
    test::DatasetGridSource grid(ledger);
    const QString path = QDir(folder).filePath(QStringLiteral("ledger.xls"));
    bool showProgress = true;
    bool written = true;
    const auto exportOnce = [&] {
        QFile::remove(path);
        TGridToExcel exporter;
        setUpLedgerExport(exporter, &grid);
        exporter.setShowProgress(showProgress);
        exporter.setFileName(path);
        // written is only ever cleared, so a refusal in any run, timed or not, keeps it false for
        // both checks below.
        written = written && exporter.Export() == TGridToExcel::Outcome::Written;
    };
    resetPeak();
    const double before = residentMb();
    exportOnce();
    // Peak growth over what was resident before the first export.
    const double peak = peakMb() - before;
    if (!written) {
        // A refused export writes nothing: there is no work to set beside a plain write.
        std::fprintf(stderr, "export: %d lines were not written (one sheet holds fewer), no figure\n", lines);
        return;
    }
    const double ours = medianMs(runs, exportOnce);
    showProgress = false;
    const double quiet = medianMs(runs, exportOnce);

    // The bytes from the last run without progress, written again as the plain comparison.
    const QByteArray bytes = readFile(path);
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.xls"));
    const double bare = medianMs(runs, [&] {
        QFile::remove(plain);
        syncedWrite(plain, bytes);
    });
    if (!written) {
        std::fprintf(stderr, "export: a later run did not write the file, no figure\n");
        return;
    }
    report("export", ours, bare);
    report("export without progress window", quiet, bare);
    reportMb("export memory", peak);
}

// Times showing the first preview page of ledger lines ordered by day, against drawing the same
// cells by hand.
void benchPreview(Tdmfm &dm, int lines)
{
    SqlDataset &ledger = dm.ADOQuery15();
    ledger.setSql(QStringLiteral("select * from data order by day1 limit ?"), {lines});
    ledger.open();
    test::DatasetGridSource grid(ledger);
    TPrintGrid component;
    component.setGrid(&grid);
    component.setSubstitutions({{QStringLiteral("%[Today]"), QStringLiteral("2010-09-16")}});
    component.printer(); // the print system is asked once per run of the program, not per preview

    double memory = 0;
    const double ours = medianMs(runs, [&] {
        const double before = residentMb();
        // Each run builds a new document and preview and repaints the page view at once; memory
        // keeps the largest growth over all runs.
        auto document = component.document();
        TPrintPreview preview(*document, component.printer());
        preview.show();
        preview.findChild<QWidget *>(QStringLiteral("PageView"))->repaint();
        memory = std::max(memory, residentMb() - before);
    });

    // The least work that shows the same page: its cells drawn with plain QPainter calls.
    auto document = component.document();
    document->hasPage(0);
    // Converts the page from document units to pixels at 96 per inch.
    const QSizeF page = document->pageSize() * (96.0 / GridPrintDocument::unitsPerInch);
    // At most 64 rows are drawn, or fewer when the ledger holds fewer lines.
    const int rows = std::min(ledger.recordCount(), 64);
    const double bare = medianMs(runs, [&] {
        QImage image(page.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(10);
        painter.setFont(font);
        for (int row = 0; row < rows; ++row) {
            qreal x = 70;
            for (int column = 0; column < grid.columnCount(); ++column) {
                const QRectF cell(x, 150 + row * 14, grid.columnWidth(column) * 0.6, 14);
                painter.fillRect(cell, grid.rowBackground(row));
                painter.drawRect(cell);
                painter.drawText(cell, static_cast<int>(grid.columnAlignment(column)), grid.cellText(row, column));
                x += cell.width();
            }
        }
    });
    report("preview", ours, bare);
    reportMb("preview memory", memory);
}
} // namespace

int main(int argc, char *argv[])
{
    // Defaults to the offscreen platform so the bench runs without a display; a platform already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int exportLines = 65000;
    int previewLines = 100000;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--lines") && i + 1 < args.size()) {
            // One count sets both benches; a value that is not a number becomes 0. Any other
            // argument, or --lines without a value, prints the usage and exits with 2.
            exportLines = previewLines = args.at(++i).toInt();
        } else {
            std::fprintf(stderr, "usage: bench_export [--lines N]\n");
            return 2;
        }
    }
    services().dialogs = std::make_shared<QuietDialogs>();
    services().shell = std::make_shared<QuietShell>();

    QTemporaryDir folder;
    const QString database = QDir(folder.path()).filePath(QStringLiteral("data.mdb"));
    // The database gets the larger of the two counts, and each bench limits its query to its own
    // count.
    createDatabase(database, databaseKey());
    {
        Connection connection;
        connection.open(database, databaseKey());
        addDemoLines(connection, std::max(exportLines, previewLines));
    }
    // The data module opens the file only after the connection that filled it has closed.
    Tdmfm dm(database);
    benchExport(dm.ADOConnection1(), exportLines, folder.path());
    benchPreview(dm, previewLines);
    return 0;
}
