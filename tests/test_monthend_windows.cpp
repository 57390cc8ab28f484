// The 报表 command and its windows: where the command sits, a unit's lines a double-click away, the import
// writing what it checked, the month chart, and readable texts in every skin.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/MonthEndCommands.h"
#include "app/Skins.h"
#include "app/TMainForm.h"
#include "data/Dataset.h"
#include "monthend/windows/CsvImportWindow.h"
#include "monthend/windows/MonthTotalsWindow.h"
#include "monthend/windows/UnitBalancesWindow.h"
#include "report/GridPrintDocument.h"
#include "report/TPrintGrid.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::MainWindowControls;

namespace {
// Relative luminance of an sRGB colour: each channel is turned into linear light and the three are
// weighted, so white gives 1 and black gives 0.
double luminance(const QColor &c)
{
    // Channel values at or below 0.03928 scale linearly; above it a power curve applies, e.g. 0.5
    // becomes ((0.5+0.055)/1.055)^2.4 ≈ 0.214.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio of two colours, the same whichever is passed first: it ranges from 1 for equal
// colours to 21 for white on black, (1+0.05)/(0+0.05).
double contrast(const QColor &a, const QColor &b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The strongest pixel of a label against the ground at its corner: what a reader sees of its text.
double textContrast(QWidget &label)
{
    // Lets queued events run first, so a newly applied skin or text is painted before the grab.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Taken from the window, so the label stands on the ground the window paints under it.
    QWidget *window = label.window();
    // Grabs the label's rectangle out of the whole window, mapped into window coordinates, so
    // parent backgrounds and skin styling are included.
    const QImage image = window->grab(QRect(label.mapTo(window, QPoint()), label.size())).toImage();
    // The top-left pixel is taken as the background, which assumes no glyph touches the label's
    // corner.
    const QColor ground(image.pixel(0, 0));
    // Starts at 1, the ratio of a colour with itself, so a label with no visible text scores 1 and
    // fails the 4.5 checks.
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y)), ground));
    return best;
}

// Members are built in declaration order, so the fixture is set up before the main form exists and
// is torn down after it.
struct Window {
    Fixture f;
    TMainForm form;
    MonthEndCommands *commands;
    Window()
    {
        form.setSignInId(-1);
        form.show();
        // findChild returns null when no such child exists; the tests dereference it, so the form
        // must create the commands object itself.
        commands = form.findChild<MonthEndCommands *>();
    }
    // The dataset behind the main ledger view; tests read its records to see which lines the
    // ledger currently shows.
    Dataset &view() { return f.dm().ADOQuery15(); }
};
} // namespace

// Each slot builds its own Window, so no test sees another's data or open windows.
class TestMonthEndWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandSitsBesidePrint();
    void unitLinesADoubleClickAway();
    void importWritesWhatItChecked();
    void monthTotalsWithChart();
    void readableInEverySkin_data();
    void readableInEverySkin();
};

