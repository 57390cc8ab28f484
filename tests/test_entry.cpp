// The entry panel: adding, opening, modifying and deleting ledger lines, and the panel's rules.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "data/LedgerQuery.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqlQuery.h"
#include "ledger/BackgroundLoad.h"
#include "ledger/EntryController.h"
#include "ledger/EntryLists.h"
#include "ledger/EntryPanel.h"
#include "ledger/LedgerRefresh.h"
#include "ledger/LineValues.h"

#include "ui_EntryPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <iterator>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// The two categories that switch the amount sides: income opens the income total and received,
// expense opens the expense total and paid, and the other side is locked.
const QString income = QStringLiteral("收入");
const QString expense = QStringLiteral("支出");
// The text modify shows when the opened line was deleted in the meantime, as the deleted row of
// modifyWritesOpenedLine expects.
const QString missingLine = QStringLiteral("要修改的记录已不存在，没有写入任何数据。");

// The panel and its controller over a fresh data.mdb, with a refresh that does to the panel and the
// ledger view what the main window's refresh does, and counts itself.
struct Rig {
    Fixture f;
    EntryPanel panel;
    EntryLists lists{panel};
    BackgroundLoad background;
    QToolButton newButton;
    QToolButton deleteButton;
    // Counts refresh() calls; a test that refreshes once itself and expects 1 at the end shows
    // that the step under test did not refresh.
    int refreshes = 0;
    // Members are built in declaration order, and entry comes last so that everything refresh()
    // uses, the fixture, the lists and the background load, exists before the controller can call
    // it.
    EntryController entry{panel, [this] { refresh(); }};

    Rig()
    {
        f.dm().ADOTable5().open();
        entry.connectToolbar(&newButton, &deleteButton);
        // Disabled at the start so a test can tell whether a step enabled it; after a successful
        // add or delete it must be disabled again.
        deleteButton.setEnabled(false);
        // The fixture clock's day becomes the entry date; addStoresLine expects it stored as
        // 2010-09-16.
        ui().dateBox->setDate(f.clock->today());
    }
    Ui::EntryPanel &ui() { return panel.ui(); }
    SqlDataset &view() { return f.dm().ADOQuery15(); }
    void refresh()
    {
        ++refreshes;
        // Reloads every line into the panel's lists and the ledger view, the same call the main
        // window makes.
        refreshLedger(f.dm(), lists, background, LedgerQuery::allLines());
    }
    int lines() { return f.scalar(QStringLiteral("select count(*) from data")).toInt(); }
    QVariant stored(qint64 id, const QString &column)
    {
        // The amount columns are named 1 to 6, so the name is quoted as an identifier.
        return f.scalar(QStringLiteral("select \"%1\" from data where id=?").arg(column), {id});
    }
    // findKey gives the ledger view's row for an id, and -1 for an id it no longer holds.
    void moveTo(qint64 id) { view().setRecNo(view().findKey(id)); }
    QStringList amounts()
    {
        // In this order: income total, received, expense total, paid.
        return {ui().incomeTotalEdit->text(), ui().receivedEdit->text(), ui().expenseTotalEdit->text(),
                ui().paidEdit->text()};
    }
    // Texts that a user action must leave alone.
    QStringList panelTexts()
    {
        // Category, summary, unit and date, then the four amounts; openLine's expected list
        // follows this order.
        return QStringList{ui().categoryBox->currentText(), ui().summaryBox->currentText(), ui().unitBox->currentText(),
                           ui().dateBox->text()} +
               amounts();
    }
};

// What a user types: ASCII through key presses, anything else as an input method's commit.
void typeInto(QWidget *box, const QString &text)
{
    // An editable combo is typed into through its line edit; anything else must be a QLineEdit
    // itself.
    auto *combo = qobject_cast<QComboBox *>(box);
    QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(box);
    QVERIFY(edit);
    // Selecting everything first makes the typed text replace what the box held.
    edit->selectAll();
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // ASCII goes as key presses, so the box's per-key filtering applies; an empty text deletes the
    // selection with Backspace; any other text arrives as a commit string, the way an input method
    // sends it.
    if (ascii && !text.isEmpty()) {
        QTest::keyClicks(edit, text);
    } else if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
}

// The user picks an item of a drop-down list with the arrow keys.
void choose(QComboBox *box, const QString &item)
{
    // The arrow keys move the current index one step at a time until it reaches the item; if the
    // item is already current, one step away and back makes a fresh choice: with target 0 and
    // current 0, Down goes to 1 and the loop's Up returns to 0.
    const int target = box->findText(item);
    QVERIFY(target >= 0);
    if (box->currentIndex() == target) // stepping away and back still chooses it
        QTest::keyClick(box->lineEdit(), target == 0 ? Qt::Key_Down : Qt::Key_Up);
    while (box->currentIndex() != target)
        QTest::keyClick(box->lineEdit(), box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// A locked amount box: read-only and painted with the application's button colour in place of its
// base colour.
bool readOnlyLook(QLineEdit *box)
{
    return box->isReadOnly() &&
           box->palette().color(QPalette::Base) == QApplication::palette(box).color(QPalette::Button);
}

// An open amount box: writable and painted with the normal base colour.
bool editableLook(QLineEdit *box)
{
    return !box->isReadOnly() &&
           box->palette().color(QPalette::Base) == QApplication::palette(box).color(QPalette::Base);
}

// True when the panel's focus widget is the box or lies inside it, as a combo's line edit does.
bool focusIn(QWidget *panel, QWidget *box)
{
    QWidget *focus = panel->focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}
} // namespace

// Qt Test slots; each _data slot fills the rows for the slot that shares its name.
class TestEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addStoresLine_data();
    void addStoresLine();
    void categoryRule_data();
    void categoryRule();
    void openLine_data();
    void openLine();
    void newLineAfterExpenseLineAndClose();
    void modifyWritesOpenedLine_data();
    void modifyWritesOpenedLine();
    void anotherDeskChangedTheLine_data();
    void anotherDeskChangedTheLine();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void validationOrder_data();
    void validationOrder();
    void storeErrorKeepsPanel_data();
    void storeErrorKeepsPanel();
    void deleteLine_data();
    void deleteLine();
    void typingRules();
    void enterMoves_data();
    void enterMoves();
    void recordByKeyboard();
    void mainWindowWiring();
};

