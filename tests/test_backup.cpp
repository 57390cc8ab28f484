// The backup window: whole-file copies of data.mdb while the database is disconnected.
#include "support/BackupWindowControls.h"
#include "support/Fixture.h"

#include "app/AppearanceCommands.h"
#include "app/TMainForm.h"
#include "backup/AutoBackup.h"
#include "backup/LeftoverFiles.h"
#include "backup/Tbeifen.h"
#include "data/RestoreCopy.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/DatabaseCopy.h"
#include "data/sqlite/LedgerCheck.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqliteAccounts.h"
#include "platform/QtSettings.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace vadev;
using vadev::test::backupWindows;
using vadev::test::child;
using vadev::test::Fixture;

namespace {

QLineEdit &edit(QObject *window, const char *name)
{
    // The named line edit by reference, found through the test support child lookup.
    return child<QLineEdit>(window, name);
}

void click(QObject *window, const char *name)
{
    // Any button kind is looked up through QAbstractButton, so push and tool buttons are clicked
    // alike.
    child<QAbstractButton>(window, name).click();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // The whole file's bytes, or an empty array when it can't be opened, so a missing file and an
    // empty one read the same.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates or truncates the file; a failure to open fails the check inside this helper.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The main window with the backup window opened through its toolbar button.
struct Opened {
    // Member order matters: mainForm is declared before refreshes, so it exists when the spy
    // attaches to its refresh button. window is filled last from the first open backup window, or
    // left null when the click opened none.
    explicit Opened(Fixture &f) : refreshes(&child<QPushButton>(&mainForm, "refreshButton"), &QPushButton::clicked)
    {
        Q_UNUSED(f);
        click(&mainForm, "backupButton");
        window = backupWindows().value(0);
    }
    ~Opened()
    {
        // Closing a still-open window reconnects the ledger; deferred deletes are then flushed so
        // the window is gone before the main form and fixture are torn down.
        if (window && window->isVisible())
            window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TMainForm mainForm;
    // Counts refresh-button clicks; closing the backup window is expected to click it once.
    QSignalSpy refreshes;
    // Guarded, so it reads null once the window has been deleted.
    QPointer<Tbeifen> window;
};

qlonglong lineCount(Fixture &f)
{
    return f.scalar(QStringLiteral("SELECT count(*) FROM data")).toLongLong();
}

// One value read from a ledger file that is not the data module's.
QVariant valueIn(const QString &file, const QString &sql)
{
    // A separate read-only connection with the program's key, so a backup, a kept copy or the live
    // ledger can be read without the data module; a statement with no row gives a null QVariant.
    Connection connection;
    connection.openReadOnly(file, databaseKey());
    Statement statement(connection, sql);
    return statement.step() ? statement.value(0) : QVariant();
}

QString summariesIn(const QString &file)
{
    // Summaries in id order joined by commas, e.g. lines "货款" then "房租" give "货款,房租"; an empty
    // table gives an empty string.
    return valueIn(file, QStringLiteral("SELECT group_concat(b, ',') FROM (SELECT b FROM data ORDER BY id)"))
        .toString();
}

int modeOf(const QString &path)
{
    struct stat info {};
    // Permission bits only, since the mask drops the file type, e.g. 0600 for owner read-write; -1
    // when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets the umask for one scope.
struct Umask {
    // umask returns the mask it replaces, kept so the destructor restores it.
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

QStringList filesIn(const QString &folder)
{
    // Plain and hidden files sorted by name, without subfolders, so two listings compare stably.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The rows of the first table in a rich text, each as its cells' texts joined by "|".
QStringList tableRows(const QString &html)
{
    QStringList rows;
    // Lazy matches keep each match to one row or cell, and without the dot-matches-everything
    // option a row split across lines is not matched. For example
    // "<tr><td>行数</td><td>2</td><td>1</td></tr>" gives "行数|2|1".
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"));
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells << c.next().captured(1);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The private folders restores copy their sources into, beside the ledger.
QStringList restoreFolders(Fixture &f)
{
    // Hidden entries are listed too; every test expects this empty once its restore has finished.
    return QDir(f.folder.path()).entryList({QStringLiteral("data.mdb.restore-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openDisconnectsAndCloseReconnects();
    void targetRemembered();
    void backup_data();
    void backup();
    void restore_data();
    void restore();
    void openDialogRule();
    void leftoverTemporariesRemoved();
    void sourceInWriteAheadMode();
    void restoreOffWindowThread();
    void hostileSources_data();
    void hostileSources();
    void backupWhileAnotherCopyWrites();
    void restoreOverHotJournal();
    void restoreOverLostLedger_data();
    void restoreOverLostLedger();
    void privateModes_data();
    void privateModes();
    void signOutAcrossRestore_data();
    void signOutAcrossRestore();
    void autoBackupRotation();
    void autoBackupsWritten();
    void autoBackupsListed();
    void autoBackupFailure_data();
    void autoBackupFailure();
};

void TestBackup::openDisconnectsAndCloseReconnects()
{
    Fixture f;
    // Opened first, so the test can see the window close them on opening and reopen the table on
    // closing.
    f.dm().ADOQuery15().open();
    f.dm().ADOTable5().open();
    Opened o(f);
    QVERIFY(o.window);
    QVERIFY(!f.dm().connected());
    QVERIFY(!f.dm().ADOQuery15().isOpen()); // the grid shows no lines
    QCOMPARE(o.window->windowTitle(), QStringLiteral("数据库备份"));
    QCOMPARE(edit(o.window, "Edit1").text(), Tbeifen::defaultTarget());
    // The default target is vadev.mdb in the home folder with native separators, and the restore
    // box starts at beifen.mdb.
    QCOMPARE(Tbeifen::defaultTarget(), QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/vadev.mdb")));
    QCOMPARE(edit(o.window, "Edit2").text(), QStringLiteral("beifen.mdb"));
    // Only the banner and the backup section show; the restore section is behind the scroll bar.
    QVERIFY(child(o.window, "backupSection").isVisible());
    // The position check needs real layout, so the window must be shown first.
    QVERIFY(QTest::qWaitForWindowExposed(o.window));
    QVERIFY(child(o.window, "restoreSection").mapTo(o.window, QPoint(0, 0)).y() >= o.window->height());
    // ...and that scroll bar is there for the user to reach it.
    QScrollBar *bar = o.window->findChild<QScrollArea *>()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    // The whole bar lies inside the window's rectangle, so it is not clipped off.
    QVERIFY(o.window->rect().contains(QRect(bar->mapTo(o.window, QPoint(0, 0)), bar->size())));

    // Open or raise: a second click, also on a minimised window, brings back the same window.
    o.window->showMinimized();
    click(&o.mainForm, "backupButton");
    QCOMPARE(backupWindows().size(), 1);
    QVERIFY(!o.window->isMinimized());
    // Raising the existing window does not reconnect, so no refresh yet.
    QCOMPARE(o.refreshes.size(), 0);

    o.window->close();
    // Closing reconnects, reopens the table left open before and clicks refresh exactly once.
    QVERIFY(f.dm().connected());
    QVERIFY(f.dm().ADOTable5().isOpen());
    QCOMPARE(o.refreshes.size(), 1);
    // The window is deleted later, so deferred deletes are flushed before the guarded pointer is
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!o.window); // discarded when closed
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestBackup::targetRemembered()
{
    Fixture f;
    // Real settings in a file, read again by a new settings object as a later run would.
    const QString file = f.path(QStringLiteral("vadev.conf"));
    // A file-backed QtSettings replaces the fixture's settings for everything reading services().
    services().settings = std::make_shared<QtSettings>(file);
    const QString target = f.path(QStringLiteral("备份/月底.mdb"));
    {
        Opened o(f);
        edit(o.window, "Edit1").clear();
        QTest::keyClicks(&edit(o.window, "Edit1"), QStringLiteral("x"));
        // Each edit of the target is stored at once under "save": one typed letter already stores
        // "x".
        QCOMPARE(services().settings->read(QStringLiteral("save")), QStringLiteral("x"));
        // The block ends with Opened's destructor, so the window closes with this target stored.
        edit(o.window, "Edit1").setText(target);
    }
    services().settings = std::make_shared<QtSettings>(file);
    Opened again(f);
    QCOMPARE(edit(again.window, "Edit1").text(), target);

    // An empty value keeps the default.
    again.window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the stored value emptied, the third window must fall back to defaultTarget.
    services().settings->write(QStringLiteral("save"), QString());
    Opened third(f);
    QCOMPARE(edit(third.window, "Edit1").text(), Tbeifen::defaultTarget());
}

void TestBackup::backup_data()
{
    QTest::addColumn<QString>("target");   // relative to the test folder
    QTest::addColumn<QString>("existing"); // "", "file" or "folder"
    QTest::addColumn<int>("answer");       // to the replace question; 0 when none is expected
    QTest::addColumn<QString>("written");  // the file that must hold the copy; empty when none
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("数据库备份成功！");
    const QString failed = QStringLiteral("数据库备份失败！");
    QTest::newRow("new file") << "copy one.mdb"
                              << "" << 0 << "copy one.mdb" << ok;
    // A folder target receives the copy under the ledger's own file name, data.mdb inside it.
    QTest::newRow("existing folder") << "saved"
                                     << "folder" << 0 << "saved/data.mdb" << ok;
    QTest::newRow("over a file, agreed") << "old.mdb"
                                         << "file" << int(Yes) << "old.mdb" << ok;
    // A refused replace question fails the backup and leaves the older file as it was.
    QTest::newRow("over a file, refused") << "old.mdb"
                                          << "file" << int(No) << "" << failed;
    QTest::newRow("missing folder") << "nowhere/x.mdb"
                                    << "" << 0 << "" << failed;
    QTest::newRow("empty target") << ""
                                  << "" << 0 << "" << failed;
    // The ledger's own path as target must fail rather than copy onto itself.
    QTest::newRow("onto itself") << "data.mdb"
                                 << "" << 0 << "" << failed;
}

void TestBackup::backup()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    Fixture f;
    // One line gives the copy a summary to check.
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {100, 100});
    // Ledger bytes before, compared at the end to show a backup never writes data.mdb.
    const QByteArray original = contents(f.path(QStringLiteral("data.mdb")));
    if (existing == QLatin1String("folder"))
        QVERIFY(QDir(f.folder.path()).mkdir(target));
    if (existing == QLatin1String("file"))
        writeFile(f.path(target), "older backup");
    // A reply is queued only in rows that expect the replace question.
    if (answer)
        f.dialogs->answerNext(MsgButton(answer));
    // Listed before the window opens, so any leftover temporary file would show as a difference.
    const QStringList before = QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Opened o(f);
    // An empty target column sets an empty box rather than the test folder's path.
    edit(o.window, "Edit1").setText(target.isEmpty() ? QString() : f.path(target));
    click(o.window, "BitBtn1");

    // The replace question, which says the file already exists, comes before the result, making
    // two messages; otherwise the result is the only one.
    QCOMPARE(f.dialogs->shown.size(), answer ? 2 : 1);
    if (answer)
        QVERIFY(f.dialogs->shown.first().request.text.contains(QStringLiteral("已经存在")));
    QVERIFY2(f.dialogs->lastText().startsWith(message), qPrintable(f.dialogs->lastText()));
    // Failure messages add a reason after the fixed prefix, so they must be longer than it.
    if (message != QStringLiteral("数据库备份成功！"))
        QVERIFY(f.dialogs->lastText().size() > message.size()); // with the reason
    if (!written.isEmpty()) {
        // A written copy passes the engine check with the program's key, holds the one summary and
        // is owner-only.
        QVERIFY(ledgerProblem(f.path(written), databaseKey()).isEmpty());
        QCOMPARE(summariesIn(f.path(written)), QStringLiteral("货款"));
        QCOMPARE(modeOf(f.path(written)), 0600);
    }
    if (existing == QLatin1String("file") && written.isEmpty())
        QCOMPARE(contents(f.path(target)), QByteArray("older backup"));
    QCOMPARE(contents(f.path(QStringLiteral("data.mdb"))), original);
    // No temporary file is left behind, and nothing else appears.
    QStringList after = QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A new file is the only allowed difference at the top level; an overwritten file or a copy
    // inside the folder leaves the listing unchanged.
    if (existing.isEmpty() && !written.isEmpty())
        after.removeOne(written);
    QCOMPARE(after, before);
    if (existing == QLatin1String("folder"))
        QCOMPARE(QDir(f.path(target)).entryList(QDir::Files), QStringList{QStringLiteral("data.mdb")});
}

void TestBackup::restore_data()
{
    QTest::addColumn<QString>("source"); // a backup with the program's key, or what else the file is
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("数据库恢复成功！");
    const QString failed = QStringLiteral("数据库恢复失败！");
    // Only a good backup reaches the replace question, so its rows queue Yes or No; every other
    // source is refused before asking and queues nothing.
    QTest::newRow("good backup") << "backup" << int(Yes) << ok;
    QTest::newRow("good backup, replace refused") << "backup" << int(No) << failed;
    QTest::newRow("an unfinished log beside it") << "log beside" << 0 << failed;
    QTest::newRow("the ledger itself") << "itself" << 0 << failed;
    QTest::newRow("a hard link to the ledger") << "hardlink" << 0 << failed;
    QTest::newRow("missing") << "missing" << 0 << QStringLiteral("备份数据库没找到!");
    QTest::newRow("a folder") << "folder" << 0 << QStringLiteral("备份数据库没找到!");
    QTest::newRow("text file") << "text" << 0 << failed;
    QTest::newRow("empty file") << "empty" << 0 << failed;
    QTest::newRow("truncated") << "truncated" << 0 << failed;
    QTest::newRow("another key") << "key" << 0 << failed;
    QTest::newRow("another database") << "foreign" << 0 << failed;
}

// A backup taken in the window and restored later brings back exactly the lines it held.
void TestBackup::restore()
{
    QFETCH(QString, source);
    QFETCH(int, answer);
    QFETCH(QString, message);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QStringLiteral("甲"),
              {5, 5});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-02"), QStringLiteral("房租"), QString(), {0, 0, 0, 7, 7});
    const QString file = f.path(QStringLiteral("backup file.mdb"));
    // A good backup is taken through the window, then closed by the block's end; "log beside" then
    // plants 4096 bytes as an unfinished write-ahead log beside it, which must make the restore
    // refuse.
    if (source == QLatin1String("backup") || source == QLatin1String("log beside")) {
        Opened o(f);
        edit(o.window, "Edit1").setText(file);
        click(o.window, "BitBtn1");
        QCOMPARE(f.dialogs->lastText(), QStringLiteral("数据库备份成功！"));
        if (source == QLatin1String("log beside"))
            writeFile(file + QStringLiteral("-wal"), QByteArray(4096, 'w'));
    } else if (source == QLatin1String("itself")) {
        // A symbolic link and a hard link are both the ledger under another name, and the refusal
        // must say it is the same file.
        QVERIFY(QFile::link(f.path(QStringLiteral("data.mdb")), file));
    } else if (source == QLatin1String("hardlink")) {
        // Hard link through link(2), since QFile only makes symbolic links.
        QCOMPARE(::link(QFile::encodeName(f.path(QStringLiteral("data.mdb"))).constData(),
                        QFile::encodeName(file).constData()),
                 0);
    } else if (source == QLatin1String("folder")) {
        // A folder at the source path is reported as not found, like a missing file.
        QVERIFY(QDir().mkdir(file));
    } else if (source == QLatin1String("text")) {
        writeFile(file, QByteArray(5000, 'a'));
    } else if (source == QLatin1String("empty")) {
        writeFile(file, QByteArray());
    } else if (source == QLatin1String("truncated")) {
        QVERIFY(QFile::copy(f.path(QStringLiteral("data.mdb")), file));
        // A copy of the ledger cut to 1000 bytes.
        QVERIFY(QFile(file).resize(1000));
    } else if (source == QLatin1String("key")) {
        // A sound ledger under a different key.
        createDatabase(file, "another key");
    } else if (source == QLatin1String("foreign")) {
        // The program's key, but a schema holding only a one-column data table.
        Connection other;
        other.create(file, databaseKey());
        other.exec(QStringLiteral("CREATE TABLE data(x)"));
    }
    // The ledger changes after the backup; only a restore brings the two lines back.
    f.dm().ADOConnection1().exec(QStringLiteral("DELETE FROM data"));
    // The one line now in the ledger, so the question can set it beside the backup's two.
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-03"), QStringLiteral("新"), QString(), {1, 1});
    const QByteArray current = contents(f.path(QStringLiteral("data.mdb")));
    const QByteArray sourceBytes = contents(file);
    // Drops the backup step's message, so the counts below cover only the restore.
    f.dialogs->clear();
    if (answer)
        f.dialogs->answerNext(MsgButton(answer));

    {
        Opened o(f);
        edit(o.window, "Edit2").setText(file);
        click(o.window, "BitBtn5");
        QCOMPARE(f.dialogs->shown.size(), answer ? 2 : 1);
        if (answer) {
            // The question sets what the backup holds beside what the ledger holds now.
            const QStringList rows = tableRows(f.dialogs->shown.first().request.text);
            // Each row is name|backup|now: the backup's two lines against the single line added
            // afterwards, e.g. 2 lines against 1, and income total 5.00 against 1.00.
            for (const char *row : {"行数|2|1", "最早日期|2010-09-01|2010-09-03", "最晚日期|2010-09-02|2010-09-03",
                                    "收入合计|5.00|1.00", "已收金额|5.00|1.00", "应收账款|0.00|0.00",
                                    "支出合计|7.00|0.00", "已付金额|7.00|0.00", "应付账款|0.00|0.00"})
                QVERIFY2(rows.contains(QString::fromUtf8(row)), qPrintable(rows.join(QLatin1Char('\n'))));
        }
        QVERIFY2(f.dialogs->lastText().startsWith(message), qPrintable(f.dialogs->lastText()));
        if (message == QStringLiteral("数据库恢复失败！"))
            QVERIFY(f.dialogs->lastText().size() > message.size()); // with the reason
        if (source == QLatin1String("itself") || source == QLatin1String("hardlink"))
            QVERIFY2(f.dialogs->lastText().contains(QStringLiteral("同一个文件")), qPrintable(f.dialogs->lastText()));
        o.window->close();
        // Closing reconnects and clicks refresh once, whether the restore succeeded or not.
        QCOMPARE(o.refreshes.size(), 1);
    }
    QVERIFY(f.dm().connected());
    QCOMPARE(contents(file), sourceBytes); // the source was only read
    // The replaced ledger is kept beside it under the time of the restore, and the message says where.
    const QString kept =
        f.path(QStringLiteral("data.mdb.before-restore-") + f.clock->now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // The kept name carries the fixture clock as yyyyMMdd-HHmmss, e.g. 2010-09-16 10:30:00 gives
    // data.mdb.before-restore-20100916-103000. On success the two lines are back, and the kept
    // copy holds the replaced line, is owner-only and is named in the message.
    if (message == QStringLiteral("数据库恢复成功！")) {
        QCOMPARE(lineCount(f), 2LL);
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(b, ',') FROM (SELECT b FROM data ORDER BY day1)")),
                 QVariant(QStringLiteral("货款,房租")));
        QVERIFY2(f.dialogs->lastText().contains(QDir::toNativeSeparators(kept)), qPrintable(f.dialogs->lastText()));
        QCOMPARE(summariesIn(kept), QStringLiteral("新"));
        QCOMPARE(modeOf(kept), 0600);
    } else {
        // On failure the ledger is unchanged byte for byte, and no kept copy exists.
        QCOMPARE(contents(f.path(QStringLiteral("data.mdb"))), current);
        QCOMPARE(lineCount(f), 1LL);
        QVERIFY(!QFileInfo::exists(kept));
    }
    // Either way no rollback journal and no private restore folder remains.
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("data.mdb-journal"))));
    QCOMPARE(restoreFolders(f), QStringList());
}

// A file another tool left in the engine's write-ahead mode restores, and nothing appears beside it: the key,
// the check and the restore all read a private copy, gone afterwards; the ledger keeps the program's own mode.
void TestBackup::sourceInWriteAheadMode()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QString(), {5, 5});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-02"), QStringLiteral("房租"), QString(), {0, 0, 0, 7, 7});
    // The source sits in a folder of its own, so any file a restore created beside it would show
    // in the listing.
    const QString stick = f.path(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(stick));
    const QString source = stick + QStringLiteral("/wal.mdb");
    writeDatabaseCopy(f.dm().ADOConnection1(), source, databaseKey());
    {
        Connection writer;
        writer.open(source, databaseKey());
        writer.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        writer.exec(QStringLiteral("UPDATE data SET b='货款2' WHERE b='货款'")); // lands in the log, then the file
    }
    const auto entries = [&] { return QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList before = entries();
    // Once the writer's connection has closed, only the ledger file remains there, with no log or
    // shared-memory file.
    QCOMPARE(before, QStringList{QStringLiteral("wal.mdb")});
    // The modification time, compared at the end to show nothing wrote the source.
    const QDateTime written = QFileInfo(source).lastModified();
    {
        // A RestoreCopy copies the source into a private folder beside the ledger, mode 0700, with
        // identical bytes; that folder exists only while the object lives.
        const RestoreCopy copy(source, f.path(QStringLiteral("data.mdb")));
        const QFileInfo folder(QFileInfo(copy.path()).absolutePath());
        QCOMPARE(folder.absolutePath(), f.folder.path());
        QCOMPARE(modeOf(folder.absoluteFilePath()), 0700);
        QCOMPARE(contents(copy.path()), contents(source));
        QCOMPARE(restoreFolders(f).size(), 1);
    }
    QCOMPARE(restoreFolders(f), QStringList());

    f.dm().ADOConnection1().exec(QStringLiteral("DELETE FROM data"));
    f.dialogs->answerNext(Yes);
    Opened o(f);
    edit(o.window, "Edit2").setText(source);
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    // The restored ledger reports the delete journal mode, not the source's write-ahead mode.
    QCOMPARE(valueIn(f.path(QStringLiteral("data.mdb")), QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("delete"));
    o.window->close();
    // The source folder still holds only the source, with an unchanged time, so nothing opened it
    // for writing.
    QCOMPARE(entries(), before);
    QCOMPARE(QFileInfo(source).lastModified(), written);
    QCOMPARE(restoreFolders(f), QStringList());
    // The update made through the log is among the restored lines.
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(b, ',') FROM (SELECT b FROM data ORDER BY day1)")),
             QVariant(QStringLiteral("货款2,房租")));
}

void TestBackup::restoreOffWindowThread()
{
    // The check and the copy run beside the window: its events go on, and the bar shows how far the copy is.
    Fixture f;
    const QString source = f.path(QStringLiteral("big.mdb"));
    // 100000 lines make the copy long enough for the timer to fire during it.
    addDemoLines(f.dm().ADOConnection1(), 100000);
    writeDatabaseCopy(f.dm().ADOConnection1(), source, databaseKey());
    f.dm().ADOConnection1().exec(QStringLiteral("DELETE FROM data"));
    Opened o(f);
    edit(o.window, "Edit2").setText(source);
    auto &bar = child<QProgressBar>(o.window, "restoreProgress");
    int ticks = 0;
    int ticksWhileCopying = 0;
    bool windowDisabledWhileBusy = true;
    QTimer timer;
    // A zero-interval timer fires only while the event loop runs, so ticks during the click show
    // the restore keeps it running. A tick with a visible bar that has a maximum and some progress
    // counts as copying, and every visible-bar tick must find the restore button disabled.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (bar.isVisibleTo(o.window)) {
            windowDisabledWhileBusy = windowDisabledWhileBusy && !child<QPushButton>(o.window, "BitBtn5").isEnabled();
            if (bar.maximum() > 0 && bar.value() > 0)
                ++ticksWhileCopying;
        }
    });
    timer.start(0);
    f.dialogs->answerNext(Yes);
    f.dialogs->clear();
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    QVERIFY(ticks > 0);
    QVERIFY(ticksWhileCopying > 0);
    QVERIFY(windowDisabledWhileBusy);
    // Afterwards the bar is hidden and the button usable again.
    QVERIFY(!bar.isVisibleTo(o.window));
    QVERIFY(child<QPushButton>(o.window, "BitBtn5").isEnabled());
    o.window->close();
    QCOMPARE(lineCount(f), 100000LL);
}

void TestBackup::leftoverTemporariesRemoved()
{
    // Only the program's own temporary names, and only once they are older than the grace time.
    Fixture f;
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("备份"))));
    // A day old, well before the one-hour cutoff passed below.
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    struct Case {
        const char *name;
        bool old;
        bool removed;
    };
    // Removed names are a known stem (the ledger's name, a kept copy's name or a dated file in 备份)
    // plus an eight-character suffix, or that plus -journal. Recent files are kept, and so are the
    // five-letter "short" suffix, another stem and names with no suffix.
    const Case cases[] = {
        {"data.mdb.Ab3dE9xQ", true, true},
        {"data.mdb.Ab3dE9xQ-journal", true, true},
        {"data.mdb.before-restore-20100916-103000.k2J9aa0Z", true, true},
        {"data.mdb.before-restore-20100916-103000-2.k2J9aa0Z", true, true},
        {"备份/data-2010-09-16.mdb.zz99ZZ00", true, true},
        {"data.mdb.Ab3dE9xR", false, false},                      // another copy may be writing it now
        {"data.mdb.before-restore-20100916-103000", true, false}, // a kept copy
        {"data.mdb.short", true, false},
        {"notes.mdb.Ab3dE9xQ", true, false},
        {"备份/data-2010-09-16.mdb", true, false},
    };
    for (const Case &c : cases) {
        const QString path = f.path(QString::fromUtf8(c.name));
        writeFile(path, "x");
        // Backdated through an open handle, since writeFile has just given each file the current
        // time.
        if (c.old) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    // Files modified before now minus one hour count as old; the result lists exactly the removed
    // paths.
    const QStringList removed =
        removeLeftoverTemporaries(f.path(QStringLiteral("data.mdb")), QDateTime::currentDateTime().addSecs(-3600));
    for (const Case &c : cases) {
        QCOMPARE(QFileInfo::exists(f.path(QString::fromUtf8(c.name))), !c.removed);
        QCOMPARE(removed.contains(f.path(QString::fromUtf8(c.name))), c.removed);
    }
    // The ledger itself is never touched.
    QVERIFY(QFileInfo::exists(f.path(QStringLiteral("data.mdb"))));

    // A restore's private folder goes whole, unless something in it was written within the grace time.
    const QString oldFolder = f.path(QStringLiteral("data.mdb.restore-Ab3dE9"));
    const QString busyFolder = f.path(QStringLiteral("data.mdb.restore-Ab3dE8"));
    // Both folders get a fresh -shm and a backdated beifen.mdb; opening WriteOnly creates the file
    // so setFileTime can backdate it.
    for (const QString &folder : {oldFolder, busyFolder}) {
        QVERIFY(QDir().mkdir(folder));
        writeFile(folder + QStringLiteral("/beifen.mdb-shm"), "x");
        QFile file(folder + QStringLiteral("/beifen.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Only the old folder's -shm and the folder itself are backdated through utimes, since
    // creating files inside gave the folder a fresh time; the busy folder keeps its fresh -shm.
    for (const QString &path : {oldFolder + QStringLiteral("/beifen.mdb-shm"), oldFolder}) {
        const struct timeval times[2] = {{old.toSecsSinceEpoch(), 0}, {old.toSecsSinceEpoch(), 0}};
        QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    const QStringList removedFolders =
        removeLeftoverTemporaries(f.path(QStringLiteral("data.mdb")), QDateTime::currentDateTime().addSecs(-3600));
    // Only the old folder is listed: files removed by the first pass are no longer there to list.
    QCOMPARE(removedFolders, QStringList{oldFolder});
    QVERIFY(QFileInfo::exists(busyFolder + QStringLiteral("/beifen.mdb")));
}

void TestBackup::openDialogRule()
{
    Fixture f;
    Opened o(f);
    QLineEdit &source = edit(o.window, "Edit2");
    // Button1 opens the source dialog; with no choice queued it acts as cancelled.
    click(o.window, "Button1"); // cancelled before anything was chosen
    QCOMPARE(source.text(), QString());
    QCOMPARE(f.dialogs->fileRequests.size(), 1);
    // The request is an open dialog with neither filter nor caption.
    QCOMPARE(f.dialogs->fileRequests.first().kind, FileRequest::Open);
    QVERIFY(f.dialogs->fileRequests.first().filter.isEmpty());
    QVERIFY(f.dialogs->fileRequests.first().caption.isEmpty());
    const QString chosen = f.path(QStringLiteral("beifen 2010.mdb"));
    f.dialogs->chooseNext(chosen);
    click(o.window, "Button1");
    // The chosen path is shown with native separators.
    QCOMPARE(source.text(), QDir::toNativeSeparators(chosen));
    source.setText(QStringLiteral("typed.mdb"));
    click(o.window, "Button1"); // cancelled: the name chosen last time comes back
    QCOMPARE(source.text(), QDir::toNativeSeparators(chosen));
}

void TestBackup::hostileSources_data()
{
    QTest::addColumn<QStringList>("change"); // statements run on a good backup
    QTest::addColumn<QString>("reason");     // what the refusal must say
    // Rewrites two cost parameters inside every stored password hash to much larger values; the
    // check must refuse such a ledger with the stated reason.
    const QString hugeCost = QStringLiteral(
        "UPDATE userdb SET passwd=replace(replace(passwd, 'm=65536,', 'm=4194304,'), 't=2,', 't=4000,')");
    QTest::newRow("trigger") << QStringList{QStringLiteral(
                                    "CREATE TRIGGER reset AFTER INSERT ON rz BEGIN UPDATE userdb SET passwd='x'; END")}
                             << QStringLiteral("触发器“reset”");
    QTest::newRow("view") << QStringList{QStringLiteral("CREATE VIEW v AS SELECT * FROM data")}
                          << QStringLiteral("视图“v”");
    QTest::newRow("foreign index") << QStringList{QStringLiteral("CREATE INDEX data_o ON data(o)")}
                                   << QStringLiteral("索引“data_o”");
    // Same index name, different columns, so only the structure differs.
    QTest::newRow("index of another shape")
        << QStringList{QStringLiteral("DROP INDEX data_b"), QStringLiteral("CREATE INDEX data_b ON data(b, c)")}
        << QStringLiteral("索引“data_b”的结构");
    QTest::newRow("extra column") << QStringList{QStringLiteral("ALTER TABLE data ADD COLUMN x TEXT")}
                                  << QStringLiteral("数据表“data”的结构");
    QTest::newRow("missing column") << QStringList{QStringLiteral("DROP TABLE userdb"),
                                                   QStringLiteral("CREATE TABLE userdb(username TEXT COLLATE NOCASE)")}
                                    << QStringLiteral("数据表“userdb”的结构");
    // rz dropped entirely.
    QTest::newRow("missing table") << QStringList{QStringLiteral("DROP TABLE rz")} << QStringLiteral("缺少数据表 rz");
    QTest::newRow("huge hash cost") << QStringList{hugeCost} << QStringLiteral("密码不是本程序保存的格式");
    QTest::newRow("password in clear") << QStringList{QStringLiteral("UPDATE userdb SET passwd='602'")}
                                       << QStringLiteral("密码不是本程序保存的格式");
    // Ledgers whose engine and schema are sound but that nobody could sign in to or work with once restored.
    QTest::newRow("no accounts") << QStringList{QStringLiteral("DELETE FROM userdb")}
                                 << QStringLiteral("其中没有“超级管理员”账户");
    // Without the unique index the administrator's row can be copied, and the refusal names the
    // missing index.
    QTest::newRow("administrator twice") << QStringList{QStringLiteral("DROP INDEX userdb_username"),
                                                        QStringLiteral("INSERT INTO userdb SELECT * FROM userdb")}
                                         << QStringLiteral("缺少用户名的唯一索引");
    // 9223372036854775807 is the largest signed 64-bit value, so rz could hand out no further id.
    QTest::newRow("sign-in counter at its limit")
        << QStringList{QStringLiteral("INSERT INTO rz (id, username) VALUES (9223372036854775807, 'x')")}
        << QStringLiteral("数据表 rz 的编号计数已接近上限");
    QTest::newRow("line id at its limit") << QStringList{QStringLiteral("UPDATE data SET id=9223372036854775807")}
                                          << QStringLiteral("数据表 data 的编号已接近上限");
    QTest::newRow("amount as text") << QStringList{QStringLiteral("UPDATE data SET \"2\"='五元'")}
                                    << QStringLiteral("账目金额不是数字");
    // -1e308 lies far outside the entry limit named in the reason.
    QTest::newRow("amount beyond the entry limit")
        << QStringList{QStringLiteral("UPDATE data SET \"1\"=-1e308")} << QStringLiteral("超过 99999999999.9999");
    // February 30 does not exist; another date form and NULL fail the same check.
    QTest::newRow("no such day") << QStringList{QStringLiteral("UPDATE data SET day1='2010-02-30'")}
                                 << QStringLiteral("账目日期不是");
    QTest::newRow("date of another form")
        << QStringList{QStringLiteral("UPDATE data SET day1='2010/9/1'")} << QStringLiteral("账目日期不是");
    QTest::newRow("no date") << QStringList{QStringLiteral("UPDATE data SET day1=NULL")}
                             << QStringLiteral("账目日期不是");
    // The index is filled as if it were on b while it says day1: every line is missing from it.
    QTest::newRow("damaged index")
        << QStringList{QStringLiteral("PRAGMA writable_schema=ON"),
                       QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX data_day1 ON data(b)' "
                                      "WHERE name='data_day1'"),
                       QStringLiteral("reopen"),
                       QStringLiteral("DELETE FROM data"),
                       QStringLiteral("INSERT INTO data (a,day1,b,o) VALUES ('收入','2010-01-01','x','1')"),
                       QStringLiteral("PRAGMA writable_schema=ON"),
                       QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX data_day1 ON data(day1)' "
                                      "WHERE name='data_day1'")}
        << QStringLiteral("数据库文件已损坏");
}

// A backup file is the user's to keep: one that is not a whole ledger of this program is refused with the
// reason, and neither it nor data.mdb changes by a byte.
void TestBackup::hostileSources()
{
    QFETCH(QStringList, change);
    QFETCH(QString, reason);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QString(), {5, 5});
    const QString source = f.path(QStringLiteral("planted.mdb"));
    writeDatabaseCopy(f.dm().ADOConnection1(), source, databaseKey());
    // A copy of the live ledger is a clean source, confirmed before the change.
    QVERIFY(ledgerProblem(source, databaseKey()).isEmpty());
    {
        Connection planted;
        planted.open(source, databaseKey());
        // Statements run in order. The marker "reopen" reopens the connection instead of running,
        // so the damaged-index row's rewritten schema takes effect before the rows are refilled;
        // the declaration is then put back without rebuilding the index.
        for (const QString &statement : change) {
            if (statement == QLatin1String("reopen"))
                planted.open(source, databaseKey());
            else
                planted.exec(statement);
        }
    }
    const QByteArray sourceBytes = contents(source);
    const QByteArray ledgerBytes = contents(f.path(QStringLiteral("data.mdb")));
    // Snapshots, so the refusal can be shown to change neither file nor the folder.
    const QStringList before = filesIn(f.folder.path());

    // ledgerProblem names the reason directly; the window must show the same reason after its
    // failure prefix.
    QVERIFY2(ledgerProblem(source, databaseKey()).contains(reason), qPrintable(ledgerProblem(source, databaseKey())));
    // Yes is queued, yet only one message appears, because the refusal comes before the replace
    // question.
    f.dialogs->answerNext(Yes);
    Opened o(f);
    edit(o.window, "Edit2").setText(source);
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复失败！")), qPrintable(f.dialogs->lastText()));
    QVERIFY2(f.dialogs->lastText().contains(reason), qPrintable(f.dialogs->lastText()));
    QCOMPARE(f.dialogs->shown.size(), 1); // refused before the replace question
    QCOMPARE(contents(source), sourceBytes);
    QCOMPARE(contents(f.path(QStringLiteral("data.mdb"))), ledgerBytes);
    QCOMPARE(filesIn(f.folder.path()), before);
}

// Another copy of the program commits line pairs while this one takes backups: every backup is a whole ledger
// holding exactly the pairs committed when it was taken, and restores to just those lines.
void TestBackup::backupWhileAnotherCopyWrites()
{
    Fixture f;
    std::atomic<bool> stop = false;
    std::atomic<int> committed = 0;
    QString writerError;
    // Each pair is one IMMEDIATE transaction, both rows carrying the pair number in column "1".
    // max of that column then counts committed pairs, and a backup with half a pair would have an
    // odd line count.
    std::thread writer([&] {
        try {
            Connection other;
            other.open(f.path(QStringLiteral("data.mdb")), databaseKey());
            for (int pair = 1; !stop; ++pair) {
                other.exec(QStringLiteral("BEGIN IMMEDIATE"));
                for (int half = 0; half < 2; ++half)
                    other.exec(
                        QStringLiteral("INSERT INTO data (a,day1,b,\"1\",o) VALUES ('收入','2010-09-16',?,?,'1')"),
                        {QStringLiteral("第%1对").arg(pair), pair});
                other.exec(QStringLiteral("COMMIT"));
                // Raised only after COMMIT returns, so a pair may be in the file before it is
                // counted.
                committed = pair;
                // A desk writes a line now and then, not without pause: the other copy gets its turn.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } catch (const Error &e) {
            // Any error stops the writer and is kept for the main thread; the backup loop then
            // ends early.
            writerError = e.message();
        }
    });
    // Stops and joins the writer if a check returns early, so the thread never outlives the locals
    // it captures.
    auto join = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    Opened o(f);
    int lastPairs = 0;
    for (int i = 0; i < 25 && writerError.isEmpty(); ++i) {
        const QString target = f.path(QStringLiteral("backup %1.mdb").arg(i));
        // Before the click every counted pair is committed, so a backup holds at least that many.
        // One pair may be committed but not yet counted when after is read, so before 10 and after
        // 12 allow 10 to 13 pairs.
        const int before = committed;
        edit(o.window, "Edit1").setText(target);
        click(o.window, "BitBtn1");
        const int after = committed;
        QCOMPARE(f.dialogs->lastText(), QStringLiteral("数据库备份成功！"));
        QCOMPARE(ledgerProblem(target, databaseKey()), QString());
        const qlonglong lines = valueIn(target, QStringLiteral("SELECT count(*) FROM data")).toLongLong();
        const int pairs = valueIn(target, QStringLiteral("SELECT coalesce(max(\"1\"), 0) FROM data")).toInt();
        // Whole pairs only: twice as many lines as the highest pair number.
        QCOMPARE(lines, 2LL * pairs);
        QVERIFY2(pairs >= before && pairs <= after + 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(pairs).arg(after)));
        QVERIFY(pairs >= lastPairs);
        lastPairs = pairs;
    }
    // On the normal path the writer is stopped and joined here, before the restore, so no later
    // pair can follow it.
    join.dismiss();
    stop = true;
    writer.join();
    QCOMPARE(writerError, QString());
    QVERIFY(lastPairs > 0); // the writer did write while backups were taken

    // A restore of the last backup brings back exactly its lines, while the writer's later lines go.
    f.dialogs->answerNext(Yes);
    // backup 24 is the last of the 25 taken, reached only when the writer reported no error.
    edit(o.window, "Edit2").setText(f.path(QStringLiteral("backup 24.mdb")));
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    QCOMPARE(valueIn(f.path(QStringLiteral("data.mdb")), QStringLiteral("SELECT count(*) FROM data")).toLongLong(),
             2LL * lastPairs);
}

// Another copy died in the middle of a commit and left its journal: the restore rolls that back first, keeps
// the ledger as it was before the broken commit, and writes the backup's lines only.
void TestBackup::restoreOverHotJournal()
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("备份%1").arg(i), QString(),
                  {1, 1});
    const QString backup = f.path(QStringLiteral("backup.mdb"));
    writeDatabaseCopy(f.dm().ADOConnection1(), backup, databaseKey());
    Connection &ledger = f.dm().ADOConnection1();
    ledger.exec(QStringLiteral("DELETE FROM data"));
    // 1500 lines in one transaction: what the broken commit below will rewrite, and what the kept
    // copy must still hold.
    ledger.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1500; ++i)
        f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-02"), QStringLiteral("当前%1").arg(i), QString(),
                  {0, 0, 0, 2, 2});
    ledger.exec(QStringLiteral("COMMIT"));

    // The other copy's broken commit, caught as it lay on disk: a small cache makes it write pages into the
    // file before its commit, and the two files are taken while it holds its lock.
    QTemporaryDir crashed;
    {
        Connection other;
        other.open(f.path(QStringLiteral("data.mdb")), databaseKey());
        other.exec(QStringLiteral("PRAGMA cache_size=10"));
        other.exec(QStringLiteral("BEGIN"));
        other.exec(QStringLiteral("UPDATE data SET b = b || '被改写的长摘要被改写的长摘要被改写的长摘要'"));
        // The journal exists while the transaction is open, so the commit is under way on disk
        // when both files are copied.
        QVERIFY(QFileInfo::exists(f.path(QStringLiteral("data.mdb-journal"))));
        QVERIFY(QFile::copy(f.path(QStringLiteral("data.mdb")), crashed.filePath(QStringLiteral("data.mdb"))));
        QVERIFY(QFile::copy(f.path(QStringLiteral("data.mdb-journal")),
                            crashed.filePath(QStringLiteral("data.mdb-journal"))));
        // Rolled back so the live files recover; only the copies keep the broken state.
        other.exec(QStringLiteral("ROLLBACK"));
    }
    Opened o(f); // this copy lets go of the ledger
    // The crashed pair takes the place of the ledger and its journal while this copy is
    // disconnected.
    for (const QString &name : {QStringLiteral("data.mdb"), QStringLiteral("data.mdb-journal")}) {
        QFile::remove(f.path(name));
        QVERIFY(QFile::copy(crashed.filePath(name), f.path(name)));
    }
    f.dialogs->answerNext(Yes);
    edit(o.window, "Edit2").setText(backup);
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    const QString live = f.path(QStringLiteral("data.mdb"));
    // No journal remains, and the live ledger passes the check with exactly the backup's three
    // lines.
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("data.mdb-journal"))));
    QCOMPARE(ledgerProblem(live, databaseKey()), QString());
    QCOMPARE(summariesIn(live), QStringLiteral("备份0,备份1,备份2"));
    const QString kept =
        f.path(QStringLiteral("data.mdb.before-restore-") + f.clock->now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // The kept copy is the ledger as before the broken commit, all 1500 lines with no rewritten
    // summary, so the journal was rolled back before it was kept.
    QCOMPARE(ledgerProblem(kept, databaseKey()), QString());
    QCOMPARE(valueIn(kept, QStringLiteral("SELECT count(*) FROM data")).toLongLong(), 1500LL);
    QCOMPARE(valueIn(kept, QStringLiteral("SELECT count(*) FROM data WHERE b LIKE '%被改写%'")).toLongLong(), 0LL);
}

