// The ledger view: refresh, quick query, month filter, and the grid with its footer, sort, colours,
// hidden columns and balance.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/LedgerController.h"
#include "app/TMainForm.h"
#include "data/DbError.h"
#include "data/LedgerStore.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqlQuery.h"
#include "grid/LedgerGrid.h"
#include "grid/LedgerHeader.h"
#include "ledger/EntryPanel.h"
#include "ledger/FooterSums.h"
#include "ledger/LoadedLinesFilter.h"
#include "ledger/QuickFilter.h"
#include "ledger/ui_EntryPanel.h"
#include "users/Tloginfm.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// Drives the main window's ledger view over a fixture database and checks what it shows. Tests
// build a Fixture, add lines with addLine, wrap a TMainForm in Window and work it through
// MainWindowControls, then read the data module's ADOQuery15 dataset that the grid shows. Covered
// are the quick query boxes and how they interact, the month filter and the setting it writes,
// Enter in the date boxes, the footer's fixed-point sums and balance, sort marks, hidden columns
// with proportional widths, row colours, and the current row kept in step between grid and
// dataset. The last tests put the model under QAbstractItemModelTester and compare the in-memory
// keystroke filter with the SQL statement.
const QString income = QStringLiteral("收入");
// These are the category texts the two filter boxes match. The income box also takes 其他收入, because
// the category only has to contain 收入 (see the "category contains 收入" row).
const QString expense = QStringLiteral("支出");

// A fixture with the main window shown over its data module.
struct Window {
    // The sign-in id is set before the form is shown. Waiting until the window is exposed gives
    // focus and geometry checks a laid-out window.
    explicit Window(Fixture &f) : fixture(f)
    {
        form.setSignInId(-1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Builds a fresh control lookup on each call, so a test can never hold one that is stale.
    vadev::test::MainWindowControls ui() { return vadev::test::MainWindowControls(form); }
    LedgerGrid &grid() { return *vadev::test::MainWindowControls(form).DBGrid1; }
    // The dataset the grid is bound to. Every row check reads through it, so it shows whatever
    // order the last query or sort left.
    SqlDataset &view() { return fixture.dm().ADOQuery15(); }
    // Collects one field as text in the dataset's current row order, so sorts and filters show in
    // the comparisons. The tests use "b" for summaries and "day1" for dates.
    QStringList column(const char *field)
    {
        QStringList values;
        const int c = view().fieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < view().recordCount(); ++row)
            values << view().value(row, c).toString();
        return values;
    }
    // Bound before form is built, because members are set up in the order they are declared. The
    // Fixture must outlive the Window.
    Fixture &fixture;
    TMainForm form;
};

// Lines that the filters tell apart; the last one is not flagged and never found by the query.
void addQueryLines(Fixture &f)
{
    // Dates sit around September: 08-31 and 10-01 fall just outside it, and 09-01 and 09-30 fall
    // on its bounds. Each amount list fills the amount columns in order, starting at grid column
    // 4.
    f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("销售A"), QStringLiteral("甲公司"), {100, 100});
    f.addLine(expense, QStringLiteral("2010-09-30"), QStringLiteral("采购"), QStringLiteral("乙"), {0, 0, 0, 30, 30});
    f.addLine(income, QStringLiteral("2010-10-01"), QStringLiteral("销售B"), QString(), {5, 5});
    // The quote in the summary checks that quoting survives, and the literal "%" in the unit
    // checks that LIKE escaping works.
    f.addLine(income, QStringLiteral("2010-09-15"), QStringLiteral("O'Neil"), QStringLiteral("50%折"), {1, 1});
    // Its category only contains 收入, so the income box still finds it. The underscore checks that
    // "_" is matched literally.
    f.addLine(QStringLiteral("其他收入"), QStringLiteral("2010-08-31"), QStringLiteral("a_b"), QStringLiteral("5折"),
              {2});
    // The trailing "0" leaves this line unflagged. Quick queries skip it, but the base query a
    // refresh runs still lists it.
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("销售C"), QStringLiteral("甲"), {3},
              QStringLiteral("0"));
}
} // namespace

// Each slot is one test. Slots that have a _data partner run once for each row that partner adds.
class TestLedgerView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quickQuery_data();
    void quickQuery();
    void incomeAndExpenseClearEachOther();
    void dateFilterRefusesUnreadableDates();
    void refreshAfterQuery();
    void monthFilter_data();
    void monthFilter();
    void monthFilterTwiceStoresYes();
    void enterInDateBoxes();
    void footerSumsAndBalance();
    void footerSumsFollowTheShownLines();
    void footerFixedPoint_data();
    void footerFixedPoint();
    void footerFollowsChangesAndClosedView();
    void sortMarkCycle();
    void hideAndShowColumn();
    void rowColour_data();
    void rowColour();
    void currentRowFollowsBothWays();
    void popupMenuAndTitles();
    void modelPassesTester();
    void keystrokeInMemoryMatchesStatement_data();
    void keystrokeInMemoryMatchesStatement();
    void keystrokeSeesAnotherCopysLines();
    void allLinesReadInTheStatementsOrder();
};