void TestMonthEndWindows::commandSitsBesidePrint()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    const MainWindowControls controls(w.form);
    QToolButton *reports = w.form.findChild<QToolButton *>(QStringLiteral("reportsButton"));
    QVERIFY(reports);
    QCOMPARE(reports->accessibleName(), QStringLiteral("报表"));
    // The reports button must start exactly where ToolButton22 ends, with no gap between them.
    QCOMPARE(reports->x(), controls.ToolButton22->x() + controls.ToolButton22->width());
    QCOMPARE(reports->parentWidget()->width(), 330); // the toolbar keeps its place between its neighbours
    for (QToolButton *b : reports->parentWidget()->findChildren<QToolButton *>()) {
        QVERIFY(b->geometry().right() < 330);
        // Each caption must fit with at least 4 pixels to spare; the failure message names the
        // caption.
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 4, qPrintable(b->text()));
    }
    // Separators are skipped and each entry reads as text plus its shortcut, e.g. "往来对账(&W)...
    // F7".
    QStringList items;
    for (QAction *action : reports->menu()->actions())
        if (!action->isSeparator())
            items << action->text() + QLatin1Char(' ') + action->shortcut().toString();
    QCOMPARE(items,
             (QStringList{QStringLiteral("往来对账(&W)... F7"), QStringLiteral("月度汇总(&M)... F8"),
                          QStringLiteral("导入CSV(&I)... Ctrl+I"), QStringLiteral("导出CSV(&C)... Ctrl+Shift+E")}));
    // The grid's menu holds the same submenu after 打印报表.
    const QList<QAction *> gridItems = controls.DBGrid1->popupMenu().actions();
    const auto print = std::find_if(gridItems.begin(), gridItems.end(),
                                    [](QAction *a) { return a->objectName() == QLatin1String("N5"); });
    // Guards the dereference below: the print item must exist and have an item after it.
    QVERIFY(print != gridItems.end() && print + 1 != gridItems.end());
    // The same QMenu object is shared, so the grid's submenu and the toolbar's stay identical.
    QCOMPARE((*(print + 1))->menu(), reports->menu());
    // F7 opens the window once; asking again raises the same one.
    w.form.activateWindow();
    QTest::keyClick(&w.form, Qt::Key_F7);
    auto *units = w.form.findChild<UnitBalancesWindow *>();
    QVERIFY(units && units->isVisible());
    // A second request returns the window already open instead of building another.
    QCOMPARE(w.commands->openUnitBalances(), units);
    QCOMPARE(w.form.findChildren<UnitBalancesWindow *>().size(), 1);
}

void TestMonthEndWindows::unitLinesADoubleClickAway()
{
    Window w;
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-01"), QStringLiteral("a"), QStringLiteral("甲"),
                {5, 0, 5});
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-02"), QStringLiteral("b"), QStringLiteral("甲公司"),
                {900, 0, 900});
    w.f.addLine(QStringLiteral("支出"), QStringLiteral("2026-01-03"), QStringLiteral("c"), QStringLiteral("甲"),
                {0, 0, 0, 7, 1, 6});
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-04"), QStringLiteral("d"), QStringLiteral("Acme"),
                {1, 1, 0});
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-05"), QStringLiteral("e"), QStringLiteral("ACME"),
                {2, 0, 2});
    // Lines added through the fixture are only seen after the form refreshes.
    w.form.refresh();
    // An unrelated filter is set first; showing a unit's lines must clear it (checked at the end).
    MainWindowControls(w.form).summaryFilterEdit->setText(QStringLiteral("zzz"));
    UnitBalancesWindow *units = w.commands->openUnitBalances();
    QVERIFY(units);
    QTableView *table = units->view();
    // Five lines collapse to three units: 甲, 甲公司, and Acme with ACME, which are summed together
    // regardless of letter case.
    QCOMPARE(table->model()->rowCount(), 3);
    // Returns -1 when no row holds the unit.
    const auto rowOf = [&](const QString &unit) {
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (table->model()->index(r, 0).data().toString() == unit)
                return r;
        return -1;
    };
    // 甲公司's line carries 900 against 5 for 甲, so it sorts first.
    QCOMPARE(rowOf(QStringLiteral("甲公司")), 0); // the largest outstanding amount first
    const auto showLinesOf = [&](const QString &unit) {
        const QModelIndex cell = table->model()->index(rowOf(unit), 0);
        table->setCurrentIndex(cell);
        // Emitting activated triggers the same handler a double-click on the row would.
        Q_EMIT table->activated(cell);
        QStringList shown;
        // Column "b" holds the summary text passed to addLine (a to e), which identifies each
        // shown line.
        const int field = w.view().fieldIndex(QStringLiteral("b"));
        for (int r = 0; r < w.view().recordCount(); ++r)
            shown << w.view().value(r, field).toString();
        return shown;
    };
    // The whole name, not a part of it; letter case aside, as the units are summed.
    QCOMPARE(showLinesOf(QStringLiteral("甲")), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(showLinesOf(QStringLiteral("Acme")), (QStringList{QStringLiteral("d"), QStringLiteral("e")}));
    // The unit filter takes the row's spelling, Acme, while still matching ACME's line.
    QCOMPARE(MainWindowControls(w.form).unitFilterEdit->text(), QStringLiteral("Acme"));
    QVERIFY(MainWindowControls(w.form).summaryFilterEdit->text().isEmpty());
}

