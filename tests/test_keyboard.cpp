// The main window by keyboard alone: Tab out of the grid, the command keys, Escape on the entry panel and
// the grid's menu from the keyboard.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "grid/LedgerGrid.h"
#include "ledger/EntryController.h"
#include "ledger/EntryPanel.h"
#include "ledger/ui_EntryPanel.h"
#include "report/PrintExportActions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// The signed-in main window over two lines, active, with the focus in the grid on the last line.
struct Window {
    explicit Window(Fixture &f) : fixture(f)
    {
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QStringLiteral("甲"),
                  {5, 5});
        f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-02"), QStringLiteral("房租"), QStringLiteral("乙"),
                  {0, 0, 0, 9, 9});
        form.setSignInId(-1);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.refresh();
        grid().setFocus();
    }
    vadev::test::MainWindowControls &ui() { return controls; }
    LedgerGrid &grid() { return *controls.DBGrid1; }
    int shownLines() { return grid().model()->rowCount(); }
    Fixture &fixture;
    TMainForm form;
    vadev::test::MainWindowControls controls{form};
};
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabLeavesTheGrid();
    void entryPanelOpensAndEscapeCloses();
    void gridMenuFromKeyboard_data();
    void gridMenuFromKeyboard();
    void commandKeys();
    void deleteKeyAsksOnlyInTheGrid();
    void keysAreShown();
};

void TestKeyboard::tabLeavesTheGrid()
{
    Fixture f;
    Window w(f);
    QVERIFY(w.grid().hasFocus());
    const QModelIndex before = w.grid().currentIndex();
    QTest::keyClick(&w.grid(), Qt::Key_Tab);
    QVERIFY(!w.grid().hasFocus());
    QVERIFY(w.ui().bottomPanel->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(w.grid().currentIndex(), before); // Tab moved the focus, not the current cell
    // Every filter, button and toolbar command is reached by Tab and comes back round to the grid.
    QSet<QWidget *> reached;
    for (int i = 0; i < 40 && !w.grid().hasFocus(); ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(w.grid().hasFocus());
    for (QWidget *control :
         {static_cast<QWidget *>(w.ui().summaryFilterEdit), static_cast<QWidget *>(w.ui().refreshButton),
          static_cast<QWidget *>(w.ui().newLineButton), static_cast<QWidget *>(w.ui().settingsButton),
          static_cast<QWidget *>(w.ui().monthFilterCheck)})
        QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
}

void TestKeyboard::entryPanelOpensAndEscapeCloses()
{
    Fixture f;
    Window w(f);
    QTest::keyClick(&w.grid(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w.form.entryPanel().isVisible());
    QLineEdit *box = w.form.entryPanel().ui().incomeTotalEdit;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("12"));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!w.form.entryPanel().isVisible());
    QVERIFY(w.grid().hasFocus());
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data")).toInt(), 2); // closing stores nothing

    // Enter on a line opens it; Escape closes it again without writing.
    QTest::keyClick(&w.grid(), Qt::Key_Return);
    QVERIFY(w.form.entryPanel().isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!w.form.entryPanel().isVisible());
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestKeyboard::gridMenuFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void TestKeyboard::gridMenuFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    Window w(f);
    QMenu &menu = w.grid().popupMenu();
    QTest::keyClick(&w.grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(menu.isVisible());
    // At the current line, not wherever the mouse happens to be.
    const QRect cell = w.grid().visualRect(w.grid().currentIndex());
    // (the screen may push it sideways, so the row is what counts)
    QCOMPARE(menu.pos().y(), w.grid().viewport()->mapToGlobal(cell.bottomLeft()).y());
    menu.hide();
    // F10 alone is not the menu.
    QTest::keyClick(&w.grid(), Qt::Key_F10);
    QVERIFY(!menu.isVisible());
}

void TestKeyboard::commandKeys()
{
    Fixture f;
    Window w(f);
    // F5 is 全部记录: a line written meanwhile shows.
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-03"), QStringLiteral("利息"), QString(), {1, 1});
    QCOMPARE(w.shownLines(), 2);
    QTest::keyClick(&w.grid(), Qt::Key_F5);
    QCOMPARE(w.shownLines(), 3);

    // Ctrl+F goes to the summary filter with its text selected, ready to type over.
    w.ui().summaryFilterEdit->setText(QStringLiteral("旧"));
    QTest::keyClick(&w.grid(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.ui().summaryFilterEdit->hasFocus());
    QCOMPARE(w.ui().summaryFilterEdit->selectedText(), QStringLiteral("旧"));
    w.ui().summaryFilterEdit->clear();

    // Ctrl+E exports: it asks for the file (cancelled here).
    f.dialogs->chooseNext(QString());
    QTest::keyClick(&w.grid(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(f.dialogs->fileRequests.size(), 1);
    QCOMPARE(f.dialogs->fileRequests.first().kind, FileRequest::Save);
}

void TestKeyboard::deleteKeyAsksOnlyInTheGrid()
{
    Fixture f;
    Window w(f);
    f.dialogs->answerNext(Cancel);
    QTest::keyClick(&w.grid(), Qt::Key_Delete);
    QCOMPARE(f.dialogs->texts(), QStringList{QStringLiteral("你真的要删除选中资料吗？")});
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data")).toInt(), 2);
    f.dialogs->answerNext(Ok);
    QTest::keyClick(&w.grid(), Qt::Key_Delete);
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data")).toInt(), 1);

    // In a text box Delete deletes a character and asks nothing.
    f.dialogs->clear();
    w.ui().summaryFilterEdit->setFocus();
    w.ui().summaryFilterEdit->setText(QStringLiteral("ab"));
    w.ui().summaryFilterEdit->setCursorPosition(0);
    QTest::keyClick(w.ui().summaryFilterEdit, Qt::Key_Delete);
    QCOMPARE(w.ui().summaryFilterEdit->text(), QStringLiteral("b"));
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestKeyboard::keysAreShown()
{
    Fixture f;
    TMainForm form;
    const vadev::test::MainWindowControls controls(form);
    const QList<QAction *> entry = form.entryController().menuActions();
    const struct {
        QAction *item;
        QWidget *control;
        QKeySequence key;
    } cases[] = {
        {entry.value(0), controls.newLineButton, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {entry.value(2), controls.deleteLineButton, QKeySequence(Qt::Key_Delete)},
        {form.printExport().N5(), controls.ToolButton22, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {form.printExport().Excel1(), nullptr, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {nullptr, controls.refreshButton, QKeySequence(Qt::Key_F5)},
        {nullptr, controls.summaryFilterEdit, QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    for (const auto &c : cases) {
        if (c.item)
            QCOMPARE(c.item->shortcut(), c.key);
        if (c.control)
            QVERIFY2(c.control->toolTip().contains(c.key.toString(QKeySequence::NativeText)),
                     qPrintable(c.control->toolTip()));
    }
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