void TestBackup::restoreOverLostLedger_data()
{
    QTest::addColumn<QByteArray>("ledger"); // what stands at data.mdb; null when nothing does
    QTest::newRow("missing") << QByteArray();
    // 8192 bytes of one letter, not a ledger the engine can open.
    QTest::newRow("damaged") << QByteArray(8192, 'x');
}

// Restore is for a ledger that is lost or damaged: it takes the backup's place, and a damaged file is kept.
void TestBackup::restoreOverLostLedger()
{
    QFETCH(QByteArray, ledger);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QString(), {5, 5});
    const QString backup = f.path(QStringLiteral("backup.mdb"));
    writeDatabaseCopy(f.dm().ADOConnection1(), backup, databaseKey());
    Opened o(f);
    const QString live = f.path(QStringLiteral("data.mdb"));
    // The ledger removed while disconnected; the damaged row writes its bytes in its place.
    QVERIFY(QFile::remove(live));
    if (!ledger.isNull())
        writeFile(live, ledger);
    f.dialogs->answerNext(Yes);
    edit(o.window, "Edit2").setText(backup);
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    QCOMPARE(summariesIn(live), QStringLiteral("货款"));
    QCOMPARE(modeOf(live), 0600);
    const QString kept =
        f.path(QStringLiteral("data.mdb.before-restore-") + f.clock->now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // In the missing row there is no kept file, and its empty contents equal the null column; the
    // message names a kept path only when a file was there.
    QCOMPARE(contents(kept), ledger);
    QCOMPARE(f.dialogs->lastText().contains(QDir::toNativeSeparators(kept)), !ledger.isNull());
}