// Each row sets the query boxes and gives the summaries expected, in date order. 销售C never shows
// up, because it is unflagged.
void TestLedgerView::quickQuery_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("incomeBox");
    QTest::addColumn<bool>("expenseBox");
    QTest::addColumn<QString>("from"); // empty: the date filter is not ticked
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("summaries");

    // Every query is ordered by date, then by entry.
    const QStringList flagged{QStringLiteral("a_b"), QStringLiteral("销售A"), QStringLiteral("O'Neil"),
                              QStringLiteral("采购"), QStringLiteral("销售B")};
    QTest::newRow("no filter: flagged lines by date") << ""
                                                      << "" << false << false << ""
                                                      << "" << flagged;
    QTest::newRow("summary contains") << "销售"
                                      << "" << false << false << ""
                                      << "" << QStringList{"销售A", "销售B"};
    QTest::newRow("letter case ignored") << "o'n"
                                         << "" << false << false << ""
                                         << "" << QStringList{"O'Neil"};
    // 销售C also has unit 甲, yet only 销售A comes back, because 销售C is unflagged.
    QTest::newRow("unit contains") << ""
                                   << "甲" << false << false << ""
                                   << "" << QStringList{"销售A"};
    QTest::newRow("percent is literal") << ""
                                        << "50%" << false << false << ""
                                        << "" << QStringList{"O'Neil"};
    QTest::newRow("underscore is literal") << "a_"
                                           << "" << false << false << ""
                                           << "" << QStringList{"a_b"};
    QTest::newRow("category contains 收入") << ""
                                            << "" << true << false << ""
                                            << "" << QStringList{"a_b", "销售A", "O'Neil", "销售B"};
    QTest::newRow("expense") << ""
                             << "" << false << true << ""
                             << "" << QStringList{"采购"};
    // Both bounds are kept: 09-01 销售A, 09-15 O'Neil and 09-30 采购 come back, while 08-31 and 10-01
    // fall outside.
    QTest::newRow("date bounds inclusive") << ""
                                           << "" << false << false << "2010-09-01"
                                           << "2010-09-30" << QStringList{"销售A", "O'Neil", "采购"};
    // Reversed bounds give no rows, and they show no dialog either (the test checks that none was
    // shown).
    QTest::newRow("from after to") << ""
                                   << "" << false << false << "2010-09-30"
                                   << "2010-09-01" << QStringList{};
    // 销售A is the only flagged income line dated 09-01 whose summary contains 销 and whose unit
    // contains 甲.
    QTest::newRow("all five conditions") << "销"
                                         << "甲" << true << false << "2010-09-01"
                                         << "2010-09-01" << QStringList{"销售A"};
}

void TestLedgerView::quickQuery()
{
    QFETCH(QString, summary);
    QFETCH(QString, unit);
    QFETCH(bool, incomeBox);
    QFETCH(bool, expenseBox);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, summaries);
    Fixture f;
    addQueryLines(f);
    Window w(f);
    // The date filter is ticked first, so every query the later setters run already carries the
    // date bounds.
    w.ui().dateFilterCheck->setChecked(!from.isEmpty());
    if (!from.isEmpty()) {
        w.ui().fromDateEdit->setDate(QDate::fromString(from, Qt::ISODate));
        w.ui().toDateEdit->setDate(QDate::fromString(to, Qt::ISODate));
    }
    // Each of these runs the query on its own; the last one decides.
    w.ui().summaryFilterEdit->setText(summary);
    w.ui().unitFilterEdit->setText(unit);
    w.ui().incomeFilterCheck->setChecked(incomeBox);
    w.ui().expenseFilterCheck->setChecked(expenseBox);
    // Runs the query one last time with every condition in place, whatever the earlier setters
    // left.
    w.ui().queryButton->click();
    QVERIFY(f.dialogs->shown.isEmpty());
    QCOMPARE(w.column("b"), summaries);
    // A quick query leaves the first row current, or -1 when it finds nothing. A refresh leaves
    // the last row current instead.
    QCOMPARE(w.view().recNo(), summaries.isEmpty() ? -1 : 0);
    QCOMPARE(w.grid().model()->rowCount(), summaries.size());
}

// Ticking one category box unticks the other. Here income gives the four flagged lines a_b, 销售A,
// O'Neil and 销售B.
void TestLedgerView::incomeAndExpenseClearEachOther()
{
    Fixture f;
    addQueryLines(f);
    Window w(f);
    w.ui().expenseFilterCheck->setChecked(true);
    QCOMPARE(w.column("b"), QStringList{"采购"});
    w.ui().incomeFilterCheck->setChecked(true);
    QVERIFY(!w.ui().expenseFilterCheck->isChecked());
    QCOMPARE(w.column("b").size(), 4);
    // Clearing a box runs nothing: the rows stay as they were.
    w.view().setRecNo(2);
    w.ui().incomeFilterCheck->setChecked(false);
    QCOMPARE(w.column("b").size(), 4);
    QCOMPARE(w.view().recNo(), 2);
    // Typing runs one query per character; deleting the text runs it without the condition.
    w.ui().incomeFilterCheck->setChecked(false);
    w.ui().summaryFilterEdit->setFocus();
    // Typing "a" and then "_" runs two queries. The second, "a_", finds only a_b.
    QTest::keyClicks(w.ui().summaryFilterEdit, QStringLiteral("a_"));
    QCOMPARE(w.column("b"), QStringList{"a_b"});
    w.ui().summaryFilterEdit->clear();
    // With the summary text gone, all five flagged lines come back.
    QCOMPARE(w.column("b").size(), 5);
}

