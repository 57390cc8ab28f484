// The main window frame: start-up, the grid height rule, the first show, sign-out logging, open-or-raise
// and the per-user settings.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/OpenOrRaise.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/WorkingLedger.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "ledger/EntryPanel.h"
#include "platform/QtSettings.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// A top-level window (the Qt::Window flag) owned by the given widget, with a static count of how
// many were ever built; the count is never reset, so openOrRaiseKeepsOneWindow's expected counts
// of 1 and 2 hold only while no other case constructs one.
class ToolWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(QWidget *owner) : QWidget(owner, Qt::Window) { ++made; }
    static inline int made = 0;
};
} // namespace

// Each private slot is one Qt Test case, and each slot ending in _data supplies the rows that the
// same-named case runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRun_data();
    void firstRun();
    void startupMessages_data();
    void startupMessages();
    void userDataFolder();
    void frameAndFirstShow();
    void gridHeightFollowsWindow();
    void signOutTimeOnlyAfterSignIn();
    void openOrRaiseKeepsOneWindow();
    void settingsKey();
};

void TestMainWindow::firstRun_data()
{
    // The column holds the reply the fake dialog gives to the question asked when the ledger file
    // is missing.
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes makes an empty ledger") << true;
    QTest::newRow("no ends the program") << false;
}

void TestMainWindow::firstRun()
{
    QFETCH(bool, yes);
    Fixture f(false);
    const QString folder = QDir::currentPath();
    // answerNext queues the reply for the next message box, so the question raised inside
    // openWorkingLedger or runProgram receives it.
    f.dialogs->answerNext(yes ? Yes : No);
    if (yes) {
        QString message;
        // On success a data module for the new ledger comes back; on failure the result is null
        // and message carries the reason, which QVERIFY2 prints.
        const std::unique_ptr<Tdmfm> dm = openWorkingLedger(nullptr, &message);
        QVERIFY2(dm, qPrintable(message));
        // The administrator can sign in to it, and nobody else can read the file.
        QCOMPARE(QFile::permissions(f.path(QStringLiteral("data.mdb"))) & 0x0077, QFileDevice::Permissions());
        // Exactly one user row is expected: the first step yields the administrator and the second
        // must find nothing.
        Statement admin(dm->ADOConnection1(), QStringLiteral("select username from userdb"));
        QVERIFY(admin.step());
        QCOMPARE(admin.value(0).toString(), QStringLiteral("超级管理员"));
        QVERIFY(!admin.step());
    } else {
        // The whole program: no window shows, status 1, and the reason goes to standard error.
        QCOMPARE(runProgram(*qApp), 1);
        // Declining leaves no ledger file behind and no top-level window visible.
        QVERIFY(!QFile::exists(f.path(QStringLiteral("data.mdb"))));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
        QString message;
        // runProgram used up the first queued reply, so declining again needs its own answer; the
        // null result then comes with the missing-file message naming the folder.
        f.dialogs->answerNext(No);
        QVERIFY(!openWorkingLedger(nullptr, &message));
        QCOMPARE(message, QStringLiteral("文件夹“%1”中没有账本文件 data.mdb。").arg(folder));
    }
    // One question, in Chinese, naming the folder, yes by default.
    const MessageRequest &question = f.dialogs->shown.first().request;
    // The question offers exactly Yes and No with Yes as the default, and it starts with the same
    // sentence noLedgerSentence builds for that folder.
    QCOMPARE(question.buttons, Yes | No);
    QCOMPARE(question.defaultButton, Yes);
    QVERIFY(question.text.startsWith(noLedgerSentence(folder)));
    QVERIFY(question.text.contains(QStringLiteral("新建一个空账本")));
}