// Amounts are stored in columns 1 to 6: income total, received, income remaining, expense total,
// paid, expense remaining; each remaining is total less settled, e.g. 12.5 - 10 = 2.5. afterwards
// shows that, with the category kept, an income add empties the income side and resets the expense
// side to 0, and an expense add the reverse.
void TestEntry::addStoresLine_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("chosen");       // picked from the list, or typed
    QTest::addColumn<QStringList>("typed"); // income total, received, expense total, paid; empty: untouched
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<QStringList>("afterwards"); // the four amount boxes after the add

    const QString keep;
    QTest::newRow("income 12.5, received 10") << income << true << QStringList{"12.5", "10", keep, keep}
                                              << QList<double>{12.5, 10, 2.5, 0, 0, 0} << QStringList{"", "", "0", "0"};
    QTest::newRow("0.3 - 0.1 through its text")
        << income << false << QStringList{"0.3", "0.1", keep, keep} << QList<double>{0.3, 0.1, 0.2, 0, 0, 0}
        << QStringList{"", "", "0", "0"};
    // A difference is stored as money, to ten-thousandths, not with the binary error of its operands.
    QTest::newRow("1458.51 - 1385.58 is 72.93")
        << income << true << QStringList{"1458.51", "1385.58", keep, keep}
        << QList<double>{1458.51, 1385.58, 72.93, 0, 0, 0} << QStringList{"", "", "0", "0"};
    // 99.9999 has four decimals, the most an amount may have, so the remaining must be exactly
    // 0.0001.
    QTest::newRow("100 - 99.9999 is 0.0001")
        << expense << true << QStringList{keep, keep, "100", "99.9999"} << QList<double>{0, 0, 0, 100, 99.9999, 0.0001}
        << QStringList{"0", "0", "", ""};
    // Paying more than the total is accepted and leaves a negative remaining.
    QTest::newRow("overpaid: -0.7") << expense << true << QStringList{keep, keep, "1.1", "1.8"}
                                    << QList<double>{0, 0, 0, 1.1, 1.8, -0.7} << QStringList{"0", "0", "", ""};
    QTest::newRow("expense 30, paid 20") << expense << true << QStringList{keep, keep, "30", "20"}
                                         << QList<double>{0, 0, 0, 30, 20, 10} << QStringList{"0", "0", "", ""};
    // The top of the allowed range less its smallest step: 99999999999.9999 - 0.0001 =
    // 99999999999.9998.
    QTest::newRow("the largest amount") << income << true << QStringList{"99999999999.9999", "0.0001", keep, keep}
                                        << QList<double>{99999999999.9999, 0.0001, 99999999999.9998, 0, 0, 0}
                                        << QStringList{"", "", "0", "0"};
    // A category that is neither income nor expense keeps the typed boxes after the add; typing 5
    // in the income total also fills received with 5, so the remaining is 0.
    QTest::newRow("other category keeps the boxes")
        << QStringLiteral("其他") << false << QStringList{"5", keep, keep, keep} << QList<double>{5, 5, 0, 0, 0, 0}
        << QStringList{"5", "5", "0", "0"};
}

void TestEntry::addStoresLine()
{
    QFETCH(QString, category);
    QFETCH(bool, chosen);
    QFETCH(QStringList, typed);
    QFETCH(QList<double>, expected);
    QFETCH(QStringList, afterwards);
    Rig r;
    // A first line, so the lists and the ledger view have content before the add.
    r.f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("房租"), QStringLiteral("房东"), {0, 0, 0, 9, 9});
    r.refresh();
    // Enabled here so the check at the end shows that the add disabled it.
    r.deleteButton.setEnabled(true);
    r.newButton.click();
    if (chosen)
        choose(r.ui().categoryBox, category);
    else
        typeInto(r.ui().categoryBox, category);
    typeInto(r.ui().summaryBox, QStringLiteral("货款"));
    typeInto(r.ui().unitBox, QStringLiteral("甲公司"));
    QLineEdit *boxes[] = {r.ui().incomeTotalEdit, r.ui().receivedEdit, r.ui().expenseTotalEdit, r.ui().paidEdit};
    for (int i = 0; i < 4; ++i) {
        if (typed[i].isEmpty())
            continue;
        typeInto(boxes[i], typed[i]);
        if (i == 0 || i == 2) // the settled box follows its total
            QCOMPARE(boxes[i + 1]->text(), typed[i]);
    }
    r.ui().addButton->click();

    QCOMPARE(r.f.dialogs->texts(), QStringList{QStringLiteral("增加数据成功！")});
    QCOMPARE(r.lines(), 2);
    // The test takes the largest id as the line the add created.
    const qint64 id = r.f.scalar(QStringLiteral("select max(id) from data")).toLongLong();
    QCOMPARE(r.stored(id, "a").toString(), category);
    QCOMPARE(r.stored(id, "b").toString(), QStringLiteral("货款"));
    QCOMPARE(r.stored(id, "c").toString(), QStringLiteral("甲公司"));
    QCOMPARE(r.stored(id, "day1").toString(), QStringLiteral("2010-09-16"));
    QCOMPARE(r.stored(id, "o").toString(), QStringLiteral("1"));
    for (int c = 0; c < 6; ++c) // to the last bit: 0.2, not 0.19999999999999998
        QCOMPARE(QString::number(r.stored(id, QString::number(c + 1)).toDouble(), 'g', 17),
                 QString::number(expected[c], 'g', 17));
    // Ready for the next line: the category and date kept, amounts reset, lists refilled, the new line last.
    QCOMPARE(r.refreshes, 2);
    QVERIFY(r.panel.isVisible() && r.ui().addButton->isVisible());
    QCOMPARE(r.ui().categoryBox->currentText(), category);
    QCOMPARE(r.amounts(), afterwards);
    QVERIFY(r.ui().summaryBox->currentText().isEmpty() && r.ui().unitBox->currentText().isEmpty());
    QVERIFY(r.ui().summaryBox->findText(QStringLiteral("货款")) >= 0);
    QVERIFY(r.ui().unitBox->findText(QStringLiteral("甲公司")) >= 0);
    // After the add's refresh the ledger view ends on the new line, and that row is current.
    QCOMPARE(r.view().recNo(), r.view().recordCount() - 1);
    QCOMPARE(r.view().fieldValue(QStringLiteral("id")).toLongLong(), id);
    QVERIFY(!r.deleteButton.isEnabled());
}

