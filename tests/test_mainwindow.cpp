// The main window frame: start-up, the grid height rule, the first show, sign-out logging, open-or-raise
// and the per-user settings.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/OpenOrRaise.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "ledger/EntryPanel.h"
#include "platform/QtSettings.h"


#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

namespace {
class ToolWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(QWidget *owner) : QWidget(owner, Qt::Window) { ++made; }
    static inline int made = 0;
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startupEndsWhenDatabaseCannotOpen();
    void frameAndFirstShow();
    void gridHeightFollowsWindow();
    void signOutTimeOnlyAfterSignIn();
    void openOrRaiseKeepsOneWindow();
    void settingsKey();
};

void TestMainWindow::startupEndsWhenDatabaseCannotOpen()
{
    Fixture f(false);
    QCOMPARE(runProgram(*qApp), 1);
    QCOMPARE(f.dialogs->shown.size(), 1);
    QVERIFY(f.dialogs->lastText().contains(QStringLiteral("data.mdb")));
    QVERIFY(!QFile::exists(f.path(QStringLiteral("data.mdb"))));
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
}

void TestMainWindow::frameAndFirstShow()
{
    Fixture f;
    f.clock->at = QDateTime(QDate(2010, 9, 16), QTime(8, 0));
    TMainForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Zenlo财务软件 V3.3.1"));
    form.setSignInId(-1); // keep the sign-in gate out of this test
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.centralWidget()->width(), 938);
    QVERIFY(!form.entryPanel().isVisible());
    QCOMPARE(form.entryPanel().size(), QSize(401, 217));
    QCOMPARE(form.entryPanel().pos(), QPoint(272, 208));
    QCOMPARE(vadev::test::MainWindowControls(form).fromDateEdit->date(), QDate(2010, 9, 16));
    QCOMPARE(vadev::test::MainWindowControls(form).toDateEdit->text(), QStringLiteral("2010-09-16"));
    QCOMPARE(form.todayPanel().text(), QStringLiteral("今天：2010-09-16"));
    QCOMPARE(form.operatorPanel().text(), QStringLiteral("操作员："));
    QCOMPARE(form.hintPanel().width(), 250);
    QCOMPARE(form.vendorPanel().width(), 300);
    QVERIFY(!vadev::test::MainWindowControls(form).deleteLineButton->isEnabled());
    QCOMPARE(vadev::test::MainWindowControls(form).newLineButton->size(), QSize(55, 51));
    QVERIFY(f.dm().ADOTable5().isOpen());
    QVERIFY(!f.dm().ADOQuery15().isOpen()); // no lines until the refresh after sign-in
}

void TestMainWindow::gridHeightFollowsWindow()
{
    Fixture f;
    TMainForm form;
    form.setSignInId(-1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int bottomHeight = vadev::test::MainWindowControls(form).bottomPanel->height();
    QCOMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), form.frameGeometry().height() - 162);
    const int before = form.frameGeometry().height();
    form.showMaximized();
    QTRY_VERIFY(form.frameGeometry().height() > before);
    QTRY_COMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), form.frameGeometry().height() - 162);
    QCOMPARE(vadev::test::MainWindowControls(form).bottomPanel->height(), bottomHeight);
    form.showNormal();
    QTRY_COMPARE(form.frameGeometry().height(), before);
    QTRY_COMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), before - 162);
}

void TestMainWindow::signOutTimeOnlyAfterSignIn()
{
    Fixture f;
    {
        TMainForm form;
        form.close();
    }
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from rz")).toInt(), 0);

    f.dm().ADOConnection1().exec(QStringLiteral("insert into rz (username, btime) values ('x', '2010-09-16 08:00:00')"));
    const int id = static_cast<int>(f.dm().ADOConnection1().lastInsertId());
    f.clock->at = QDateTime(QDate(2010, 9, 16), QTime(17, 5, 9));
    {
        TMainForm form;
        form.setSignInId(id);
        form.close();
    }
    QCOMPARE(f.scalar(QStringLiteral("select jtime from rz where id=?"), {id}).toString(),
             QStringLiteral("2010-09-16 17:05:09"));

    // A failing update is reported and the window still closes.
    TMainForm form;
    form.setSignInId(id);
    form.show();
    f.dm().disconnect();
    QFile::remove(f.path(QStringLiteral("data.mdb")));
    QVERIFY(form.close());
    QCOMPARE(f.dialogs->shown.size(), 1);
    QCOMPARE(f.dialogs->shown.last().request.icon, MsgIcon::Critical);
}

void TestMainWindow::openOrRaiseKeepsOneWindow()
{
    QWidget owner;
    QPointer<ToolWindow> reference;
    ToolWindow *first = openOrRaise(reference, &owner);
    QCOMPARE(reference.data(), first);
    first->showMinimized();
    ToolWindow *second = openOrRaise(reference, &owner);
    QCOMPARE(second, first);
    QCOMPARE(ToolWindow::made, 1);
    QVERIFY(!second->isMinimized());
    QVERIFY(second->isVisible());
    first->hide();
    QCOMPARE(openOrRaise(reference, &owner), first);
    QVERIFY(first->isVisible());
    first->close(); // discarded on close
    QTRY_VERIFY(reference.isNull());
    openOrRaise(reference, &owner);
    QCOMPARE(ToolWindow::made, 2);
}

void TestMainWindow::settingsKey()
{
    QTemporaryDir folder;
    QtSettings settings(folder.filePath(QStringLiteral("vadev.conf")));
    QVERIFY(!settings.keyExists());
    QCOMPARE(settings.read(QStringLiteral("skin")), QString());
    QVERIFY(!settings.keyExists()); // readers never create the key
    settings.write(QStringLiteral("n0"), QStringLiteral("no"));
    QVERIFY(settings.keyExists());
    QCOMPARE(QtSettings(folder.filePath(QStringLiteral("vadev.conf"))).read(QStringLiteral("n0")), QStringLiteral("no"));
    QCOMPARE(settings.read(QStringLiteral("save")), QString());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