// The summary query first leaves two rows, 销售A and 销售B, so the test can check that a refused date
// keeps them.
void TestLedgerView::dateFilterRefusesUnreadableDates()
{
    Fixture f;
    addQueryLines(f);
    Window w(f);
    w.ui().summaryFilterEdit->setText(QStringLiteral("销售"));
    QCOMPARE(w.column("b").size(), 2);
    w.ui().dateFilterCheck->setChecked(true);
    // Focus and key clicks only reach the date box while its window is active.
    QApplication::setActiveWindow(&w.form);
    // An emptied box, then a month deleted by the keyboard: texts a date box holds while it is edited.
    for (QDateEdit *box : {w.ui().fromDateEdit, w.ui().toDateEdit}) {
        f.dialogs->clear();
        QString expected;
        if (box == w.ui().fromDateEdit) {
            // Writes into the inner line edit directly, which leaves an empty text in the box.
            box->findChild<QLineEdit *>()->setText(QString());
            expected = QStringLiteral("请输入查询日期");
        } else {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            // Backspace on the selected month section deletes the month and leaves a date text
            // that cannot be read.
            box->setSelectedSection(QDateTimeEdit::MonthSection);
            QTest::keyClick(box, Qt::Key_Backspace);
            expected = QStringLiteral("“2010--16”不是有效的日期");
        }
        w.ui().queryButton->click();
        // The dialogs are cleared at the top of each pass, so exactly one warning belongs to this
        // attempt.
        QCOMPARE(f.dialogs->shown.size(), 1);
        QCOMPARE(f.dialogs->shown.first().request.icon, MsgIcon::Warning);
        QVERIFY2(f.dialogs->lastText().contains(expected), qPrintable(f.dialogs->lastText()));
        // The earlier rows are still shown.
        QVERIFY(w.view().isOpen());
        QCOMPARE(w.column("b").size(), 2);
    }
}

// Refresh resets an earlier expense query and the text typed into the entry panel.
void TestLedgerView::refreshAfterQuery()
{
    Fixture f;
    addQueryLines(f);
    Window w(f);
    Ui::EntryPanel &panel = w.form.entryPanel().ui();
    panel.summaryBox->setEditText(QStringLiteral("typed"));
    w.ui().expenseFilterCheck->setChecked(true);
    // Only 采购 is an expense line, so the expense query leaves one row.
    QCOMPARE(w.view().recordCount(), 1);
    w.ui().refreshButton->click();
    // The base query: every line by date, positioned on the last one.
    QCOMPARE(w.column("day1"),
             (QStringList{"2010-08-31", "2010-09-01", "2010-09-02", "2010-09-15", "2010-09-30", "2010-10-01"}));
    QCOMPARE(w.view().recNo(), 5);
    QCOMPARE(w.grid().currentIndex().row(), 5);
    QCOMPARE(panel.summaryBox->currentText(), QString());
    QCOMPARE(panel.unitBox->currentText(), QString());
    // The lists are read when the panel opens, not by every refresh.
    QCOMPARE(panel.unitBox->count(), 0);
    w.form.entryPanel().show();
    QCOMPARE(panel.unitBox->count(), 6); // the empty unit, 50%折, 5折, 乙, 甲, 甲公司
    QCOMPARE(panel.summaryBox->itemText(0), QStringLiteral("a_b"));
}

// Each row gives a "today" and the first and last line days expected in that month.
void TestLedgerView::monthFilter_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("days");
    // 2011-01-01 and 2011-01-31 are taken, while 2010-01-31 and 2011-11-05 are left out.
    QTest::newRow("January, year ending in 1") << QDate(2011, 1, 20) << QStringList{"2011-01-01", "2011-01-31"};
    QTest::newRow("February") << QDate(2010, 2, 14) << QStringList{"2010-02-01", "2010-02-28"};
    QTest::newRow("October, year ending in 10") << QDate(2010, 10, 1) << QStringList{"2010-10-01", "2010-10-31"};
    QTest::newRow("December, year ending in 12") << QDate(2012, 12, 31) << QStringList{"2012-12-01", "2012-12-31"};
}

void TestLedgerView::monthFilter()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, days);
    Fixture f;
    // Around each month, with the lines a pattern on the month's digits would wrongly take: November in
    // January, December in February, and every month of a year ending in those digits.
    for (const char *day : {"2010-01-31", "2010-02-01", "2010-02-28", "2010-03-01", "2010-10-01", "2010-10-31",
                            "2010-11-01", "2010-12-31", "2011-01-01", "2011-01-31", "2011-02-01", "2011-11-05",
                            "2012-02-11", "2012-12-01", "2012-12-31"})
        f.addLine(income, QString::fromLatin1(day), QStringLiteral("x"), QString(), {1});
    // The month comes from the fixture's clock, not the system clock, so each row's "today"
    // decides it.
    f.clock->at = QDateTime(today, QTime(9, 0));
    Window w(f);
    w.ui().monthFilterCheck->setChecked(true);
    QCOMPARE(w.column("day1"), days);
    // Ticking once stores "no" under n0, and ticking again stores "yes" (see the next test).
    QCOMPARE(f.settings->values.value(QStringLiteral("n0")), QStringLiteral("no"));
    // Later refreshes keep to the month, because the base query itself changes.
    QCOMPARE(w.form.baseQuery(), LedgerQuery::month(today));
    // The refresh leaves the last row of the month current.
    QCOMPARE(w.view().recNo(), days.size() - 1);
}

// Two clicks mean two settings writes. They end on "yes" and the all-lines base query.
void TestLedgerView::monthFilterTwiceStoresYes()
{
    Fixture f;
    Window w(f);
    w.ui().monthFilterCheck->click();
    w.ui().monthFilterCheck->click();
    QCOMPARE(f.settings->values.value(QStringLiteral("n0")), QStringLiteral("yes"));
    QCOMPARE(f.settings->writes, 2);
    QCOMPARE(w.form.baseQuery(), LedgerQuery::allLines());
    QVERIFY(w.view().isOpen()); // each change refreshed
}