void TestBackup::privateModes_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
    QTest::newRow("umask 000") << 0;
}

// Whatever the umask, the ledger and every copy of it are the owner's alone.
void TestBackup::privateModes()
{
    QFETCH(int, mask);
    // Set before the fixture, so it covers every file the test makes; members are destroyed in
    // reverse order, so it is restored only after the fixture is gone.
    const Umask scoped(static_cast<mode_t>(mask));
    Fixture f;
    const QString made = f.path(QStringLiteral("made.mdb")); // as vadev-initdb makes the delivered ledger
    createDatabase(made, databaseKey());
    // Owner-only even under umask 000.
    QCOMPARE(modeOf(made), 0600);
    const QString backup = f.path(QStringLiteral("backup.mdb"));
    Opened o(f);
    edit(o.window, "Edit1").setText(backup);
    click(o.window, "BitBtn1");
    QCOMPARE(modeOf(backup), 0600);
    f.dialogs->answerNext(Yes);
    edit(o.window, "Edit2").setText(backup);
    click(o.window, "BitBtn5");
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    // After the restore, every file in the folder, the ledger, the backup and the kept copy among
    // them, is 0600.
    for (const QString &name : filesIn(f.folder.path()))
        QVERIFY2(modeOf(f.path(name)) == 0600, qPrintable(name));
}

