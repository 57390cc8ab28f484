// The backup window: whole-file copies of data.mdb while the database is disconnected.
#include "support/Fixture.h"

#include "app/AppearanceCommands.h"
#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "platform/QtSettings.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace vadev;
using vadev::test::Fixture;

namespace {

template <typename Control = QWidget> Control &child(QObject *window, const char *name)
{
    auto *control = window->findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return *control;
}

QLineEdit &edit(QObject *window, const char *name)
{
    return child<QLineEdit>(window, name);
}

void click(QObject *window, const char *name)
{
    child<QAbstractButton>(window, name).click();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QList<Tbeifen *> backupWindows()
{
    QList<Tbeifen *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Tbeifen *>(w))
            found << window;
    return found;
}

// The main window with the backup window opened through its toolbar button.
struct Opened {
    explicit Opened(Fixture &f) : refreshes(&child<QPushButton>(&mainForm, "refreshButton"), &QPushButton::clicked)
    {
        Q_UNUSED(f);
        click(&mainForm, "backupButton");
        window = backupWindows().value(0);
    }
    ~Opened()
    {
        if (window && window->isVisible())
            window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TMainForm mainForm;
    QSignalSpy refreshes;
    QPointer<Tbeifen> window;
};

qlonglong lineCount(Fixture &f)
{
    return f.scalar(QStringLiteral("SELECT count(*) FROM data")).toLongLong();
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
};

void TestBackup::openDisconnectsAndCloseReconnects()
{
    Fixture f;
    f.dm().ADOQuery15().open();
    f.dm().ADOTable5().open();
    Opened o(f);
    QVERIFY(o.window);
    QVERIFY(!f.dm().connected());
    QVERIFY(!f.dm().ADOQuery15().isOpen()); // the grid shows no lines
    QCOMPARE(o.window->windowTitle(), QStringLiteral("数据库备份"));
    QCOMPARE(edit(o.window, "Edit1").text(), Tbeifen::defaultTarget());
    QCOMPARE(Tbeifen::defaultTarget(), QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/vadev.mdb")));
    QCOMPARE(edit(o.window, "Edit2").text(), QStringLiteral("beifen.mdb"));
    // Only the banner and the backup section show; the restore section is behind the scroll bar.
    QVERIFY(child(o.window, "backupSection").isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(o.window));
    QVERIFY(child(o.window, "restoreSection").mapTo(o.window, QPoint(0, 0)).y() >= o.window->height());
    // ...and that scroll bar is there for the user to reach it.
    QScrollBar *bar = o.window->findChild<QScrollArea *>()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QVERIFY(o.window->rect().contains(QRect(bar->mapTo(o.window, QPoint(0, 0)), bar->size())));

    // Open or raise: a second click, also on a minimised window, brings back the same window.
    o.window->showMinimized();
    click(&o.mainForm, "backupButton");
    QCOMPARE(backupWindows().size(), 1);
    QVERIFY(!o.window->isMinimized());
    QCOMPARE(o.refreshes.size(), 0);

    o.window->close();
    QVERIFY(f.dm().connected());
    QVERIFY(f.dm().ADOTable5().isOpen());
    QCOMPARE(o.refreshes.size(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!o.window); // discarded when closed
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestBackup::targetRemembered()
{
    Fixture f;
    // Real settings in a file, read again by a new settings object as a later run would.
    const QString file = f.path(QStringLiteral("vadev.conf"));
    services().settings = std::make_shared<QtSettings>(file);
    const QString target = f.path(QStringLiteral("备份/月底.mdb"));
    {
        Opened o(f);
        edit(o.window, "Edit1").clear();
        QTest::keyClicks(&edit(o.window, "Edit1"), QStringLiteral("x"));
        QCOMPARE(services().settings->read(QStringLiteral("save")), QStringLiteral("x"));
        edit(o.window, "Edit1").setText(target);
    }
    services().settings = std::make_shared<QtSettings>(file);
    Opened again(f);
    QCOMPARE(edit(again.window, "Edit1").text(), target);

    // An empty value keeps the default.
    again.window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    QTest::newRow("existing folder") << "saved"
                                     << "folder" << 0 << "saved/data.mdb" << ok;
    QTest::newRow("over a file, agreed") << "old.mdb"
                                         << "file" << int(Yes) << "old.mdb" << ok;
    QTest::newRow("over a file, refused") << "old.mdb"
                                          << "file" << int(No) << "" << failed;
    QTest::newRow("missing folder") << "nowhere/x.mdb"
                                    << "" << 0 << "" << failed;
    QTest::newRow("empty target") << ""
                                  << "" << 0 << "" << failed;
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
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("货款"), QString(), {100, 100});
    const QByteArray original = contents(f.path(QStringLiteral("data.mdb")));
    if (existing == QLatin1String("folder"))
        QVERIFY(QDir(f.folder.path()).mkdir(target));
    if (existing == QLatin1String("file"))
        writeFile(f.path(target), "older backup");
    if (answer)
        f.dialogs->answerNext(MsgButton(answer));
    const QStringList before = QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Opened o(f);
    edit(o.window, "Edit1").setText(target.isEmpty() ? QString() : f.path(target));
    click(o.window, "BitBtn1");

    QCOMPARE(f.dialogs->shown.size(), answer ? 2 : 1);
    if (answer)
        QVERIFY(f.dialogs->shown.first().request.text.contains(QStringLiteral("已经存在")));
    QVERIFY2(f.dialogs->lastText().startsWith(message), qPrintable(f.dialogs->lastText()));
    if (message != QStringLiteral("数据库备份成功！"))
        QVERIFY(f.dialogs->lastText().size() > message.size()); // with the reason
    if (!written.isEmpty())
        QCOMPARE(contents(f.path(written)), original);
    if (existing == QLatin1String("file") && written.isEmpty())
        QCOMPARE(contents(f.path(target)), QByteArray("older backup"));
    QCOMPARE(contents(f.path(QStringLiteral("data.mdb"))), original);
    // No temporary file is left behind, and nothing else appears.
    QStringList after = QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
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
    QTest::newRow("good backup") << "backup" << int(Yes) << ok;
    QTest::newRow("good backup, replace refused") << "backup" << int(No) << failed;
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
    if (source == QLatin1String("backup")) {
        Opened o(f);
        edit(o.window, "Edit1").setText(file);
        click(o.window, "BitBtn1");
        QCOMPARE(f.dialogs->lastText(), QStringLiteral("数据库备份成功！"));
    } else if (source == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(file));
    } else if (source == QLatin1String("text")) {
        writeFile(file, QByteArray(5000, 'a'));
    } else if (source == QLatin1String("empty")) {
        writeFile(file, QByteArray());
    } else if (source == QLatin1String("truncated")) {
        QVERIFY(QFile::copy(f.path(QStringLiteral("data.mdb")), file));
        QVERIFY(QFile(file).resize(1000));
    } else if (source == QLatin1String("key")) {
        createDatabase(file, "another key");
    } else if (source == QLatin1String("foreign")) {
        Connection other;
        other.create(file, databaseKey());
        other.exec(QStringLiteral("CREATE TABLE data(x)"));
    }
    // The ledger changes after the backup; only a restore brings the two lines back.
    f.dm().ADOConnection1().exec(QStringLiteral("DELETE FROM data"));
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-03"), QStringLiteral("新"), QString(), {1, 1});
    const QByteArray current = contents(f.path(QStringLiteral("data.mdb")));
    f.dialogs->clear();
    if (answer)
        f.dialogs->answerNext(MsgButton(answer));

    {
        Opened o(f);
        edit(o.window, "Edit2").setText(file);
        click(o.window, "BitBtn5");
        QCOMPARE(f.dialogs->shown.size(), answer ? 2 : 1);
        QVERIFY2(f.dialogs->lastText().startsWith(message), qPrintable(f.dialogs->lastText()));
        if (message == QStringLiteral("数据库恢复失败！"))
            QVERIFY(f.dialogs->lastText().size() > message.size()); // with the reason
        o.window->close();
        QCOMPARE(o.refreshes.size(), 1);
    }
    QVERIFY(f.dm().connected());
    if (message == QStringLiteral("数据库恢复成功！")) {
        QCOMPARE(lineCount(f), 2LL);
        QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(b, ',') FROM (SELECT b FROM data ORDER BY day1)")),
                 QVariant(QStringLiteral("货款,房租")));
    } else {
        QCOMPARE(contents(f.path(QStringLiteral("data.mdb"))), current);
        QCOMPARE(lineCount(f), 1LL);
    }
    QVERIFY(!QDir(f.folder.path()).entryList().join(QLatin1Char(' ')).contains(QLatin1String("data.mdb.")));
}

void TestBackup::openDialogRule()
{
    Fixture f;
    Opened o(f);
    QLineEdit &source = edit(o.window, "Edit2");
    click(o.window, "Button1"); // cancelled before anything was chosen
    QCOMPARE(source.text(), QString());
    QCOMPARE(f.dialogs->fileRequests.size(), 1);
    QCOMPARE(f.dialogs->fileRequests.first().kind, FileRequest::Open);
    QVERIFY(f.dialogs->fileRequests.first().filter.isEmpty());
    QVERIFY(f.dialogs->fileRequests.first().caption.isEmpty());
    const QString chosen = f.path(QStringLiteral("beifen 2010.mdb"));
    f.dialogs->chooseNext(chosen);
    click(o.window, "Button1");
    QCOMPARE(source.text(), QDir::toNativeSeparators(chosen));
    source.setText(QStringLiteral("typed.mdb"));
    click(o.window, "Button1"); // cancelled: the name chosen last time comes back
    QCOMPARE(source.text(), QDir::toNativeSeparators(chosen));
}

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