// With the entry panel hidden, Return keeps focus in the date box and shows no dialog. With the
// panel shown, keypad Enter moves focus to the panel's summary box.
void TestLedgerView::enterInDateBoxes()
{
    Fixture f;
    Window w(f);
    QApplication::setActiveWindow(&w.form);
    EntryPanel &panel = w.form.entryPanel();
    for (QDateEdit *box : {w.ui().fromDateEdit, w.ui().toDateEdit}) {
        // Hidden again on each pass, because the previous pass left the panel shown.
        panel.hide();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->hasFocus());
        QVERIFY(f.dialogs->shown.isEmpty());

        panel.show();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Enter);
        QTRY_VERIFY(panel.ui().summaryBox->hasFocus());
    }
}

void TestLedgerView::footerSumsFollowTheShownLines()
{
    // The first amount stays in whole ten-thousandths, the second widens to doubles (one value is past the
    // narrow range), the third misses a value: a filter and a sort sum exactly the lines shown, in either form.
    Fixture f;
    // Whole sums: column 4 is 1.25+10+0.0001 = 11.2501, column 5 is 300000.5+0.1+0.2 = 300000.8,
    // and column 6 is 2+4 = 6, since the third line's value is set to NULL below.
    f.addLine(income, QStringLiteral("2010-09-03"), QStringLiteral("销售A"), QString(), {1.25, 300000.5, 2});
    f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("进货"), QString(), {10, 0.1, 4});
    const qint64 missing =
        f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("销售B"), QString(), {0.0001, 0.2, 8});
    // Field "3" is the third amount, shown in grid column 6.
    f.dm().ADOConnection1().exec(QStringLiteral("UPDATE data SET \"3\"=NULL WHERE id=?"), {missing});
    Window w(f);
    w.form.refresh();
    const auto sums = [&] {
        return QStringList{w.grid().footerDisplayText(4), w.grid().footerDisplayText(5), w.grid().footerDisplayText(6)};
    };
    QCOMPARE(sums(), (QStringList{"11.2501", "300000.8", "6"}));
    // Only 销售A and 销售B remain: 1.25+0.0001 = 1.2501, 300000.5+0.2 = 300000.7, and 2 plus the
    // missing value gives 2.
    w.ui().summaryFilterEdit->setText(QStringLiteral("销售"));
    QCOMPARE(w.view().recordCount(), 2);
    QCOMPARE(sums(), (QStringList{"1.2501", "300000.7", "2"}));
    // Sorting by summary reorders the rows, but the sums stay the same.
    w.grid().titleClick(2);
    QCOMPARE(sums(), (QStringList{"1.2501", "300000.7", "2"}));
    // Only 进货 matches, so the sums are exactly its own amounts.
    w.ui().summaryFilterEdit->setText(QStringLiteral("进"));
    QCOMPARE(sums(), (QStringList{"10", "0.1", "4"}));
}

void TestLedgerView::footerSumsAndBalance()
{
    Fixture f;
    // Each amount goes to grid columns 4 to 9 in order: income total, received, receivable,
    // expense total, paid, payable.
    f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("a"), QString(), {100, 100, 0});
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("b"), QString(), {50.5, 20, 30.5});
    f.addLine(expense, QStringLiteral("2010-09-03"), QStringLiteral("c"), QString(), {0, 0, 0, 30, 30, 0});
    Window w(f);
    w.form.refresh();
    QStringList sums;
    for (int c = 4; c < 10; ++c)
        sums << w.grid().footerDisplayText(c);
    QCOMPARE(sums, (QStringList{"150.5", "120", "30.5", "30", "30", "0"}));
    // The summary column's footer stays empty until the balance is pressed.
    QCOMPARE(w.grid().footerDisplayText(2), QString());

    // The balance describes the rows shown when pressed (here a query's), then the refresh brings back all.
    w.ui().summaryFilterEdit->setText(QStringLiteral("b"));
    w.ui().balanceButton->click();
    QCOMPARE(w.grid().footerDisplayText(2), QStringLiteral("收支合计余额：50.5(20)"));
    // The balance click then refreshes, so all three lines are back even though the text described
    // one.
    QCOMPARE(w.view().recordCount(), 3);
    w.ui().balanceButton->click();
    // Over all three lines: 150.5−30 = 120.5 and 120−30 = 90.
    QCOMPARE(w.grid().footerDisplayText(2), QStringLiteral("收支合计余额：120.5(90)"));
    QCOMPARE(w.grid().footerFixedText(2), QStringLiteral("收支合计余额：120.5(90)"));
}

void TestLedgerView::footerFixedPoint_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("sum");
    QTest::newRow("none") << QList<double>{} << "0";
    QTest::newRow("tenths add up exactly") << QList<double>{0.1, 0.2} << "0.3";
    QTest::newRow("ten times 0.1") << QList<double>(10, 0.1) << "1";
    QTest::newRow("four decimals kept") << QList<double>{1.23456} << "1.2346";
    QTest::newRow("tie to even, down") << QList<double>{0.03125} << "0.0312";
    QTest::newRow("tie to even, up") << QList<double>{0.09375} << "0.0938";
    QTest::newRow("negative") << QList<double>{-0.1, -0.2, 0.05} << "-0.25";
    // Beyond 2^63 ten-thousandths a 64-bit sum would wrap round (or worse: the conversion is undefined).
    QTest::newRow("past 64 bits") << QList<double>{922337203685477, 1} << "922337203685478";
    // Going past the 64-bit range and coming back below it still ends on the exact value.
    QTest::newRow("back below 64 bits") << QList<double>{922337203685477, 922337203685477, -922337203685477}
                                        << "922337203685477";
    // 1e16−10 is more than the text shows, so it is written with 15 significant digits in exponent
    // form.
    QTest::newRow("many of the largest amount") << QList<double>(100000, 99999999999.9999) << "9.99999999999999E15";
    // Ten times the largest amount, plus 0.0005, gives 999999999999.9995. At 15 significant digits
    // that rounds up to 1000000000000.
    QTest::newRow("15th digit rounds up") << (QList<double>(10, 99999999999.9999) << 0.0005) << "1000000000000";
    // NaN and infinity are skipped, so only the 2 counts.
    QTest::newRow("missing and non-numbers left out") << QList<double>{qQNaN(), 2, qInf()} << "2";
}