void TestBackup::signOutAcrossRestore_data()
{
    QTest::addColumn<bool>("earlierForm"); // the source's sign-in log predates session keys
    QTest::newRow("source with keys") << false;
    QTest::newRow("source of an earlier version") << true;
}

// This copy signs in and gets row 1; another copy restores a ledger whose row 1 is another operator's open
// session. Signing out must leave that session open, and signing in again must still work.
void TestBackup::signOutAcrossRestore()
{
    QFETCH(bool, earlierForm);
    Fixture f;
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    const QString source = f.path(QStringLiteral("other.mdb"));
    writeDatabaseCopy(f.dm().ADOConnection1(), source, databaseKey());
    {
        Connection other;
        other.open(source, databaseKey());
        if (earlierForm) {
            other.exec(QStringLiteral("DROP TABLE rz"));
            // rz rebuilt in the earlier form without session keys.
            other.exec(sessionLogWithoutKeys());
        }
        // The other operator's open session becomes row 1 of the source.
        SqliteSessionLog(other).signIn(QStringLiteral("other"), QDateTime(QDate(2010, 9, 1), QTime(8, 0)));
    }
    QVERIFY(ledgerProblem(source, databaseKey()).isEmpty());

    Connection mine;
    mine.open(ledger, databaseKey());
    SqliteSessionLog log(mine);
    const SessionLog::Handle session = log.signIn(QString::fromUtf8(administratorName), f.clock->now());
    // This copy's own session is also row 1, found through its key.
    QCOMPARE(f.scalar(QStringLiteral("select id from rz where skey=?"), {session}).toInt(), 1);

    // Restored directly through the engine, without the window, while this connection stays open.
    ledgerFile()->openRestoreSource(source)->restoreOver(ledger, f.clock->now());
    // Signing out with the old handle must not stamp the other operator's row 1, so no row has a
    // sign-out time.
    log.signOut(session, f.clock->now());
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from rz where jtime is not null")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("select username from rz where id=1")).toString(), QStringLiteral("other"));

    // A sign-in after the restore gets its own row, and signing out stamps exactly that one while
    // row 1 stays open.
    const SessionLog::Handle again = log.signIn(QString::fromUtf8(administratorName), f.clock->now());
    log.signOut(again, f.clock->now());
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from rz where jtime is not null")).toInt(), 1);
    QVERIFY(f.scalar(QStringLiteral("select jtime from rz where id=1")).isNull());
}

