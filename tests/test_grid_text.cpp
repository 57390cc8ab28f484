// Figures on screen are never cut: amount columns widen for their sums, a grid too narrow for them scrolls
// sideways, a figure wider than its sum is drawn smaller, and whatever is cut or drawn smaller shows whole in
// its tooltip.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "data/sqlite/Schema.h"
#include "grid/FittedText.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerGrid.h"
#include "ledger/LedgerColumns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace vadev;
using vadev::test::Fixture;

namespace {
QFont font14()
{
    QFont font = gridFont();
    font.setPixelSize(14);
    return font;
}

// Asks a widget for its tooltip at a point, as hovering does; the tooltip's text, or empty.
QString tooltipAt(QWidget *widget, const QPoint &pos)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

struct Window {
    explicit Window(Fixture &f)
    {
        form.setSignInId(-1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        (void)f;
    }
    LedgerGrid &grid() { return *vadev::test::MainWindowControls(form).DBGrid1; }
    TMainForm form;
};
} // namespace

class TestGridText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitting_data();
    void fitting();
    void sumsOfAHundredThousandLinesShowWhole();
    void wholeLedgerSumsShowWithTheFirstRows_data();
    void wholeLedgerSumsShowWithTheFirstRows();
    void cutTextsHaveTooltips();
    void figuresWiderThanTheirSumHaveTooltips();
};

void TestGridText::fitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("amount");
    QTest::addColumn<QString>("expected"); // "whole", "smaller" or "cut"
    QTest::newRow("fits") << "1458.51" << 100 << true << "whole";
    QTest::newRow("wide amount drawn smaller") << "1234567890.12" << 70 << true << "smaller";
    QTest::newRow("negative amount drawn smaller") << "-1234567890.12" << 70 << true << "smaller";
    QTest::newRow("amount in a sliver is cut") << "1234567890.12" << 12 << true << "cut";
    QTest::newRow("long summary ends in an ellipsis") << "购买办公用品及打印纸张一批" << 60 << false << "cut";
    QTest::newRow("empty") << "" << 0 << true << "whole";
}

void TestGridText::fitting()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, amount);
    QFETCH(QString, expected);
    const FittedText fitted = fitText(font14(), text, width, amount);
    if (expected == QLatin1String("whole")) {
        QCOMPARE(fitted.text, text);
        QCOMPARE(fitted.font.pixelSize(), 14);
        QVERIFY(!fitted.needsTooltip());
    } else if (expected == QLatin1String("smaller")) {
        QCOMPARE(fitted.text, text);
        QVERIFY(fitted.font.pixelSize() < 14);
        QVERIFY(QFontMetrics(fitted.font).horizontalAdvance(text) <= width);
        QVERIFY(fitted.needsTooltip());
    } else {
        QVERIFY(fitted.text != text && fitted.cut);
        QVERIFY(fitted.text.isEmpty() || fitted.text.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(fitted.font).horizontalAdvance(fitted.text) <= width);
        QVERIFY(fitted.needsTooltip());
    }
}

void TestGridText::sumsOfAHundredThousandLinesShowWhole()
{
    Fixture f;
    addDemoLines(f.dm().ADOConnection1(), 100000);
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    // The newest lines come first; the whole ledger and its sums follow from the background read.
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), 100000, 60000);
    const auto checkFooter = [&](const char *when) {
        for (int c = 0; c < int(ledgerColumns().size()); ++c) {
            const QString sum = grid.footerDisplayText(c);
            if (grid.isColumnHidden(c) || sum.isEmpty())
                continue;
            const FittedText fitted = grid.footer().fittedText(c);
            QVERIFY2(fitted.text == sum,
                     qPrintable(QStringLiteral("%1: %2 shown as %3").arg(QLatin1String(when), sum, fitted.text)));
            // The six sums at the grid's own size: their columns were widened for them.
            if (ledgerColumns()[size_t(c)].summed) {
                QVERIFY2(!fitted.shrunk,
                         qPrintable(QStringLiteral("%1: %2 drawn smaller").arg(QLatin1String(when), sum)));
                QVERIFY(sum.size() >= 10); // sums of this size are what used to be cut
            }
        }
    };
    checkFooter("at start");
    // Dates are never cut either.
    QVERIFY(grid.columnWidth(1) - 6 >= QFontMetrics(grid.font()).horizontalAdvance(grid.cellText(0, 1)));
    // The summary column gave up the room, and still shows something of each summary.
    QVERIFY(grid.columnWidth(summaryColumn) >= QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("收支类")));
    QCOMPARE(grid.horizontalHeader()->length(), grid.viewport()->width());
    // Hiding a column gives the others room; showing it again still fits every sum.
    grid.toggleColumn(3);
    checkFooter("unit column hidden");
    grid.toggleColumn(3);
    checkFooter("unit column shown again");
}