// Every row starts after newLine and a typed income total of 7, which fills received with 7 too;
// the code row shows that setting the text from the program applies no rule, leaving 7, 7, 0, 0.
void TestEntry::categoryRule_data()
{
    // Steps: "choose:X" picks X from the list, "type:X" types it, "code:X" sets it as the program does.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<bool>("incomeEditable");
    QTest::addColumn<bool>("expenseEditable");

    QTest::newRow("choose expense") << QStringList{"choose:支出"} << QStringList{"0", "0", "", ""} << false << true;
    QTest::newRow("type expense") << QStringList{"type:支出"} << QStringList{"0", "0", "", ""} << false << true;
    // Choosing expense and then income puts the income side back to empty and editable and the
    // expense side to 0 and locked.
    QTest::newRow("expense, then income again")
        << QStringList{"choose:支出", "choose:收入"} << QStringList{"", "", "0", "0"} << true << false;
    // A typed text other than the two categories leaves the sides as the last chosen category set
    // them.
    QTest::newRow("another text changes nothing")
        << QStringList{"choose:支出", "type:其他"} << QStringList{"0", "0", "", ""} << false << true;
    QTest::newRow("code sets expense: no rule")
        << QStringList{"code:支出"} << QStringList{"7", "7", "0", "0"} << true << false;
}

void TestEntry::categoryRule()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, amounts);
    QFETCH(bool, incomeEditable);
    QFETCH(bool, expenseEditable);
    Rig r;
    r.entry.newLine();
    typeInto(r.ui().incomeTotalEdit, QStringLiteral("7"));
    for (const QString &step : steps) {
        const QString how = step.section(QLatin1Char(':'), 0, 0);
        const QString text = step.section(QLatin1Char(':'), 1);
        if (how == QLatin1String("choose"))
            choose(r.ui().categoryBox, text);
        else if (how == QLatin1String("type"))
            typeInto(r.ui().categoryBox, text);
        else
            r.entry.setCategoryText(text);
    }
    QCOMPARE(r.amounts(), amounts);
    for (QLineEdit *box : {r.ui().incomeTotalEdit, r.ui().receivedEdit})
        QVERIFY(incomeEditable ? editableLook(box) : readOnlyLook(box));
    // For a locked expense side only read-only is required, not the button colour.
    for (QLineEdit *box : {r.ui().expenseTotalEdit, r.ui().paidEdit})
        QVERIFY(expenseEditable ? editableLook(box) : box->isReadOnly());
    // Leaving the box chooses nothing on the user's behalf.
    r.ui().categoryBox->lineEdit()->editingFinished();
    QCOMPARE(r.amounts(), amounts);
}

// A line with an empty category is not opened, and none adds no line at all; in both the panel
// stays hidden and no key is held.
void TestEntry::openLine_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("incomeEditable");

    QTest::newRow("income line") << income << true << true;
    QTest::newRow("expense line") << expense << true << false;
    QTest::newRow("other category: the income side is locked") << QStringLiteral("其他") << true << false;
    QTest::newRow("empty category does nothing") << QString() << false << false;
    QTest::newRow("no line does nothing") << QStringLiteral("none") << false << false;
}

void TestEntry::openLine()
{
    QFETCH(QString, category);
    QFETCH(bool, opens);
    QFETCH(bool, incomeEditable);
    Rig r;
    // The expense total 0.1 + 0.2 is 0.30000000000000004 as a double, and the panel shows it as
    // 0.3.
    if (category != QLatin1String("none"))
        r.f.addLine(category, QStringLiteral("2010-08-31"), QStringLiteral("摘要"), QStringLiteral("单位"),
                    {12.5, 10, 2.5, 0.1 + 0.2, 0, 0.3});
    r.refresh();
    r.entry.openLine();
    QCOMPARE(r.panel.isVisible(), opens);
    if (!opens) {
        QVERIFY(!r.entry.openedKey().isValid());
        return;
    }
    QVERIFY(r.ui().modifyButton->isVisible() && r.ui().modifyButton->isEnabled());
    QVERIFY(!r.ui().addButton->isVisible());
    QCOMPARE(r.panelTexts(), (QStringList{category, "摘要", "单位", "2010-08-31", "12.5", "10", "0.3", "0"}));
    for (QLineEdit *box : {r.ui().incomeTotalEdit, r.ui().receivedEdit})
        QVERIFY(incomeEditable ? editableLook(box) : readOnlyLook(box));
    // In each row that opens, the expense side is the opposite of the income side.
    for (QLineEdit *box : {r.ui().expenseTotalEdit, r.ui().paidEdit})
        QVERIFY(incomeEditable ? readOnlyLook(box) : editableLook(box));
}