// A year of daily copies: the last 7 days, the newest of the last 4 weeks and of the last 12 months stay.
void TestBackup::autoBackupRotation()
{
    QList<QDate> year;
    for (QDate day(2010, 1, 1); day.year() == 2010; day = day.addDays(1))
        year << day;
    QList<QDate> expected;
    // The year's last seven days are December 25 to 31, and the newest of weeks 50 and 49 are
    // December 19 and 12. Each month end from January to November follows, with December's being
    // December 31: 20 of 365 dates.
    for (int day = 25; day <= 31; ++day)
        expected << QDate(2010, 12, day);
    expected << QDate(2010, 12, 19) << QDate(2010, 12, 12); // weeks 50 and 49; 51 and 52 end in the days above
    for (int month = 1; month <= 11; ++month)
        expected << QDate(2010, month, 1).addMonths(1).addDays(-1);
    // backupsToRemove returns the dates to delete; kept is the remainder in year order, so
    // expected is sorted before comparing.
    const QList<QDate> removed = backupsToRemove(year);
    QList<QDate> kept;
    for (const QDate &day : year)
        if (!removed.contains(day))
            kept << day;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(kept, expected);
    // No backups, nothing to remove.
    QVERIFY(backupsToRemove({}).isEmpty());
}

// Written day by day on a faked clock: a private folder of whole ledgers, the oldest days gone, the ledger
// itself never written.
void TestBackup::autoBackupsWritten()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QString(), {5, 5});
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    const QByteArray ledgerBytes = contents(ledger);
    const std::unique_ptr<LedgerFile> engine = ledgerFile();
    // Given the ledger path, the engine and the fixture clock, so days pass by moving the clock.
    AutoBackup backups(ledger, *engine, *f.clock);
    // Nine days, December 23 to 31, at 9:00. Each day reads as not yet written until write runs,
    // which returns empty text on success.
    for (QDate day(2010, 12, 23); day <= QDate(2010, 12, 31); day = day.addDays(1)) {
        f.clock->at = QDateTime(day, QTime(9, 0));
        QVERIFY(!backups.writtenToday());
        QCOMPARE(backups.write(), QString());
        QVERIFY(backups.writtenToday());
    }
    QCOMPARE(backups.folder(), f.path(QStringLiteral("备份")));
    QCOMPARE(modeOf(backups.folder()), 0700);
    QList<QDate> expected;
    // Only the last seven days stay: December 23 and 24 are neither the newest of their week,
    // which is December 26, nor of their month.
    for (int day = 31; day >= 25; --day)
        expected << QDate(2010, 12, day);
    QCOMPARE(backups.dates(), expected);
    // Each day's file is named data-yyyy-MM-dd.mdb in the backup folder.
    const QString newest = QDir(backups.folder()).filePath(QStringLiteral("data-2010-12-31.mdb"));
    QCOMPARE(modeOf(newest), 0600);
    QCOMPARE(ledgerProblem(newest, databaseKey()), QString());
    Connection copy;
    copy.openReadOnly(newest, databaseKey());
    Statement lines(copy, QStringLiteral("SELECT count(*) FROM data"));
    QVERIFY(lines.step());
    QCOMPARE(lines.value(0).toInt(), 1);
    // Writing backups never changes the ledger's bytes.
    QCOMPARE(contents(ledger), ledgerBytes);
}

