// The grid lays itself out once and goes idle, whatever the number of lines, the window's size, the columns
// shown and the width of the figures. With some combinations the vertical scroll bar used to be shown and
// hidden by turns for ever, and the program froze. Run offscreen and under a real window manager.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerGrid.h"
#include "ledger/LedgerColumns.h"
#include "ledger/LineValues.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::MainWindowControls;

namespace {
const QDate firstDay(2010, 1, 1);
constexpr int mostLines = 60;

// Counts what a layout that has not settled keeps doing to the grid and the parts it is made of.
class LayoutActivity final : public QObject {
public:
    explicit LayoutActivity(LedgerGrid &grid) : m_grid(grid) { qApp->installEventFilter(this); }
    ~LayoutActivity() override { qApp->removeEventFilter(this); }
    int take() { return std::exchange(m_count, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && (widget == &m_grid || m_grid.isAncestorOf(widget) || widget == &m_grid.footer()))
                ++m_count;
            break;
        case QEvent::Timer: // the table view's delayed relayouts
            if (watched == &m_grid)
                ++m_count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    LedgerGrid &m_grid;
    int m_count = 0;
};

// True once three turns of the event loop in a row did nothing to the grid's geometry, within twenty turns.
bool settles(LayoutActivity &activity)
{
    int quiet = 0;
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quiet = activity.take() == 0 ? quiet + 1 : 0;
        if (quiet == 3)
            return true;
    }
    return false;
}

struct Ledger {
    explicit Ledger(Fixture &f)
    {
        for (int i = 0; i < mostLines; ++i)
            f.addLine(i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"),
                      firstDay.addDays(i).toString(Qt::ISODate), QStringLiteral("办公用品及打印纸张第%1批").arg(i),
                      QStringLiteral("单位%1").arg(i % 7), {100.25 + i, 50, 50.25 + i});
        // The widest figure an entry can hold, on the day before the others, so a date range takes it in or not.
        const double widest = QString::fromLatin1(largestAmount).toDouble();
        f.addLine(QStringLiteral("收入"), firstDay.addDays(-1).toString(Qt::ISODate), QStringLiteral("大额"),
                  QStringLiteral("甲"), QList<double>(6, widest));
        form.setSignInId(-1);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("The main window was never shown");
        controls.dateFilterCheck->setChecked(true);
    }

    // Shows the first `lines` lines, with the widest amount among them or not.
    void show(int lines, bool widest)
    {
        controls.fromDateEdit->setDate(widest ? firstDay.addDays(-1) : firstDay);
        controls.toDateEdit->setDate(firstDay.addDays(widest ? lines - 2 : lines - 1));
        controls.queryButton->click();
    }

    TMainForm form;
    MainWindowControls controls{form};
    LedgerGrid &grid = *controls.DBGrid1;
};

// What a settled grid shows: a vertical scroll bar exactly when the rows do not fit, a sideways one exactly
// when the columns are wider than the grid, every title whole, the columns ending at the right edge otherwise.
void checkSettled(LedgerGrid &grid, const QString &where)
{
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    const bool rowsFit = grid.model()->rowCount() * rowHeight <= grid.viewport()->height();
    QVERIFY2(grid.verticalScrollBar()->isVisible() == !rowsFit, qPrintable(where));
    QVERIFY2(grid.verticalScrollBar()->maximum() == 0 || !rowsFit, qPrintable(where));
    const int columnsWidth = grid.horizontalHeader()->length();
    QVERIFY2(grid.horizontalScrollBar()->isVisible() == (columnsWidth > grid.viewport()->width()), qPrintable(where));
    if (!grid.horizontalScrollBar()->isVisible())
        QVERIFY2(columnsWidth == grid.viewport()->width(), qPrintable(where));
    const QFontMetrics titles(grid.horizontalHeader()->font());
    for (int c = 0; c < int(ledgerColumns().size()); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        const QString title = QString::fromUtf8(ledgerColumns()[size_t(c)].caption).section(QLatin1Char('|'), 1);
        QVERIFY2(grid.columnWidth(c) >= titles.horizontalAdvance(title) + 4,
                 qPrintable(QStringLiteral("%1: title %2 cut").arg(where, title)));
    }
}
} // namespace

class TestGridLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settlesForEveryLedgerSize_data();
    void settlesForEveryLedgerSize();
    void wideFiguresLeaveRoomForTheTexts();
};

void TestGridLayout::settlesForEveryLedgerSize_data()
{
    QTest::addColumn<QString>("size"); // "default", "maximised", or the grid's own width x height
    QTest::addColumn<bool>("hideUnit");
    QTest::addColumn<bool>("widest");
    for (const char *size : {"default", "maximised", "700x300", "1100x455"})
        for (const bool hideUnit : {false, true})
            for (const bool widest : {false, true})
                QTest::addRow("%s%s%s", size, hideUnit ? ", unit hidden" : "", widest ? ", widest amount" : "")
                    << QString::fromLatin1(size) << hideUnit << widest;
}

void TestGridLayout::settlesForEveryLedgerSize()
{
    QFETCH(QString, size);
    QFETCH(bool, hideUnit);
    QFETCH(bool, widest);
    Fixture f;
    Ledger ledger(f);
    LedgerGrid &grid = ledger.grid;
    if (size == QLatin1String("maximised")) {
        ledger.form.showMaximized();
        QTRY_VERIFY(ledger.form.isMaximized());
        QTRY_VERIFY(grid.height() > 500);
    } else if (size != QLatin1String("default")) {
        const QStringList wh = size.split(QLatin1Char('x'));
        grid.resize(wh[0].toInt(), wh[1].toInt());
    }
    if (hideUnit)
        grid.toggleColumn(unitColumn);
    LayoutActivity activity(grid);
    for (int lines = 0; lines <= mostLines; ++lines) {
        ledger.show(lines, widest && lines > 0);
        const QString where = QStringLiteral("%1 lines").arg(lines);
        QCOMPARE(grid.model()->rowCount(), lines);
        QVERIFY2(settles(activity), qPrintable(where + QStringLiteral(": the layout does not settle")));
        checkSettled(grid, where);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestGridLayout::wideFiguresLeaveRoomForTheTexts()
{
    Fixture f;
    Ledger ledger(f);
    LedgerGrid &grid = ledger.grid;
    ledger.show(18, true);
    QTRY_VERIFY(grid.horizontalScrollBar()->isVisible()); // the figures and the texts do not fit side by side
    const QFontMetrics cells(grid.font());
    QVERIFY(grid.columnWidth(summaryColumn) >= cells.horizontalAdvance(QStringLiteral("项目摘要内容")));
    QVERIFY(grid.columnWidth(unitColumn) >= cells.horizontalAdvance(QStringLiteral("单位名称")));
    const QString sum = grid.footerDisplayText(incomeTotalColumn);
    QCOMPARE(grid.footer().fittedText(incomeTotalColumn).text, sum);
    QVERIFY(!grid.footer().fittedText(incomeTotalColumn).shrunk);
    // Scrolled to the far right, the last title and the last sum are whole inside the grid.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QTRY_VERIFY(grid.horizontalHeader()->sectionViewportPosition(payableColumn) + grid.columnWidth(payableColumn) <=
                grid.viewport()->width());
}

QTEST_MAIN(TestGridLayout)
#include "test_grid_layout.moc"