// After an opened expense line, newLine prepares an add: add shown, modify hidden, no key held,
// category back to income and amounts cleared.
void TestEntry::newLineAfterExpenseLineAndClose()
{
    Rig r;
    r.f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("房租"), QString(), {0, 0, 0, 9, 9});
    r.refresh();
    r.entry.openLine();
    r.entry.newLine();
    QVERIFY(r.ui().addButton->isVisible() && !r.ui().modifyButton->isVisible());
    QVERIFY(!r.entry.openedKey().isValid());
    QCOMPARE(r.ui().categoryBox->currentText(), income);
    QCOMPARE(r.amounts(), (QStringList{"", "", "0", "0"}));
    // Clear locks the expense side only; the income side stays locked until the user changes the category.
    for (QLineEdit *box : {r.ui().incomeTotalEdit, r.ui().receivedEdit, r.ui().expenseTotalEdit, r.ui().paidEdit})
        QVERIFY(box->isReadOnly());
    // Choosing income, though it is already shown, is what unlocks the income side.
    choose(r.ui().categoryBox, income);
    QVERIFY(editableLook(r.ui().incomeTotalEdit));

    // The close picture hides the panel, clears it and disables "修 改".
    r.entry.openLine();
    QTest::mouseClick(r.ui().closePicture, Qt::LeftButton);
    QVERIFY(!r.panel.isVisible());
    QVERIFY(!r.ui().modifyButton->isEnabled());
    QCOMPARE(r.ui().categoryBox->currentText(), income);
    QCOMPARE(r.ui().summaryBox->currentText(), QString());
    QCOMPARE(r.amounts(), (QStringList{"", "", "0", "0"}));
    QVERIFY(!r.entry.openedKey().isValid());
    // Only the test's own refresh happened: closing the panel does not reload the ledger.
    QCOMPARE(r.refreshes, 1);
}

// Each row changes the ledger view between opening line A and pressing Modify; only deleting the
// line stops the write.
void TestEntry::modifyWritesOpenedLine_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("written");

    QTest::newRow("nothing else") << "nothing" << true;
    QTest::newRow("another line is current in the grid") << "other current" << true;
    QTest::newRow("a query left the line out") << "filtered" << true;
    QTest::newRow("the ledger view is closed") << "closed" << true;
    QTest::newRow("the line was deleted") << "deleted" << false;
}

void TestEntry::modifyWritesOpenedLine()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, written);
    Rig r;
    const qint64 a = r.f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("A"), QString(), {1, 1});
    const qint64 b = r.f.addLine(income, QStringLiteral("2010-09-02"), QStringLiteral("B"), QString(), {2, 2});
    r.refresh();
    r.moveTo(a);
    r.entry.openLine();
    typeInto(r.ui().summaryBox, QStringLiteral("A2"));
    // The income total 20 fills received with 20, then received is set to 15, so the stored
    // remaining is 20 - 15 = 5.
    typeInto(r.ui().incomeTotalEdit, QStringLiteral("20"));
    typeInto(r.ui().receivedEdit, QStringLiteral("15"));
    // Modify must write by the opened line's key, not by the grid's current row, so moving,
    // filtering out or closing the view leaves the written line unchanged.
    if (meanwhile == QLatin1String("other current")) {
        r.moveTo(b);
    } else if (meanwhile == QLatin1String("filtered")) {
        OpenQuery(r.view(), QStringLiteral("select * from data where b=?"), {QStringLiteral("B")});
    } else if (meanwhile == QLatin1String("closed")) {
        r.view().close();
    } else if (meanwhile == QLatin1String("deleted")) {
        r.f.dialogs->answerNext(Ok);
        r.entry.deleteLine(); // the grid's current line is the opened one; afterwards B is current
        QCOMPARE(r.lines(), 1);
    }
    // Earlier dialogs, such as the delete confirmation, are cleared so the texts checked below
    // hold only Modify's.
    r.f.dialogs->clear();
    const QStringList before = r.panelTexts();
    r.f.dialogs->answerNext(Ok);
    r.ui().modifyButton->click();

    // Line B must be untouched in every row.
    QCOMPARE(r.stored(b, "b").toString(), QStringLiteral("B"));
    QCOMPARE(r.stored(b, "1").toDouble(), 2.0);
    QCOMPARE(r.lines(), written ? 2 : 1);
    if (written) {
        QCOMPARE(r.f.dialogs->texts(), (QStringList{"你确实要修改选中资料吗？", "修改数据成功！"}));
        QCOMPARE(r.stored(a, "b").toString(), QStringLiteral("A2"));
        QCOMPARE(r.stored(a, "1").toDouble(), 20.0);
        QCOMPARE(r.stored(a, "3").toDouble(), 5.0);
        QCOMPARE(r.refreshes, 2);
        QVERIFY(!r.panel.isVisible());
        QVERIFY(!r.ui().modifyButton->isEnabled());
    } else {
        // The missing-line message follows the confirmation; nothing is refreshed and the panel
        // keeps the user's edits.
        QCOMPARE(r.f.dialogs->texts(), (QStringList{"你确实要修改选中资料吗？", missingLine}));
        QCOMPARE(r.refreshes, 1);
        QVERIFY(r.panel.isVisible());
        QCOMPARE(r.panelTexts(), before);
    }
}