// The automatic backups are listed newest first with their lines; choosing one and pressing restore brings it back.
void TestBackup::autoBackupsListed()
{
    Fixture f;
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    const std::unique_ptr<LedgerFile> engine = ledgerFile();
    AutoBackup backups(ledger, *engine, *f.clock);
    for (int day = 1; day <= 3; ++day) {
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-0%1").arg(day), QStringLiteral("第%1天").arg(day),
                  QString(), {1, 1});
        // Day n's backup is written after its line was added, so it holds n lines.
        f.clock->at = QDateTime(QDate(2010, 9, day), QTime(18, 0));
        QCOMPARE(backups.write(), QString());
    }
    // An unreadable file under the name used for August 31, listed as unreadable rather than left
    // out.
    writeFile(AutoBackup::fileIn(backups.folder(), QDate(2010, 8, 31)), QByteArray(4096, 'x'));
    // Emptied, so the restore question shows 0 lines now.
    f.dm().ADOConnection1().exec(QStringLiteral("DELETE FROM data"));

    Opened o(f);
    auto &list = child<QTreeWidget>(o.window, "autoBackupList");
    const QStringList expected{QStringLiteral("2010-09-03|3 行"), QStringLiteral("2010-09-02|2 行"),
                               QStringLiteral("2010-09-01|1 行"), QStringLiteral("2010-08-31|无法读取")};
    const auto texts = [&] {
        QStringList shown;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            shown << list.topLevelItem(row)->text(0) + QLatin1Char('|') + list.topLevelItem(row)->text(1);
        return shown;
    };
    // Waits while events run, so the list may fill after the window opens.
    QTRY_COMPARE(texts(), expected);

    // Two clicks: the backup of the second day, then the restore button (and the question, with its figures).
    list.setCurrentItem(list.topLevelItem(1));
    // Choosing a row puts that backup's path, with native separators, into the restore box.
    QCOMPARE(edit(o.window, "Edit2").text(),
             QDir::toNativeSeparators(AutoBackup::fileIn(backups.folder(), QDate(2010, 9, 2))));
    f.dialogs->answerNext(Yes);
    click(o.window, "BitBtn5");
    // The question sets the backup's 2 lines against the ledger's 0.
    QVERIFY(tableRows(f.dialogs->shown.first().request.text).contains(QStringLiteral("行数|2|0")));
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    o.window->close();
    QCOMPARE(lineCount(f), 2LL);
}