void TestMainWindow::startupMessages_data()
{
    QTest::addColumn<QByteArray>("content"); // "wrong key", "not a ledger" or the bytes of the file
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("engine");
    const QString damaged = QStringLiteral("数据库密钥不对，或文件已损坏");
    const QString notLedger = QStringLiteral("不是本软件的账本");
    // Each row pairs the sentence the user reads with SQLite's own error text; an empty file opens
    // as an empty database, so only the missing data table fails, giving the not-a-ledger
    // sentence.
    QTest::newRow("wrong key") << QByteArray("wrong key") << damaged << "file is encrypted or is not a database";
    QTest::newRow("text file") << QByteArray(4096, 'x') << damaged << "file is encrypted or is not a database";
    QTest::newRow("empty file") << QByteArray() << notLedger << "no such table: data";
    QTest::newRow("another database") << QByteArray("not a ledger") << notLedger << "no such table: data";
}

void TestMainWindow::startupMessages()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sentence);
    QFETCH(QString, engine);
    Fixture f(false);
    const QString path = f.path(QStringLiteral("data.mdb"));
    // The two marker values are not written as bytes: one builds a real database under a different
    // key, the other a database with the right key but only an unrelated table.
    if (content == "wrong key") {
        createDatabase(path, "another key");
    } else if (content == "not a ledger") {
        Connection other;
        other.create(path, databaseKey());
        other.exec(QStringLiteral("create table accounts (name text)"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The bytes are captured before the open so that the final compare proves a failed open
    // neither rewrites nor truncates the file; for the empty-file row they must stay empty.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QString message;
    QVERIFY(!openWorkingLedger(nullptr, &message));
    // What happened and what to do in Chinese, then the engine's words for support; the file untouched.
    QCOMPARE(f.dialogs->shown.size(), 1);
    // One critical dialog is shown, and its text is exactly the message returned to the caller.
    QCOMPARE(f.dialogs->shown.first().request.icon, MsgIcon::Critical);
    QCOMPARE(f.dialogs->lastText(), message);
    QVERIFY2(message.contains(sentence) && message.contains(path), qPrintable(message));
    // If the parenthesised engine text were missing, indexOf would give -1 and this order check
    // would fail as well.
    QVERIFY2(message.indexOf(sentence) < message.indexOf(QStringLiteral("(") + engine + QStringLiteral(")")),
             qPrintable(message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestMainWindow::userDataFolder()
{
    // XDG_DATA_HOME is pointed into a temporary folder so the real user data folder is untouched;
    // the saved value is put back at the end.
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/share")));
    QString error;
    const QString folder = vadev::userDataFolder(&error);
    QCOMPARE(folder, home.path() + QStringLiteral("/share/vadev"));
    const QFileDevice::Permissions permissions = QFile::permissions(folder);
    // The owner needs the execute bit to enter the folder; the 0x0077 mask covers every group and
    // other bit, and all of them must be clear.
    QVERIFY(permissions & QFileDevice::ExeOwner);
    QCOMPARE(permissions & 0x0077, QFileDevice::Permissions()); // private to the user
    // A file where the folder should be is reported, not replaced.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(vadev::userDataFolder(&error).isEmpty());
    QVERIFY(error.contains(folder));
    qputenv("XDG_DATA_HOME", saved);
}

void TestMainWindow::frameAndFirstShow()
{
    Fixture f;
    // The clock is fixed before the form is built, so both date edits and the today panel show
    // 2010-09-16.
    f.clock->at = QDateTime(QDate(2010, 9, 16), QTime(8, 0));
    TMainForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Zenlo财务软件 V3.3.1"));
    form.setSignInId(-1); // keep the sign-in gate out of this test
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.centralWidget()->width(), 938);
    // The entry panel is hidden at first show but already has its size and position.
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
    // Seven buttons share the toolbar's 330 pixels since 报表 joined them.
    QCOMPARE(vadev::test::MainWindowControls(form).newLineButton->size(), QSize(47, 51));
    QVERIFY(f.dm().ADOTable5().isOpen());
    QVERIFY(!f.dm().ADOQuery15().isOpen()); // no lines until the refresh after sign-in
}

// The rule checked here: the grid is always the frame height minus 162, so a 700-pixel frame gives
// a 538-pixel grid, through maximize and restore, while the bottom panel keeps its height.
void TestMainWindow::gridHeightFollowsWindow()
{
    Fixture f;
    TMainForm form;
    form.setSignInId(-1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The bottom panel's height is taken before resizing so the maximized check can show that only
    // the grid grows.
    const int bottomHeight = vadev::test::MainWindowControls(form).bottomPanel->height();
    QCOMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), form.frameGeometry().height() - 162);
    const int before = form.frameGeometry().height();
    form.showMaximized();
    // Maximizing and restoring finish asynchronously through the window system, so the QTRY macros
    // poll until the new frame height is in place before comparing the grid.
    QTRY_VERIFY(form.frameGeometry().height() > before);
    QTRY_COMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), form.frameGeometry().height() - 162);
    QCOMPARE(vadev::test::MainWindowControls(form).bottomPanel->height(), bottomHeight);
    form.showNormal();
    QTRY_COMPARE(form.frameGeometry().height(), before);
    QTRY_COMPARE(vadev::test::MainWindowControls(form).DBGrid1->height(), before - 162);
}

void TestMainWindow::signOutTimeOnlyAfterSignIn()
{
    // A form closed without a sign-in id must write nothing to rz.
    Fixture f;
    {
        TMainForm form;
        form.close();
    }
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from rz")).toInt(), 0);

    // The inserted row stands for a sign-in at 08:00 under skey 4242; closing with the clock at
    // 17:05:09 must write that time into jtime of the row matched by skey.
    const qint64 id = 4242;
    f.dm().ADOConnection1().exec(
        QStringLiteral("insert into rz (username, btime, skey) values ('x', '2010-09-16 08:00:00', ?)"), {id});
    f.clock->at = QDateTime(QDate(2010, 9, 16), QTime(17, 5, 9));
    {
        TMainForm form;
        form.setSignInId(id);
        form.close();
    }
    QCOMPARE(f.scalar(QStringLiteral("select jtime from rz where skey=?"), {id}).toString(),
             QStringLiteral("2010-09-16 17:05:09"));

    // A failing update is reported and the window still closes.
    TMainForm form;
    // The connection is dropped and the file removed before closing, so the sign-out update fails;
    // close still returns true and exactly one critical dialog reports the failure.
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
    // A QPointer becomes null by itself once the window is deleted, which is how openOrRaise can
    // tell that a new window is needed.
    QPointer<ToolWindow> reference;
    ToolWindow *first = openOrRaise(reference, &owner);
    QCOMPARE(reference.data(), first);
    // Calling again on a minimized window returns that same window, restored and visible, without
    // building another.
    first->showMinimized();
    ToolWindow *second = openOrRaise(reference, &owner);
    QCOMPARE(second, first);
    QCOMPARE(ToolWindow::made, 1);
    QVERIFY(!second->isMinimized());
    QVERIFY(second->isVisible());
    // A hidden window is shown again rather than replaced.
    first->hide();
    QCOMPARE(openOrRaise(reference, &owner), first);
    QVERIFY(first->isVisible());
    first->close(); // discarded on close
    // The deletion can arrive through the event loop, so QTRY polls until the pointer clears; the
    // next call then builds a second window.
    QTRY_VERIFY(reference.isNull());
    openOrRaise(reference, &owner);
    QCOMPARE(ToolWindow::made, 2);
}

void TestMainWindow::settingsKey()
{
    QTemporaryDir folder;
    // The settings live in a file inside a temporary folder, so the user's own settings are never
    // read or written.
    QtSettings settings(folder.filePath(QStringLiteral("vadev.conf")));
    QVERIFY(!settings.keyExists());
    QCOMPARE(settings.read(QStringLiteral("skin")), QString());
    QVERIFY(!settings.keyExists()); // readers never create the key
    settings.write(QStringLiteral("n0"), QStringLiteral("no"));
    QVERIFY(settings.keyExists());
    // A second instance on the same file reads the value back, which shows the write reached the
    // file.
    QCOMPARE(QtSettings(folder.filePath(QStringLiteral("vadev.conf"))).read(QStringLiteral("n0")),
             QStringLiteral("no"));
    // A name that was never written reads as an empty string even after the key exists.
    QCOMPARE(settings.read(QStringLiteral("save")), QString());
}

// QTEST_MAIN creates a QApplication, which the widget tests here require.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