void TestEntry::anotherDeskChangedTheLine_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("change"); // what the other desk did to the line meanwhile
    QTest::addColumn<QString>("shown");  // part of the message: the line as it is now
    QTest::newRow("modify after an amount changed")
        << true << QStringLiteral("UPDATE data SET \"1\"=7, \"2\"=7 WHERE id=?") << QStringLiteral("收入合计：7");
    // This change only turns A into a, so the comparison of the opened line with the stored one
    // must tell letter case apart.
    QTest::newRow("modify after letter case changed")
        << true << QStringLiteral("UPDATE data SET b='a' WHERE id=?") << QStringLiteral("项目摘要：a");
    QTest::newRow("delete after an amount changed")
        << false << QStringLiteral("UPDATE data SET \"1\"=7, \"2\"=7 WHERE id=?") << QStringLiteral("收入合计：7");
    QTest::newRow("delete after the date changed")
        << false << QStringLiteral("UPDATE data SET day1='2010-09-30' WHERE id=?")
        << QStringLiteral("日期：2010-09-30");
}

// Two desks share data.mdb: this one opened a line, the other changed it. Neither Modify nor Delete may
// overwrite that change: nothing is written, the user hears why and sees the line as it is now.
void TestEntry::anotherDeskChangedTheLine()
{
    QFETCH(bool, modify);
    QFETCH(QString, change);
    QFETCH(QString, shown);
    Rig r;
    const qint64 id = r.f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("A"), QString(), {1, 1});
    r.refresh();
    r.entry.openLine();
    typeInto(r.ui().summaryBox, QStringLiteral("A2"));
    // A second connection to the same file acts as the other desk; its update lands between
    // opening the line and writing it.
    Connection otherDesk;
    otherDesk.open(r.f.path(QStringLiteral("data.mdb")), databaseKey());
    otherDesk.exec(change, {id});
    // A picture of their line, used afterwards to show that neither action wrote over it.
    const QVariant theirs = r.f.scalar(QStringLiteral("select group_concat(b||day1||\"1\"||\"2\") from data"));
    r.f.dialogs->answerNext(Ok);
    modify ? r.ui().modifyButton->click() : r.entry.deleteLine();

    // Two dialogs: the confirmation, answered Ok, then the message about the other user's change.
    QCOMPARE(r.f.dialogs->shown.size(), 2);
    const QString message = r.f.dialogs->lastText();
    QVERIFY2(message.startsWith(QStringLiteral("这条记录已被其他用户修改，")), qPrintable(message));
    QVERIFY2(message.contains(shown), qPrintable(message));
    QCOMPARE(r.lines(), 1);
    QCOMPARE(r.f.scalar(QStringLiteral("select group_concat(b||day1||\"1\"||\"2\") from data")), theirs);
    QCOMPARE(r.view().fieldValue(QStringLiteral("b")), r.stored(id, "b")); // the grid shows their line
    QCOMPARE(r.view().fieldValue(QStringLiteral("1")), r.stored(id, "1"));
    if (!modify)
        return;
    // The panel now holds their line; a Modify the user makes on it is written.
    QVERIFY(r.panel.isVisible());
    QCOMPARE(r.ui().summaryBox->currentText(), r.stored(id, "b").toString());
    QCOMPARE(r.ui().incomeTotalEdit->text(), fieldText(r.stored(id, "1")));
    typeInto(r.ui().summaryBox, QStringLiteral("A3"));
    r.f.dialogs->answerNext(Ok);
    r.ui().modifyButton->click();
    QCOMPARE(r.f.dialogs->lastText(), QStringLiteral("修改数据成功！"));
    QCOMPARE(r.stored(id, "b").toString(), QStringLiteral("A3"));
}

void TestEntry::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("modify");
    QTest::newRow("modify") << true;
    QTest::newRow("delete") << false;
}

// Cancel at the confirmation of either action must leave the table, the panel, both buttons and
// the refresh count as they were.
void TestEntry::cancelWritesNothing()
{
    QFETCH(bool, modify);
    Rig r;
    const qint64 id = r.f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("A"), QString(), {1, 1});
    r.refresh();
    r.entry.openLine();
    typeInto(r.ui().summaryBox, QStringLiteral("A2"));
    r.deleteButton.setEnabled(true);
    const QStringList before = r.panelTexts();
    r.f.dialogs->answerNext(Cancel);
    modify ? r.entry.modify() : r.entry.deleteLine();

    QCOMPARE(r.f.dialogs->shown.size(), 1);
    // The confirmation's form: caption, text, Ok and Cancel with Cancel as default, and a warning
    // icon.
    const MessageRequest &asked = r.f.dialogs->shown.first().request;
    QCOMPARE(asked.caption, QStringLiteral("警告！"));
    QCOMPARE(asked.text,
             modify ? QStringLiteral("你确实要修改选中资料吗？") : QStringLiteral("你真的要删除选中资料吗？"));
    QCOMPARE(asked.buttons, int(Ok | Cancel));
    QCOMPARE(asked.defaultButton, Cancel);
    QCOMPARE(asked.icon, MsgIcon::Warning);
    QCOMPARE(r.lines(), 1);
    QCOMPARE(r.stored(id, "b").toString(), QStringLiteral("A"));
    QCOMPARE(r.panelTexts(), before);
    QVERIFY(r.panel.isVisible() && r.ui().modifyButton->isEnabled() && r.deleteButton.isEnabled());
    QCOMPARE(r.refreshes, 1);
}