void TestBackup::autoBackupFailure_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("backups on") << true;
    QTest::newRow("turned off") << false;
}

// A backup that cannot be written is said in the status bar and stops nobody; turned off, none is tried.
void TestBackup::autoBackupFailure()
{
    QFETCH(bool, enabled);
    Fixture f;
    // Stored before the main form is built, so the form reads it.
    AutoBackup::setEnabled(*f.settings, enabled);
    // A plain file at the backup folder's path makes creating the folder fail.
    writeFile(f.path(QStringLiteral("备份")), "not a folder"); // as a full or read-only disk, the folder fails
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    const QByteArray ledgerBytes = contents(ledger);
    {
        TMainForm form;
        form.show();
        form.setSignInId(7);
        // With a sign-in id set, the enabled row expects the failure to reach the hint panel.
        if (enabled)
            QTRY_VERIFY2(form.hintPanel().text().startsWith(QStringLiteral("自动备份失败：")),
                         qPrintable(form.hintPanel().text()));
        // The form stays enabled, and no message box is shown in either row.
        QVERIFY(form.isEnabled());
        form.setSignInId(0); // no sign-out row to stamp
        QVERIFY(form.close());
    }
    QVERIFY(f.dialogs->shown.isEmpty());
    // Neither the ledger nor the blocking file changed.
    QCOMPARE(contents(ledger), ledgerBytes);
    QCOMPARE(contents(f.path(QStringLiteral("备份"))), QByteArray("not a folder"));
}

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