void TestLedgerView::footerFixedPoint()
{
    QFETCH(QList<double>, values);
    QFETCH(QString, sum);
    FixedSum fixed;
    for (double v : values)
        fixed.add(v);
    QCOMPARE(fixed.text(), sum);
}

// Covers a view that was never opened, edits made through the dataset, and a statement that fails.
void TestLedgerView::footerFollowsChangesAndClosedView()
{
    Fixture f;
    Window w(f);
    // Before any refresh the view is closed: sums read 0 and the balance is 0(0).
    w.ui().balanceButton->click();
    QCOMPARE(w.grid().footerDisplayText(2), QStringLiteral("收支合计余额：0(0)"));
    QCOMPARE(w.grid().footerDisplayText(4), QStringLiteral("0"));
    QCOMPARE(w.view().recordCount(), 0); // the refresh ran on an empty ledger

    f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("a"), QString(), {0.1});
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("b"), QString(), {0.2});
    // Lines added after the window was built only show once a refresh runs.
    w.form.refresh();
    QCOMPARE(w.grid().footerDisplayText(4), QStringLiteral("0.3"));
    // After the refresh the last line is current, so its field "1" becomes 5, and 0.1+5 = 5.1.
    w.view().post({{QStringLiteral("1"), 5.0}}); // the last line
    QCOMPARE(w.grid().footerDisplayText(4), QStringLiteral("5.1"));
    w.view().first();
    // Deletes the first line, which held 0.1, leaving 5.
    w.view().deleteCurrent();
    QCOMPARE(w.grid().footerDisplayText(4), QStringLiteral("5"));
    QCOMPARE(w.grid().model()->rowCount(), 1);
    // A failing statement leaves the view closed and the grid empty with zero sums.
    QVERIFY_THROWS_EXCEPTION(DbError, OpenQuery(w.view(), QStringLiteral("select * from nowhere")));
    QCOMPARE(w.grid().model()->rowCount(), 0);
    QCOMPARE(w.grid().footerDisplayText(4), QStringLiteral("0"));
}

void TestLedgerView::sortMarkCycle()
{
    Fixture f;
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("b"), QString(), {1});
    f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("a"), QString(), {0});
    f.addLine(income, QStringLiteral("2010-09-03"), QStringLiteral("c"), QString(), {2});
    Window w(f);
    w.form.refresh();
    LedgerHeader &titles = w.grid().titles();
    const int date = 1;
    const int category = 0;
    QCOMPARE(titles.mark(date), SortMark::None);

    // The first click on an unsorted title sorts descending, the second ascending, the third
    // descending again.
    w.grid().titleClick(date);
    QCOMPARE(w.column("day1"), (QStringList{"2010-09-03", "2010-09-02", "2010-09-01"}));
    QCOMPARE(titles.mark(date), SortMark::Down);
    w.grid().titleClick(date);
    QCOMPARE(w.column("day1"), (QStringList{"2010-09-01", "2010-09-02", "2010-09-03"}));
    QCOMPARE(titles.mark(date), SortMark::Up);
    w.grid().titleClick(date);
    QCOMPARE(titles.mark(date), SortMark::Down);
    QCOMPARE(w.view().sortSpec(), QStringLiteral("day1 DESC"));

    // A click on another title clears the date mark and starts that column at descending.
    w.grid().titleClick(category);
    QCOMPARE(titles.mark(date), SortMark::None);
    QCOMPARE(titles.mark(category), SortMark::Down);
    QCOMPARE(w.view().sortSpec(), QStringLiteral("a DESC"));
    // The line that was current stays current, and the grid shows it.
    QCOMPARE(w.grid().currentIndex().row(), w.view().recNo());
    // The line c was current after the refresh, and it stays current through every sort.
    QCOMPARE(w.view().fieldValue(QStringLiteral("b")).toString(), QStringLiteral("c"));

    // Through a real click on the title too.
    const QPoint centre(titles.sectionViewportPosition(date) + titles.sectionSize(date) / 2, titles.height() * 3 / 4);
    QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, centre);
    // The date mark was cleared by the category click, so this click starts again at descending.
    QCOMPARE(titles.mark(date), SortMark::Down);
    QCOMPARE(w.view().sortSpec(), QStringLiteral("day1 DESC"));
    // A refresh shows the statement's order, which no mark describes.
    w.form.refresh();
    QCOMPARE(titles.mark(date), SortMark::None);
}