// The loops give twelve rows, one per action and first box; e.g. add with first at
// expenseTotalEdit blanks expenseTotalEdit and paidEdit and expects only the expense total's
// warning, with the focus moved to that box.
void TestEntry::validationOrder_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QStringList>("blank"); // boxes emptied (or given the text after "=")
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // object name of the box that gets the focus; empty: none

    // Each row empties one box and every box checked after it: only the first one's warning shows.
    const struct {
        const char *box;
        const char *message;
    } order[] = {{"categoryBox", "收支类别必须输入！"},      {"summaryBox", "项目摘要必须输入！"},
                 {"incomeTotalEdit", "收入合计必须输入！"},  {"receivedEdit", "已收金额必须输入！"},
                 {"expenseTotalEdit", "支出合计必须输入！"}, {"paidEdit", "已付金额必须输入！"}};
    for (const bool modify : {false, true}) {
        for (size_t first = 0; first < std::size(order); ++first) {
            QStringList blank;
            for (size_t i = first; i < std::size(order); ++i)
                blank << QString::fromLatin1(order[i].box);
            QTest::addRow("%s: %s", modify ? "modify" : "add", order[first].box)
                << modify << blank << QString::fromUtf8(order[first].message) << QString::fromLatin1(order[first].box);
        }
    }
    QTest::newRow("add: summary of blanks") << false << QStringList{"summaryBox=  "} << "项目摘要必须输入！"
                                            << "summaryBox";
    // A text that is not a number stops before anything is asked.
    // It says in Chinese what to type, then the conversion's own text for support.
    QTest::newRow("add: 1.2.3") << false << QStringList{"incomeTotalEdit=1.2.3"}
                                << "“1.2.3”不是有效的数字。金额只能填写数字，例如 1234.56（不用千位分隔符）。\n"
                                   "('1.2.3' is not a valid floating point value)"
                                << QString();
    QTest::newRow("modify: lone point") << true << QStringList{"paidEdit=."}
                                        << "“.”不是有效的数字。金额只能填写数字，例如 1234.56（不用千位分隔符）。\n"
                                           "('.' is not a valid floating point value)"
                                        << QString();
    // Pasted or typed, an amount out of range stops before anything is written, with the same rule.
    const auto outOfRange = [](const char *text) {
        return QStringLiteral("金额“%1”超出范围：只能输入 0 到 99999999999.9999 之间的数，最多 4 位小数。")
            .arg(QString::fromLatin1(text));
    };
    // These texts reach the box through setText, so no per-key filter drops the minus sign or the
    // exponent; 922337203685477 is above the largest amount 99999999999.9999, and 0.00001 has five
    // decimals.
    QTest::newRow("add: 15 digits") << false << QStringList{"incomeTotalEdit=922337203685477"}
                                    << outOfRange("922337203685477") << QString();
    QTest::newRow("add: pasted negative")
        << false << QStringList{"incomeTotalEdit=-5"} << outOfRange("-5") << QString();
    QTest::newRow("add: pasted exponent")
        << false << QStringList{"receivedEdit=1e308"} << outOfRange("1e308") << QString();
    QTest::newRow("add: five decimals") << false << QStringList{"paidEdit=0.00001"} << outOfRange("0.00001")
                                        << QString();
}

void TestEntry::validationOrder()
{
    QFETCH(bool, modify);
    QFETCH(QStringList, blank);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Rig r;
    const qint64 id = r.f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("A"), QString(), {1, 1});
    r.refresh();
    r.entry.openLine();
    r.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&r.panel));
    // The expense total gets a value so that the only empty boxes are the ones the row names.
    r.ui().expenseTotalEdit->setText(QStringLiteral("0"));
    for (const QString &item : blank) {
        const QString name = item.section(QLatin1Char('='), 0, 0);
        const QString text = item.section(QLatin1Char('='), 1);
        QWidget *box = r.panel.findChild<QWidget *>(name);
        QVERIFY2(box, qPrintable(name));
        if (auto *combo = qobject_cast<QComboBox *>(box))
            combo->setEditText(text);
        else
            static_cast<QLineEdit *>(box)->setText(text);
    }
    // The focus starts on the add button, so focus found in the named box afterwards was moved
    // there by the warning.
    r.ui().addButton->setFocus();
    if (modify)
        r.f.dialogs->answerNext(Ok);
    modify ? r.entry.modify() : r.entry.add();

    QStringList expected{message};
    // For modify the confirmation comes before a box's warning, while a number that cannot be read
    // or lies out of range is refused before it, so those rows expect no question.
    if (modify && !focus.isEmpty())
        expected.prepend(QStringLiteral("你确实要修改选中资料吗？"));
    QCOMPARE(r.f.dialogs->texts(), expected);
    if (!focus.isEmpty()) {
        QCOMPARE(r.f.dialogs->shown.last().request.caption, QStringLiteral("Warning"));
        QVERIFY(focusIn(&r.panel, r.panel.findChild<QWidget *>(focus)));
    }
    QCOMPARE(r.lines(), 1);
    QCOMPARE(r.stored(id, "b").toString(), QStringLiteral("A"));
    QCOMPARE(r.refreshes, 1);
    QVERIFY(r.panel.isVisible());
}

void TestEntry::storeErrorKeepsPanel_data()
{
    QTest::addColumn<bool>("modify");
    QTest::newRow("add") << false;
    QTest::newRow("modify") << true;
}