void TestMonthEndWindows::importWritesWhatItChecked()
{
    Window w;
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-02-01"), QStringLiteral("货款"), QStringLiteral("甲"),
                {10, 10, 0});
    w.form.refresh();
    const QString path = w.f.path(QStringLiteral("bank.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three rows: one that repeats the ledger line, one good, and one whose date does not parse.
    file.write("日期,收支类别,项目摘要,单位名称,金额,已结金额\n"
               "2026-02-01,收入,货款,甲,10,10\n"    // already in the ledger
               "2026-02-02,支出,房租,物业,3000,0\n" // good
               "2026-02-3x,收入,零售,,5,5\n");      // bad date
    file.close();
    CsvImportWindow *import = w.commands->openImport();
    QVERIFY(import);
    import->openFile(path);
    QCOMPARE(import->findChild<QLabel *>(QStringLiteral("encodingLabel"))->text(), QStringLiteral("UTF-8"));
    // check succeeds even with refused rows; only the rent row counts as good.
    QVERIFY(import->check());
    QCOMPARE(import->lastCheck()->good.size(), size_t(1));
    // "None while a line is refused": nothing is written.
    const auto radios = import->findChildren<QRadioButton *>();
    for (QRadioButton *radio : radios)
        if (radio->text().startsWith(QStringLiteral("有一行出错")))
            radio->setChecked(true);
    import->importLines();
    // With the "none if any line fails" choice, the ledger still holds only its original line.
    QCOMPARE(w.f.scalar(QStringLiteral("select count(*) from data")).toInt(), 1);
    // Exactly one dialog reports that nothing was imported.
    QCOMPARE(w.f.dialogs->shown.size(), 1);
    QVERIFY(w.f.dialogs->lastText().contains(QStringLiteral("一行也没有导入")));
    // The good lines only: written, and the ledger shows them.
    for (QRadioButton *radio : radios)
        if (radio->text().startsWith(QStringLiteral("只导入")))
            radio->setChecked(true);
    import->importLines();
    QCOMPARE(w.f.scalar(QStringLiteral("select count(*) from data")).toInt(), 2);
    // The rent amount 3000 lands in column "6" of the data table.
    QCOMPARE(w.f.scalar(QStringLiteral("select \"6\" from data where b='房租'")).toDouble(), 3000.0);
    // The main view is refreshed after import without a manual refresh.
    QCOMPARE(w.view().recordCount(), 2);
    // Checked again, the written line is now a repeat.
    QVERIFY(import->check());
    // Checked again, the ledger's original line and the newly imported rent line both count as
    // repeats.
    QCOMPARE(import->lastCheck()->repeated.size(), size_t(2));
}

void TestMonthEndWindows::monthTotalsWithChart()
{
    Window w;
    // The fixture's clock is set to June 2026, so the window opens on that year.
    w.f.clock->at = QDateTime(QDate(2026, 6, 1), QTime(9, 0));
    // Dated in 2025, this line falls before the shown year and feeds the carried balance.
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2025-12-31"), QStringLiteral("a"), QString(), {100, 100, 0});
    w.f.addLine(QStringLiteral("支出"), QStringLiteral("2026-02-01"), QStringLiteral("b"), QString(),
                {0, 0, 0, 30, 30, 0});
    MonthTotalsWindow *months = w.commands->openMonthTotals();
    QVERIFY(months);
    QCOMPARE(months->table().year().year, 2026);
    QCOMPARE(months->chart()->series().size(), 2);
    // Thirteen rows: row 0 carries the balance in, rows 1 to 12 are January to December.
    QCOMPARE(months->table().source().dataset()->recordCount(), 13); // the carried balance, then twelve months
    QCOMPARE(months->table().source().cellText(0, 6), QStringLiteral("100"));
    // February's balance reads 70, matching the 100 carried in less the 30 paid out that month.
    QCOMPARE(months->table().source().cellText(2, 6), QStringLiteral("70"));
    QCOMPARE(months->table().source().footerDisplayText(2), QStringLiteral("30"));
    // The chart prints over the table on the first page: the income bars' green is on the paper.
    const QImage picture = months->chartPicture();
    QVERIFY(!picture.isNull() && picture.width() > 1000);
    TPrintGrid printGrid;
    printGrid.setGrid(&months->table().source());
    printGrid.setHeading(QStringLiteral("2026 年 月 度 汇 总"), picture);
    const auto document = printGrid.document();
    QCOMPARE(document->pageCount(), 1);
    QImage page(QSizeF(document->pageSize() / 10).toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    document->paintPage(painter, 0, 72, 72);
    painter.end();
    // Looks for at least one pixel of exactly this colour; blended edge pixels don't match, so the
    // bars must print some solid fill.
    const auto green = [&] {
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (QColor(page.pixel(x, y)) == QColor(0x2E, 0x7D, 0x32))
                    return true;
        return false;
    };
    QVERIFY(green());
}

void TestMonthEndWindows::readableInEverySkin_data()
{
    // Row -1 stands for the built-in look; the other rows index each skin by its caption.
    QTest::addColumn<int>("skin");
    QTest::newRow("built-in") << -1;
    for (int i = 0; i < skinCount; ++i)
        QTest::addRow("%s", qPrintable(skinCaption(i))) << i;
}

void TestMonthEndWindows::readableInEverySkin()
{
    QFETCH(int, skin);
    Window w;
    w.f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-01"), QStringLiteral("a"), QStringLiteral("甲"),
                {5, 0, 5});
    if (skin >= 0)
        QVERIFY(applySkin(skin));
    else
        applyBuiltInSkin();
    UnitBalancesWindow *units = w.commands->openUnitBalances();
    QVERIFY(QTest::qWaitForWindowExposed(units));
    auto *summary = units->findChild<QLabel *>(QStringLiteral("unitSummary"));
    QVERIFY(!summary->text().isEmpty());
    // 4.5 is the usual minimum contrast for normal-size text.
    QVERIFY2(textContrast(*summary) >= 4.5, qPrintable(QString::number(textContrast(*summary))));
    CsvImportWindow *import = w.commands->openImport();
    QVERIFY(QTest::qWaitForWindowExposed(import));
    auto *encoding = import->findChild<QLabel *>(QStringLiteral("encodingLabel"));
    QVERIFY2(textContrast(*encoding) >= 4.5, qPrintable(QString::number(textContrast(*encoding))));
    // Every visible control that can take tab focus, other than labels, must carry an accessible
    // name or a text property; the failure message names its class and window.
    for (QWidget *window : std::initializer_list<QWidget *>{units, import, w.commands->openMonthTotals()})
        for (QWidget *control : window->findChildren<QWidget *>())
            if (control->focusPolicy() & Qt::TabFocus && control->isVisible() && !qobject_cast<QLabel *>(control) &&
                !control->parentWidget()->inherits("QAbstractScrollArea")) // a view's viewport: the view is named
                QVERIFY2(!control->accessibleName().isEmpty() || !control->property("text").toString().isEmpty(),
                         qPrintable(
                             QStringLiteral("%1 in %2")
                                 .arg(QString::fromLatin1(control->metaObject()->className()), window->objectName())));
    // Skins apply to the whole application, so the built-in look is restored for the next data
    // row.
    applyBuiltInSkin();
}

QTEST_MAIN(TestMonthEndWindows)
#include "test_monthend_windows.moc"