void TestLedgerView::hideAndShowColumn()
{
    Fixture f;
    Window w(f);
    LedgerGrid &grid = w.grid();
    const int unit = 3;
    // The visible columns split the viewport width between them by weight.
    const int width = grid.viewport()->width();
    const auto total = [&] {
        int sum = 0;
        for (int c = 0; c < grid.columnCount(); ++c)
            sum += grid.columnVisible(c) ? grid.columnWidth(c) : 0;
        return sum;
    };
    QCOMPARE(total(), width);
    const int before = grid.columnWidth(unit);
    // The unit column has weight 120 out of a total of 870.
    QVERIFY(qAbs(before - width * 120 / 870) <= 1);

    QAction *item = grid.hideItem(unit);
    QCOMPARE(item->text(), QStringLiteral("隐藏单位名称"));
    item->trigger();
    QVERIFY(!grid.columnVisible(unit));
    QVERIFY(item->isChecked());
    QCOMPARE(total(), width); // the rest stretched to fill
    // With unit hidden the weights total 750, and the summary column's 180 of them take about
    // width×180/750.
    QVERIFY(qAbs(grid.columnWidth(2) - width * 180 / 750) <= 1);

    item->trigger();
    QVERIFY(grid.columnVisible(unit));
    QVERIFY(!item->isChecked());
    // Showing the column again puts it back in its place rather than at the end.
    QCOMPARE(grid.horizontalHeader()->visualIndex(unit), unit);
    QVERIFY(qAbs(grid.columnWidth(unit) - before) <= 1);
    QCOMPARE(total(), width);

    // A width the user sets is kept as that column's proportion.
    grid.horizontalHeader()->resizeSection(2, 300);
    const double weight = grid.columnWeight(2);
    grid.hideItem(9)->trigger();
    grid.hideItem(9)->trigger();
    QCOMPARE(grid.columnWeight(2), weight);
    QVERIFY(weight > 180);
}

// The income total is rounded to a whole number, ties to even, and the row is pale green when the
// result is 0. So 0.4, 0.5 and −0.5 turn green, while 0.6 and 1.5 do not. A missing value is green
// too.
void TestLedgerView::rowColour_data()
{
    QTest::addColumn<QVariant>("incomeTotal");
    QTest::addColumn<bool>("green");
    QTest::newRow("0.4") << QVariant(0.4) << true;
    QTest::newRow("0.6") << QVariant(0.6) << false;
    QTest::newRow("0.5 ties to even 0") << QVariant(0.5) << true;
    QTest::newRow("1.5 ties to even 2") << QVariant(1.5) << false;
    QTest::newRow("-0.5") << QVariant(-0.5) << true;
    QTest::newRow("missing") << QVariant() << true;
}

void TestLedgerView::rowColour()
{
    QFETCH(QVariant, incomeTotal);
    QFETCH(bool, green);
    Fixture f;
    f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("a"), QString(), {100});
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("b"), QString(), {100});
    const qint64 id = f.addLine(income, QStringLiteral("2010-09-03"), QStringLiteral("c"), QString(), {0});
    // Field "1" is the income total. A null QVariant leaves it missing.
    f.dm().ADOConnection1().exec(QStringLiteral("update data set \"1\"=? where id=?"), {incomeTotal, id});
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    // The first two lines have income 100, so they show the plain alternating white and grey.
    QCOMPARE(grid.rowBackground(0), QColor(Qt::white));
    QCOMPARE(grid.rowBackground(1), QColor(238, 238, 238));
    QCOMPARE(grid.rowBackground(2), green ? QColor(192, 220, 192) : QColor(Qt::white));
    // Every cell of the row, the selected row included (it is the current one after the refresh).
    QCOMPARE(grid.currentIndex().row(), 2);
    for (int c = 0; c < grid.columnCount(); ++c)
        QCOMPARE(grid.model()->index(2, c).data(Qt::BackgroundRole).value<QColor>(), grid.rowBackground(2));
    QCOMPARE(LedgerModel::isPaleGreen(incomeTotal), green);
}

void TestLedgerView::currentRowFollowsBothWays()
{
    Fixture f;
    // One line per September day, and each summary is its day number.
    for (int i = 1; i <= 30; ++i)
        f.addLine(income, QStringLiteral("2010-09-%1").arg(i, 2, 10, QLatin1Char('0')), QString::number(i), QString(),
                  {double(i)});
    Window w(f);
    w.form.refresh();
    LedgerGrid &grid = w.grid();
    // After the refresh the last of the 30 rows is current and scrolled into view.
    QCOMPARE(grid.currentIndex().row(), 29);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
    // A skin that changes the titles' size keeps the last line in view above the footer.
    grid.setStyleSheet(QStringLiteral("QHeaderView::section { padding: 1px 4px; }"));
    QTRY_VERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
    QCOMPARE(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());

    // Moving the dataset moves the grid's current row and scrolls it into view.
    w.view().setRecNo(3);
    QCOMPARE(grid.currentIndex().row(), 3);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));

    QSignalSpy clicks(&grid, &LedgerGrid::cellClicked);
    QSignalSpy doubleClicks(&grid, &LedgerGrid::rowDoubleClicked);
    // Row 5 is day 6, so its summary is "6".
    const QRect cell = grid.visualRect(grid.model()->index(5, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.view().recNo(), 5);
    QCOMPARE(w.view().fieldValue(QStringLiteral("b")).toString(), QStringLiteral("6"));
    QCOMPARE(clicks.size(), 1);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(doubleClicks.size(), 1);
    // The double-click signal carries the row number.
    QCOMPARE(doubleClicks.first().first().toInt(), 5);

    grid.setFocus();
    // Moving in the grid moves the dataset as well, from 5 to 6.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(w.view().recNo(), 6);
}