void TestEntry::storeErrorKeepsPanel()
{
    QFETCH(bool, modify);
    Rig r;
    const qint64 id = r.f.addLine(income, QStringLiteral("2010-09-01"), QStringLiteral("A"), QString(), {1, 1});
    r.refresh();
    r.entry.openLine();
    // The trigger makes each insert or update on data abort with the text database or disk is
    // full, so add or modify fails inside the engine and its text must reach the user.
    r.f.dm().ADOConnection1().exec(
        QStringLiteral("CREATE TRIGGER full_disk BEFORE %1 ON data BEGIN SELECT RAISE(ABORT, 'database or disk is "
                       "full'); END")
            .arg(modify ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")));
    typeInto(r.ui().summaryBox, QStringLiteral("A2"));
    typeInto(r.ui().incomeTotalEdit, QStringLiteral("3"));
    const QStringList before = r.panelTexts();
    if (modify)
        r.f.dialogs->answerNext(Ok);
    modify ? r.entry.modify() : r.entry.add();

    QVERIFY2(r.f.dialogs->lastText().contains(QStringLiteral("database or disk is full")),
             qPrintable(r.f.dialogs->lastText()));
    QCOMPARE(r.lines(), 1);
    QCOMPARE(r.stored(id, "b").toString(), QStringLiteral("A"));
    QCOMPARE(r.panelTexts(), before);
    QCOMPARE(r.refreshes, 1);
}

// The two error texts are DbError's own messages, shown to the user as they are.
void TestEntry::deleteLine_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("message");

    QTest::newRow("current line") << 2 << false << "删除数据成功！";
    QTest::newRow("empty ledger") << 0 << false << "Cannot perform this operation on an empty dataset";
    QTest::newRow("closed ledger view") << 2 << true << "Cannot perform this operation on a closed dataset";
}

void TestEntry::deleteLine()
{
    QFETCH(int, lines);
    QFETCH(bool, closed);
    QFETCH(QString, message);
    Rig r;
    for (int i = 0; i < lines; ++i)
        r.f.addLine(income, QStringLiteral("2010-09-0%1").arg(i + 1), QStringLiteral("L%1").arg(i), QString(), {1});
    r.refresh();
    if (closed)
        r.view().close();
    r.deleteButton.setEnabled(true);
    // The current line's id, read only when a row is current, to check afterwards that the deleted
    // line left the view.
    const QVariant current = r.view().recNo() >= 0 ? r.view().fieldValue(QStringLiteral("id")) : QVariant();
    r.f.dialogs->answerNext(Ok);
    // The toolbar button reaches the controller's delete, which asks first and then shows the
    // result or the error.
    r.deleteButton.click();

    QCOMPARE(r.f.dialogs->texts(), (QStringList{"你真的要删除选中资料吗？", message}));
    const bool deleted = message == QStringLiteral("删除数据成功！");
    QCOMPARE(r.lines(), deleted ? lines - 1 : lines);
    // After a successful delete the button is disabled; after an error it stays enabled.
    QCOMPARE(r.deleteButton.isEnabled(), !deleted);
    QCOMPARE(r.refreshes, 1); // no refresh: the grid goes on without the deleted line
    if (deleted) {
        QCOMPARE(r.view().recordCount(), lines - 1);
        QCOMPARE(r.view().findKey(current), -1);
    }
}

void TestEntry::typingRules()
{
    Rig r;
    r.entry.newLine();
    choose(r.ui().categoryBox, income);
    // Only digits and points are kept: a1b.2-c3 e,4 becomes 1.234.
    QTest::keyClicks(r.ui().incomeTotalEdit, QStringLiteral("a1b.2-c3 e,4"));
    QCOMPARE(r.ui().incomeTotalEdit->text(), QStringLiteral("1.234"));
    QTest::keyClick(r.ui().incomeTotalEdit, Qt::Key_Backspace);
    QCOMPARE(r.ui().incomeTotalEdit->text(), QStringLiteral("1.23"));
    QTest::keyClicks(r.ui().incomeTotalEdit, QStringLiteral(".."));
    QCOMPARE(r.ui().incomeTotalEdit->text(), QStringLiteral("1.23..")); // nothing counts the points
    // Received follows the income total, points and all.
    QCOMPARE(r.ui().receivedEdit->text(), QStringLiteral("1.23.."));
    // An input method's full-width or Chinese text is dropped as well.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("１二"));
    QApplication::sendEvent(r.ui().receivedEdit, &commit);
    QCOMPARE(r.ui().receivedEdit->text(), QStringLiteral("1.23.."));
    // The settled boxes follow their totals whoever sets them; not the other way round.
    r.ui().expenseTotalEdit->setText(QStringLiteral("8"));
    QCOMPARE(r.ui().paidEdit->text(), QStringLiteral("8"));
    r.ui().paidEdit->setText(QStringLiteral("6"));
    QCOMPARE(r.ui().expenseTotalEdit->text(), QStringLiteral("8"));
    // The other boxes take any text.
    QTest::keyClicks(r.ui().summaryBox->lineEdit(), QStringLiteral("a-1"));
    QCOMPARE(r.ui().summaryBox->currentText(), QStringLiteral("a-1"));
}

void TestEntry::enterMoves_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("category") << "categoryBox"
                              << "dateBox";
    QTest::newRow("date") << "dateBox"
                          << "summaryBox";
    // With expense chosen the income total is locked, yet Enter from the summary and from the unit
    // still lands on it.
    QTest::newRow("summary") << "summaryBox"
                             << "incomeTotalEdit";
    QTest::newRow("unit") << "unitBox"
                          << "incomeTotalEdit";
    QTest::newRow("income total") << "incomeTotalEdit"
                                  << "receivedEdit";
    // The settled boxes are ends: Enter leaves the focus where it is.
    QTest::newRow("received stays") << "receivedEdit"
                                    << "receivedEdit";
    QTest::newRow("expense total") << "expenseTotalEdit"
                                   << "paidEdit";
    QTest::newRow("paid stays") << "paidEdit"
                                << "paidEdit";
    QTest::newRow("add button is not pressed") << "addButton"
                                               << "addButton";
}