void TestGridText::wholeLedgerSumsShowWithTheFirstRows_data()
{
    QTest::addColumn<bool>("oddValue");
    QTest::newRow("kept totals") << false;
    QTest::newRow("a text among the amounts: counted after the load") << true;
}

void TestGridText::wholeLedgerSumsShowWithTheFirstRows()
{
    QFETCH(bool, oddValue);
    Fixture f;
    addDemoLines(f.dm().ADOConnection1(), 5000);
    if (oddValue)
        f.dm().ADOConnection1().exec(QStringLiteral("UPDATE data SET \"4\"='n/a' WHERE id=7"));
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    QVERIFY(grid.model()->rowCount() < 5000); // the newest lines only, the rest still being read
    const auto sums = [&] {
        QStringList texts;
        for (int c = 0; c < int(ledgerColumns().size()); ++c)
            if (ledgerColumns()[size_t(c)].summed)
                texts << grid.footerDisplayText(c);
        return texts;
    };
    const QStringList first = sums();
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), 5000, 60000);
    const QStringList loaded = sums();
    QVERIFY(!loaded.contains(QStringLiteral("计算中…")));
    if (oddValue)
        QCOMPARE(first, QStringList(loaded.size(), QStringLiteral("计算中…")));
    else
        QCOMPARE(first, loaded);
}

void TestGridText::cutTextsHaveTooltips()
{
    Fixture f;
    const QString summary = QStringLiteral("购买办公用品及打印纸张一批，另付运费和装卸费，发票随后补开");
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), summary, QStringLiteral("甲"),
              QList<double>(6, 1234567890.12));
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-02"), QStringLiteral("短"), QStringLiteral("乙"), {1, 1});
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    const auto cellCentre = [&](int row, int c) { return grid.visualRect(grid.model()->index(row, c)).center(); };
    QCOMPARE(tooltipAt(grid.viewport(), cellCentre(0, summaryColumn)), summary);
    // A cell shown whole has no tooltip of its own.
    QVERIFY(tooltipAt(grid.viewport(), cellCentre(1, summaryColumn)) != QStringLiteral("短"));

    // A grid too narrow for its sums scrolls sideways: the sums stay whole, in the grid's own font.
    grid.resize(600, grid.height());
    QTRY_VERIFY(grid.horizontalScrollBar()->isVisible());
    const QString sum = grid.footerDisplayText(5);
    QCOMPARE(grid.footer().fittedText(5).text, sum);
    QVERIFY(!grid.footer().fittedText(5).shrunk);
}

void TestGridText::figuresWiderThanTheirSumHaveTooltips()
{
    // A correction can leave a sum narrower than the figures above it: those are drawn smaller, and their
    // tooltips tell them whole.
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QStringLiteral("甲"),
              {1234567890.12});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-02"), QStringLiteral("冲回"), QStringLiteral("甲"),
              {-1234567890});
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    const QModelIndex big = grid.model()->index(0, incomeTotalColumn);
    QVERIFY(grid.columnWidth(incomeTotalColumn) - 6 <
            QFontMetrics(grid.font()).horizontalAdvance(grid.cellText(0, incomeTotalColumn)));
    QCOMPARE(tooltipAt(grid.viewport(), grid.visualRect(big).center()), grid.cellText(0, incomeTotalColumn));
}

QTEST_MAIN(TestGridText)
#include "test_grid_text.moc"