void TestLedgerView::popupMenuAndTitles()
{
    Fixture f;
    Window w(f);
    QMenu &menu = w.form.PopupMenu1();
    QCOMPARE(menu.objectName(), QStringLiteral("PopupMenu1"));
    QCOMPARE(&menu, w.form.findChild<QMenu *>(QStringLiteral("PopupMenu1")));
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The hide items follow the separator, one for each of the columns unit, received, receivable,
    // paid and payable.
    QCOMPARE(texts, (QStringList{"新建记录", "修 改", "删 除", "导出Excel", "打印报表", "报表", "-", "隐藏单位名称",
                                 "隐藏已收金额", "隐藏应收账款", "隐藏已付金额", "隐藏应付账款"}));

    QStringList captions;
    for (int c = 0; c < w.grid().columnCount(); ++c)
        captions << w.grid().model()->headerData(c, Qt::Horizontal, LedgerModel::BandRole).toString() + "|" +
                        w.grid().model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{"现   金   帐|收支类别", "现   金   帐|日 期", "现   金   帐|项 目 摘 要",
                                    "现   金   帐|单位名称", "收  入|合 计", "收  入|已收金额", "收  入|应收账款",
                                    "支  出|合 计", "支  出|已付金额", "支  出|应付账款"}));
    QCOMPARE(w.grid().toolTip(), QStringLiteral("点列标题进行排序，双击记录进行修改"));
}

void TestLedgerView::modelPassesTester()
{
    Fixture f;
    f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("b"), QStringLiteral("u"), {1.5, 1});
    f.addLine(expense, QStringLiteral("2010-09-01"), QString(), QString(), {0, 0, 0, 7, 7});
    // This row has no date, so ordering by day1 puts it first in SQLite, and it has no amounts.
    f.dm().ADOConnection1().exec(QStringLiteral("insert into data (a, o) values (null, '1')"));
    LedgerModel model;
    // The tester is attached before the dataset is set, so every change that follows is checked.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SqlDataset &view = f.dm().ADOQuery15();
    model.setDataset(&view);
    OpenQuery(view, QStringLiteral("select * from data order by day1"));
    QCOMPARE(model.rowCount(), 3);
    // Row 2 is the 09-02 line. Its income total shows as 1.5 and is right-aligned.
    QCOMPARE(model.index(2, 4).data().toString(), QStringLiteral("1.5"));
    QCOMPARE(model.index(2, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.index(0, 4).data().toString(), QString()); // a missing value is an empty cell
    // Sorting, moving the row, posting and deleting all reach the model while the tester is
    // watching.
    view.sort(QStringLiteral("1 DESC"));
    view.setRecNo(1);
    view.post({{QStringLiteral("b"), QStringLiteral("x")}});
    view.deleteCurrent();
    QCOMPARE(model.rowCount(), 2);
    view.close();
    // Closing the dataset empties the model.
    QCOMPARE(model.rowCount(), 0);
}

namespace {
// Lines that try the corners of LIKE and of the date bounds: quotes, wildcards taken literally, letter
// case (ASCII only), Chinese, empty and missing texts, equal dates entered out of order.
void addFilterCornerLines(Fixture &f)
{
    addQueryLines(f);
    f.addLine(income, QStringLiteral("2010-09-15"), QStringLiteral("VIP客户"), QStringLiteral("Back\\slash"), {7});
    f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("vip退款"), QStringLiteral("ＶＩＰ"), {0, 0, 0, 4});
    f.addLine(income, QStringLiteral("2010-09-15"), QStringLiteral("Élan"), QStringLiteral("élan"), {9});
    f.addLine(income, QStringLiteral("2010-09-30"), QString(), QString(), {1});
    // A flagged line whose summary is NULL, not empty.
    f.dm().ADOConnection1().exec(QStringLiteral("INSERT INTO data (a,day1,b,o) VALUES ('收入','2010-09-01',NULL,'1')"));
}

// Lists the id column in the dataset's row order. When storedRows is given, it lists the ids at
// those stored row indexes instead, so an in-memory result can be compared with a loaded dataset.
QList<qint64> ids(const Dataset &data, const std::vector<int> *storedRows = nullptr)
{
    QList<qint64> result;
    const int id = data.fieldIndex(QStringLiteral("id"));
    const int count = storedRows ? static_cast<int>(storedRows->size()) : data.recordCount();
    for (int i = 0; i < count; ++i)
        result << (storedRows ? data.column(id).value(static_cast<size_t>((*storedRows)[static_cast<size_t>(i)]))
                              : data.value(i, id))
                      .toLongLong();
    return result;
}
} // namespace