void TestEntry::enterMoves()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    Rig r;
    r.entry.newLine();
    choose(r.ui().categoryBox, expense);
    typeInto(r.ui().summaryBox, QStringLiteral("s"));
    typeInto(r.ui().expenseTotalEdit, QStringLiteral("4"));
    r.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&r.panel));
    // Return and the keypad's Enter must behave the same from every box.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        r.panel.findChild<QWidget *>(from)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY2(focusIn(&r.panel, r.panel.findChild<QWidget *>(to)),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }
    // No dialog and no stored line, so Enter on the add button never triggered the add.
    QVERIFY(r.f.dialogs->shown.isEmpty());
    QCOMPARE(r.lines(), 0);
}

void TestEntry::recordByKeyboard()
{
    // Two lines of a month typed without the mouse: Enter walks the panel, Tab reaches "新 增", Space presses it.
    Rig r;
    r.entry.newLine();
    r.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&r.panel));
    const auto keys = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    const auto press = [](Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), key);
    };
    struct Line {
        bool expense;
        const char *day;
        const char *summary;
        const char *amount;
    };
    // The first line stays income, the second steps the category down to expense; after each add
    // the focus must be back in the category box.
    for (const Line &line : {Line{false, "20100903", "sales", "100"}, Line{true, "20100904", "rent", "40"}}) {
        QVERIFY(focusIn(&r.panel, r.ui().categoryBox));
        if (line.expense)
            press(Qt::Key_Down); // 收入 -> 支出
        press(Qt::Key_Return);
        keys(QString::fromLatin1(line.day));
        press(Qt::Key_Return);
        keys(QString::fromLatin1(line.summary));
        press(Qt::Key_Return);
        if (line.expense)
            press(Qt::Key_Tab, 2); // from the locked income total past received to the expense total
        keys(QString::fromLatin1(line.amount));
        press(Qt::Key_Return); // the settled box, which follows the total
        // From received, Tab passes the expense total and paid before reaching the add button,
        // three steps; from paid it is one.
        press(Qt::Key_Tab, line.expense ? 1 : 3);
        QCOMPARE(QApplication::focusWidget(), r.ui().addButton);
        press(Qt::Key_Space);
    }
    QCOMPARE(r.f.dialogs->texts(), (QStringList{"增加数据成功！", "增加数据成功！"}));
    QCOMPARE(r.f.scalar(QStringLiteral("select group_concat(a||day1||b||\"1\"||\"4\", ';') from data")).toString(),
             QStringLiteral("收入2010-09-03sales100.00.0;支出2010-09-04rent0.040.0"));
}

void TestEntry::mainWindowWiring()
{
    Fixture f;
    TMainForm form;
    const vadev::test::MainWindowControls ui(form);
    EntryPanel &panel = form.entryPanel();
    // The panel's fixed size and place inside the main window.
    QCOMPARE(panel.size(), QSize(401, 217));
    QCOMPARE(panel.pos(), QPoint(272, 208));
    QVERIFY(!panel.isVisibleTo(&form));
    QVERIFY(!ui.deleteLineButton->isEnabled());

    QStringList menu;
    // The controller's three menu actions, checked in order.
    for (const QAction *action : form.entryController().menuActions())
        menu << action->text();
    QCOMPARE(menu, (QStringList{"新建记录", "修 改", "删 除"}));

    ui.newLineButton->click();
    QVERIFY(panel.isVisibleTo(&form));
    QVERIFY(panel.ui().addButton->isVisibleTo(&form) && !panel.ui().modifyButton->isVisibleTo(&form));

    // A click on a grid cell enables "删除记录"; a double-click opens the grid's current line.
    f.addLine(expense, QStringLiteral("2010-09-01"), QStringLiteral("房租"), QString(), {0, 0, 0, 9, 9});
    OpenQuery(f.dm().ADOQuery15(), QStringLiteral("select * from data"));
    // The grid gets a one-cell model only if it has none, so there is always a cell to click.
    QStandardItemModel cells(1, 1);
    if (!ui.DBGrid1->model())
        ui.DBGrid1->setModel(&cells);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint cell = ui.DBGrid1->visualRect(ui.DBGrid1->model()->index(0, 0)).center();
    QTest::mouseClick(ui.DBGrid1->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(ui.deleteLineButton->isEnabled());
    QTest::mouseDClick(ui.DBGrid1->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(panel.ui().categoryBox->currentText(), expense);
    QVERIFY(panel.ui().modifyButton->isVisibleTo(&form));
    // Closing gives the grid the keyboard back, and Enter there opens the line again.
    QTest::mouseClick(panel.ui().closePicture, Qt::LeftButton);
    QVERIFY(!panel.isVisibleTo(&form));
    // Closing resets the category to income, so the expense shown after Enter can only come from
    // reopening the line.
    QCOMPARE(panel.ui().categoryBox->currentText(), income);
    QTest::keyClick(ui.DBGrid1, Qt::Key_Return);
    QVERIFY(panel.isVisibleTo(&form));
    QCOMPARE(panel.ui().categoryBox->currentText(), expense);
    form.close();
}

QTEST_MAIN(TestEntry)
#include "test_entry.moc"