// Rows carry no expected list. The in-memory filter only has to return the same lines, in the same
// order, as the statement.
void TestLedgerView::keystrokeInMemoryMatchesStatement_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("unit"); // "=name": the whole unit name, as 往来对账 asks for one unit's lines
    QTest::addColumn<int>("category"); // 1: 收 入 ticked, 2: 支 出 ticked
    QTest::addColumn<QString>("from"); // empty: no date filter
    QTest::addColumn<QString>("to");
    QTest::newRow("nothing set") << ""
                                 << "" << 0 << ""
                                 << "";
    QTest::newRow("quote") << "O'N"
                           << "" << 0 << ""
                           << "";
    QTest::newRow("percent") << ""
                             << "50%" << 0 << ""
                             << "";
    QTest::newRow("underscore") << "a_"
                                << "" << 0 << ""
                                << "";
    QTest::newRow("backslash") << ""
                               << "\\" << 0 << ""
                               << "";
    QTest::newRow("ASCII letter case") << "vIp"
                                       << "" << 0 << ""
                                       << "";
    QTest::newRow("other letter case is kept") << "é"
                                               << "" << 0 << ""
                                               << "";
    QTest::newRow("full-width letters") << ""
                                        << "ｖｉｐ" << 0 << ""
                                        << "";
    QTest::newRow("Chinese") << "销售"
                             << "甲" << 0 << ""
                             << "";
    QTest::newRow("whole unit, not a part") << ""
                                            << "=乙" << 0 << ""
                                            << "";
    QTest::newRow("whole unit, ASCII letter case") << ""
                                                   << "=back\\SLASH" << 0 << ""
                                                   << "";
    QTest::newRow("whole unit, other letter case kept") << ""
                                                        << "=ÉLAN" << 0 << ""
                                                        << "";
    QTest::newRow("whole unit, a part is no match") << ""
                                                    << "=甲" << 0 << ""
                                                    << "";
    QTest::newRow("no line") << "不存在"
                             << "" << 0 << ""
                             << "";
    QTest::newRow("income") << ""
                            << "" << 1 << ""
                            << "";
    QTest::newRow("expense") << ""
                             << "" << 2 << ""
                             << "";
    QTest::newRow("date bounds") << ""
                                 << "" << 0 << "2010-09-01"
                                 << "2010-09-15";
    QTest::newRow("one day") << ""
                             << "" << 0 << "2010-09-30"
                             << "2010-09-30";
    QTest::newRow("from after to") << ""
                                   << "" << 0 << "2010-09-30"
                                   << "2010-09-01";
    QTest::newRow("everything") << "v"
                                << "" << 1 << "2010-09-01"
                                << "2010-09-30";
}

void TestLedgerView::keystrokeInMemoryMatchesStatement()
{
    QFETCH(QString, summary);
    QFETCH(QString, unit);
    QFETCH(int, category);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Fixture f;
    addFilterCornerLines(f);
    Window w(f);
    // The in-memory query works over the lines the refresh loaded.
    w.form.refresh();
    QuickFilter filter;
    filter.summary = summary;
    // A leading "=" asks for the whole unit name instead of a part of it.
    filter.wholeUnit = unit.startsWith('=');
    filter.unit = filter.wholeUnit ? unit.mid(1) : unit;
    filter.income = category == 1;
    filter.expense = category == 2;
    filter.byDate = !from.isEmpty();
    // An empty text gives an invalid QDate, but byDate is false then, so the bounds are not used.
    filter.from = QDate::fromString(from, Qt::ISODate);
    filter.to = QDate::fromString(to, Qt::ISODate);

    const auto rows = queryInMemory(w.view(), f.dm().ledger(), vadev::quickQuery(filter));
    // An empty result means the in-memory query declined to run.
    QVERIFY(rows);
    SqlDataset check(f.dm().ADOConnection1(), QStringLiteral("check"));
    // Loads the same query through SQL into a separate dataset that serves as the reference.
    f.dm().ledger().load(check, vadev::quickQuery(filter));
    QCOMPARE(ids(w.view(), &*rows), ids(check));
}

void TestLedgerView::keystrokeSeesAnotherCopysLines()
{
    Fixture f;
    addQueryLines(f);
    Window w(f);
    w.form.refresh();
    // Right after a refresh the in-memory query can run.
    QVERIFY(queryInMemory(w.view(), f.dm().ledger(), vadev::quickQuery({})));
    {
        // The second desk writes a line.
        Connection other;
        // A second connection to the same file writes behind the window's back.
        other.open(f.path(QStringLiteral("data.mdb")), databaseKey());
        other.exec(
            QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",o) VALUES ('收入','2010-09-03','销售D','丙',8,'1')"));
    }
    // Once another connection has written, the in-memory query declines.
    QVERIFY(!queryInMemory(w.view(), f.dm().ledger(), vadev::quickQuery({})));
    w.ui().summaryFilterEdit->setText(QStringLiteral("销售"));
    // The typed query still finds 销售D, dated 09-03, between 销售A and 销售B.
    QCOMPARE(w.column("b"), (QStringList{"销售A", "销售D", "销售B"}));
    // Our own writes count as well.
    w.form.refresh();
    f.addLine(income, QStringLiteral("2010-09-04"), QStringLiteral("销售E"), QString(), {1});
    // A line written through the fixture after the refresh is found as well.
    w.ui().summaryFilterEdit->setText(QStringLiteral("销售E"));
    QCOMPARE(w.column("b"), QStringList{"销售E"});
}

void TestLedgerView::allLinesReadInTheStatementsOrder()
{
    // Read straight through and ordered here: the same order the date index gives, equal dates by entry. (A
    // refresh of a ledger this small reads it whole with its newest lines; a larger one reads the rest this way.)
    Fixture f;
    addFilterCornerLines(f);
    Window w(f);
    // Loads the all-lines query straight into the view.
    f.dm().ledger().load(w.view(), LedgerQuery::allLines());
    // The statement itself has no ORDER BY, so the order checked next is applied after reading.
    QCOMPARE(w.view().loadedBy(), QStringLiteral("select * from data"));
    SqlDataset check(f.dm().ADOConnection1(), QStringLiteral("check"));
    // The reference orders by date, with entries of equal date ordered by id.
    check.setSql(QStringLiteral("select * from data order by day1, id"));
    check.open();
    QCOMPARE(ids(w.view()), ids(check));
    // The statement's order comes back after title sorts, and equal keys keep it.
    w.view().sort(QStringLiteral("a DESC"));
    // An empty sort spec goes back to the statement's order.
    w.view().sort(QString());
    QCOMPARE(ids(w.view()), ids(check));
}

// Creates the QApplication the widgets need, then runs every slot of TestLedgerView.
QTEST_MAIN(TestLedgerView)
#include "test_ledger_view.moc"
