// The download of a release from a server on 127.0.0.1 into ".uTMP" files beside the program, and the
// hand-over to the swap program, up to a real upgrade and restart of a program in a temporary folder.
#include "support/Fixture.h"
#include "support/UpgradeScenario.h"

#include "platform/Shell.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"
#include "upgrade/UpgradeFiles.h"
#include "upgrade/upSelfUpgrader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::UpgradeServer;
using vadev::test::UpgradeWindowsUser;
using Reply = vadev::test::ScriptedHttpServer::Reply;
using File = UpgradeServer::File;

// Registers Reply with the meta-type system so it can be a column of the data tables in
// releaseFileFailuresAreSaid_data and sizeTimeAndDiskSaid_data; addColumn<Reply> and QFETCH(Reply,
// ...) need it.
Q_DECLARE_METATYPE(Reply)

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file fails a comparison with real
// contents instead of stopping the case at the open.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written. No permissions are set, so the file
// gets the usual mode for a new file under the current umask.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reduces paths to bare file names and sorts them, so checks do not depend on the order in which
// files are reported or listed; for example {".../vadev.uTMP", ".../help.chm.uTMP"} becomes
// {"help.chm.uTMP", "vadev.uTMP"}.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QFileInfo(path).fileName();
    result.sort();
    return result;
}

// Pictures for looking at, when VADEV_SHOT_DIR names a folder.
void saveShot(QWidget &window, const QString &name)
{
    // Does nothing unless the variable is set. The picture is saved in that folder under name, and
    // a failed save is ignored, so it never fails a case.
    if (qEnvironmentVariableIsSet("VADEV_SHOT_DIR"))
        window.grab().save(QDir(qEnvironmentVariable("VADEV_SHOT_DIR")).filePath(name));
}

// A folder made for the swap program alone: directly inside parent, ours, closed to everybody else.
bool isPrivateSwapFolder(const QString &folder, const QString &parent)
{
    // lstat rather than stat, so a link standing at folder is not followed: S_ISDIR is then false
    // and the check fails.
    struct stat info {};
    // All five conditions must hold: the folder sits directly in parent, carries the
    // ".vadev-swap-" prefix, is a real directory, belongs to the effective user, and has exactly
    // 0700 with no extra bits, because the mask keeps the sticky, setuid and setgid bits in the
    // comparison.
    return QFileInfo(folder).absolutePath() == QFileInfo(parent).absoluteFilePath() &&
           QFileInfo(folder).fileName().startsWith(QLatin1String(".vadev-swap-")) &&
           ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Hidden is needed because the names begin with a dot. AllEntries and System make links and other
// entries with the prefix count too, so an emptiness check also sees leftovers that are not
// directories.
QStringList swapFolders(const QString &parent)
{
    return QDir(parent).entryList({QStringLiteral(".vadev-swap-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Builds a release file whose HTTP answer is scripted. It is used for the 404, cut-short, dripping
// and redirect cases, where the answer is not a plain success carrying body.
File served(const QByteArray &key, const QString &name, const QByteArray &body, const Reply &reply)
{
    File file{key, name, body};
    file.reply = reply;
    file.customReply = true;
    return file;
}

} // namespace

// Each case gets a fresh upgrader, server and simulated user from init, and cleanup drops them
// again. The upgrader's callbacks write into events, done, closes and lastTotal, which the cases
// poll while the event loop runs.
class TestUpgradeDownload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void twoFilesThenSwapProgram();
    void lostFile_data();
    void lostFile();
    void onlyIfSizeDifferent_data();
    void onlyIfSizeDifferent();
    void checkedFiles_data();
    void checkedFiles();
    void serverDropsMidFile();
    void closingProgressWindowAborts();
    void refusedBeforeDownload_data();
    void refusedBeforeDownload();
    void releaseFileFailuresAreSaid_data();
    void releaseFileFailuresAreSaid();
    void untrustworthyInfoFileRefused_data();
    void untrustworthyInfoFileRefused();
    void sizeTimeAndDiskSaid_data();
    void sizeTimeAndDiskSaid();
    void replayedOlderReleaseRefused();
    void swapProgramNeverThroughOthersPaths_data();
    void swapProgramNeverThroughOthersPaths();
    void swapProgramThatCannotStartKeepsProgramRunning();
    void endToEndUpgradeAndRestart();

private:
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<UpgradeServer> server;
    std::unique_ptr<TupSelfUpgrader> upgrader;
    std::unique_ptr<UpgradeWindowsUser> user;
    // TMPDIR as it was before init, put back by cleanup. An empty saved value is treated as "not
    // set", and TMPDIR is then removed.
    QByteArray savedTmp;
    QString app; // the program's folder
    // Callback names in the order they arrived: "end", "close", "aborted", "connlost", or "lost
    // <code>". waitFor polls this list.
    QStringList events;
    // Paths the upgrader reported through OnFileDone, that is, the finished ".uTMP" downloads.
    QStringList done;
    // How often the upgrader asked the program to close. Zero means the program is meant to keep
    // running.
    int closes = 0;
    // Last overall percentage from OnProgress. twoFilesThenSwapProgram expects it to reach 100,
    // and closingProgressWindowAborts waits for it to pass 50.
    quint8 lastTotal = 0;

    // Set only after mount succeeded, so cleanup unmounts exactly when something is mounted over
    // app.
    bool mountedSmallDisk = false;

    QString appFile(const QString &name) const { return QDir(app).filePath(name); }
    // The program's folder on a disk of 64 KiB (a tmpfs), with the old program in it again.
    void putProgramOnSmallDisk()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small disk needs the superuser");
        // The tmpfs hides whatever app held and starts empty, so the old program is written again
        // below. Mode 0755 matches the mode init gives app, so the folder-permission check does
        // not refuse the upgrade first.
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=64k,mode=0755"), QStringLiteral("tmpfs"), app});
        QVERIFY(mount.waitForFinished(10000));
        QVERIFY2(mount.exitCode() == 0, mount.readAllStandardError().constData());
        mountedSmallDisk = true;
        QVERIFY(writeFile(appFile(QStringLiteral("vadev")), "old program"));
    }
    // Results arrive only through the callbacks, so every case waits after calling this.
    void start() { upgrader->CheckForUpgrade(); }
    // Spins the event loop until event appears in events or ms milliseconds pass. It returns false
    // on timeout, which the callers turn into a failed QVERIFY.
    bool waitFor(const QString &event, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, ms);
    }
};

void TestUpgradeDownload::init()
{
    fx = std::make_unique<Fixture>(false);
    // TMPDIR points into the case's own folder, so the swap program's private folder is created
    // where isPrivateSwapFolder and swapFolders(tmp) can look at it, and it goes away with the
    // fixture.
    savedTmp = qgetenv("TMPDIR");
    QDir(fx->folder.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(fx->path(QStringLiteral("tmp"))));
    app = fx->path(QStringLiteral("app"));
    QDir().mkpath(app);
    // The folder mode from mkpath depends on the umask. An app folder writable by group or others
    // is refused (see refusedBeforeDownload), so it is set explicitly.
    QVERIFY(::chmod(QFile::encodeName(app).constData(), 0755) == 0);
    // "old program" has the same length, 11 bytes, as the "new program" most releases carry.
    QVERIFY(writeFile(appFile(QStringLiteral("vadev")), "old program"));
    server = std::make_unique<UpgradeServer>();
    user = std::make_unique<UpgradeWindowsUser>();
    upgrader = std::make_unique<TupSelfUpgrader>();
    upgrader->SetInfoFileURL(server->infoUrl());
    // Releases published as 09/17/2010 or later are therefore newer than the program and get
    // offered.
    upgrader->SetVersionDate(QStringLiteral("09/16/2010"));
    upgrader->SetProgramPath(appFile(QStringLiteral("vadev")));
    // English by default, so the expected message fragments match. Cases looking for Chinese text
    // switch the language themselves.
    upgrader->Wizard().setLanguage(wlEnglish);
    // The same test object serves every case, so the recorders are reset here.
    events.clear();
    done.clear();
    closes = 0;
    lastTotal = 0;
    upgrader->OnFileDone = [this](TupSelfUpgrader *, const QString &name) { done << name; };
    // Only the overall percentage is kept; the other progress figures are ignored.
    upgrader->OnProgress = [this](TupSelfUpgrader *, const QString &, int, int, int, int, quint8, quint8 total, float) {
        lastTotal = total;
    };
    upgrader->OnAborted = [this](TupSelfUpgrader *) { events << QStringLiteral("aborted"); };
    upgrader->OnConnLost = [this](TupSelfUpgrader *) { events << QStringLiteral("connlost"); };
    upgrader->OnLostFile = [this](TupSelfUpgrader *, const QString &, int code, bool &) {
        events << QStringLiteral("lost %1").arg(code);
    };
    upgrader->OnEndUpgrade = [this](TupSelfUpgrader *) { events << QStringLiteral("end"); };
    // Reaching this point means the swap program was handed over, so most cases wait for "close"
    // as the sign that the download finished.
    upgrader->OnDoOwnCloseAppMethod = [this](TupSelfUpgrader *) {
        ++closes;
        events << QStringLiteral("close");
    };
}

void TestUpgradeDownload::cleanup()
{
    // Unmounted before the fixture removes its folders, because removing app while the tmpfs sits
    // on it would fail.
    if (mountedSmallDisk) {
        QProcess::execute(QStringLiteral("umount"), {app});
        mountedSmallDisk = false;
    }
    // The upgrader goes before the user and the server it talks to.
    upgrader.reset();
    user.reset();
    server.reset();
    // No event loop runs between cases, so objects scheduled with deleteLater are deleted now,
    // before the next init checks for a fresh state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    // Last, after the upgrader, user, server and the unmount, which all work inside its folders.
    fx.reset();
}

void TestUpgradeDownload::twoFilesThenSwapProgram()
{
    // A leftover from an earlier upgrade. It must be gone afterwards, so stale ".uTMP" files never
    // reach the swap program.
    QVERIFY(writeFile(appFile(QStringLiteral("old.dat.uTMP")), "left by an upgrade that never finished"));
    // Two files. The 20000-byte help file gives the progress bar several steps before the total
    // reaches 100.
    server->publishRelease("09/17/2010", {{"url1", QStringLiteral("vadev"), "new program"},
                                          {"url2", QStringLiteral("help.chm"), QByteArray(20000, 'h')}});
    upgrader->Wizard().setLanguage(wlChineseSimplified);
    // Called with the completed window before it is finished, to keep a picture of it.
    user->beforeFinish = [](QWidget &window) { saveShot(window, QStringLiteral("progress-completed.png")); };
    start();
    QVERIFY(waitFor(QStringLiteral("close")));
    // "end" comes before "close": the upgrade ends first, then the program is asked to close for
    // the swap.
    QCOMPARE(events, QStringList({QStringLiteral("end"), QStringLiteral("close")}));
    QCOMPARE(user->questions, 1);
    QCOMPARE(user->completedWindows, 1);
    QCOMPARE(names(done), QStringList({QStringLiteral("help.chm.uTMP"), QStringLiteral("vadev.uTMP")}));
    QCOMPARE(readAll(appFile(QStringLiteral("vadev.uTMP"))), QByteArray("new program"));
    QCOMPARE(readAll(appFile(QStringLiteral("help.chm.uTMP"))), QByteArray(20000, 'h'));
    QVERIFY(!QFile::exists(appFile(QStringLiteral("old.dat.uTMP"))));
    // The program itself is untouched. Replacing it is left to the swap program once this process
    // has closed.
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), QByteArray("old program"));
    QCOMPARE(lastTotal, quint8(100));

    // Exactly one start through the shell, and that start is the swap program.
    QCOMPARE(fx->shell->started.size(), 1);
    const auto &swap = fx->shell->started.first();
    // In a private folder of its own inside the temporary folder.
    QCOMPARE(QFileInfo(swap.program).fileName(), QStringLiteral("Upgrader3.exe"));
    QVERIFY(isPrivateSwapFolder(QFileInfo(swap.program).absolutePath(), fx->path(QStringLiteral("tmp"))));
    // The program to replace and the parameter string. In test_swap's rows a trailing "1" instead
    // of "0" selects setup mode.
    QCOMPARE(swap.arguments, QStringList({appFile(QStringLiteral("vadev")), QStringLiteral("+/afterupgrade0")}));
    QCOMPARE(swap.workingDirectory, QDir::currentPath());
    QVERIFY(QFileInfo(swap.program).isExecutable());
    QVERIFY(QFileInfo(swap.program).size() > 0);
    QVERIFY(upgrader->UseCache()); // release files may come from a cache
    // Beside it, closed to others, exactly what was verified: the files' hashes and names.
    const QString list = QDir(QFileInfo(swap.program).absolutePath()).filePath(QStringLiteral("verified.list"));
    // lstat, so a link standing in for the list would not pass as a 0600 file.
    struct stat listInfo {};
    QVERIFY(::lstat(QFile::encodeName(list).constData(), &listInfo) == 0);
    QCOMPARE(listInfo.st_mode & 07777, mode_t(0600));
    auto sha = [](const QByteArray &body) {
        return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    };
    // One line per file in release order: the hex SHA-256 of the body, a blank, and the name
    // without ".uTMP".
    QCOMPARE(readAll(list), sha("new program") + " vadev\n" + sha(QByteArray(20000, 'h')) + " help.chm\n");
    // The newest release handed over is the floor from now on.
    QCOMPARE(fx->settings->values.value(QStringLiteral("upgradeFloor")), QStringLiteral("09/17/2010"));
}

void TestUpgradeDownload::lostFile_data()
{
    QTest::addColumn<bool>("skip");
    QTest::newRow("Yes skips the file") << true;
    QTest::newRow("No aborts") << false;
}

void TestUpgradeDownload::lostFile()
{
    QFETCH(bool, skip);
    server->publishRelease("09/17/2010",
                           {{"url1", QStringLiteral("vadev"), "new program"},
                            served("url2", QStringLiteral("missing.dll"), "x", Reply::withStatus(404, "not here")),
                            {"url3", QStringLiteral("readme.txt"), "read me"}});
    // The answer to the lost-file question: Yes skips the missing file, No aborts the whole
    // upgrade.
    fx->dialogs->answerNext(skip ? Yes : No);
    start();
    QVERIFY(waitFor(skip ? QStringLiteral("close") : QStringLiteral("aborted")));
    QCOMPARE(fx->dialogs->shown.size(), 1);
    const MessageRequest &question = fx->dialogs->shown.first().request;
    // The caption carries the HTTP status, and the text names the file that failed.
    QCOMPARE(question.caption, QStringLiteral("Error #404"));
    QVERIFY2(question.text.contains(QStringLiteral("missing.dll")), qPrintable(question.text));
    QVERIFY(question.buttons == (Yes | No));
    // A 404 leaves no partial ".uTMP" behind in either case.
    QVERIFY(!QFile::exists(appFile(QStringLiteral("missing.dll.uTMP"))));
    if (skip) {
        // After Yes, the files before and after the lost one are both downloaded, and the swap
        // program is still started.
        QCOMPARE(names(done), QStringList({QStringLiteral("readme.txt.uTMP"), QStringLiteral("vadev.uTMP")}));
        QCOMPARE(fx->shell->started.size(), 1);
    } else {
        QCOMPARE(events, QStringList({QStringLiteral("lost 404"), QStringLiteral("aborted")}));
        // After No, the download stops at the failure, so the file after it is never requested.
        QCOMPARE(server->server.requestCount("/files/readme.txt"), 0);
        // vadev.uTMP was already complete, yet it is removed too: the folder holds only the
        // program again.
        QCOMPARE(names(QDir(app).entryList(QDir::Files | QDir::Hidden)), QStringList{QStringLiteral("vadev")});
        QVERIFY(fx->shell->started.isEmpty());
        QVERIFY(TupSelfUpgraderWizardForm::instance() == nullptr);
    }
}

void TestUpgradeDownload::onlyIfSizeDifferent_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("downloaded");
    QTest::newRow("three files") << false
                                 << QStringList({QStringLiteral("other.dat.uTMP"), QStringLiteral("vadev.uTMP")});
    QTest::newRow("one file: nothing skipped") << true << QStringList{QStringLiteral("data.dat.uTMP")};
}

void TestUpgradeDownload::onlyIfSizeDifferent()
{
    QFETCH(bool, single);
    QFETCH(QStringList, downloaded);
    // Ten bytes each, like the published "SAME SIZE!", so data.dat counts as unchanged although
    // its contents differ.
    QVERIFY(writeFile(appFile(QStringLiteral("data.dat")), "same size!"));
    QVERIFY(writeFile(appFile(QStringLiteral("other.dat")), "short"));
    // The key differs between rows, "url" alone or "url3" after url1 and url2, because it is the
    // file's position in the release.
    const File data{single ? "url" : "url3", QStringLiteral("data.dat"), "SAME SIZE!"};
    if (single)
        server->publishRelease("09/17/2010", {data});
    else
        server->publishRelease("09/17/2010", {{"url1", QStringLiteral("vadev"), "new program"},    // same size as
                                              {"url2", QStringLiteral("other.dat"), "longer now"}, // the old one
                                              data});
    upgrader->SetMiscFilesUpgrade(mfuOnlyIfSizeDifferent);
    // 11 bytes, the same as "new program", yet vadev.uTMP is still expected in the three-file row:
    // the program file is not skipped by size.
    QVERIFY(writeFile(appFile(QStringLiteral("vadev")), QByteArray(11, 'o')));
    start();
    QVERIFY(waitFor(QStringLiteral("close")));
    // The three-file row expects only the files with changed size plus the program. The
    // single-file row expects data.dat despite its equal size.
    QCOMPARE(names(upgradeTempFiles(app)), downloaded);
}

void TestUpgradeDownload::checkedFiles_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<QString>("hashEntry"); // "right", "wrong" or "none"
    QTest::addColumn<bool>("installed");
    QTest::newRow("without Content-Length") << false << "right" << true;
    QTest::newRow("wrong hash") << true << "wrong" << false;
    QTest::newRow("wrong hash, without Content-Length") << false << "wrong" << false;
    QTest::newRow("no hash entry") << true << "none" << false;
}

// Every file reported done is on disk and carries the hash the signed information file gives it; any other
// goes the lost-file way and leaves nothing behind.
void TestUpgradeDownload::checkedFiles()
{
    QFETCH(bool, withLength);
    QFETCH(QString, hashEntry);
    QFETCH(bool, installed);
    const QByteArray body(70000, 'n');
    // The published body stays 70000 'n' while the "wrong" reply sends 'm', so what arrives does
    // not match the hash of the published body.
    Reply reply = Reply::ok(hashEntry == QLatin1String("wrong") ? QByteArray(70000, 'm') : body);
    // Without Content-Length the end of the body is known only when the connection ends. The
    // "right" row shows the hash check still passes then.
    if (!withLength)
        reply.noLength();
    server->publishRelease("09/17/2010", {served("url", QStringLiteral("vadev"), body, reply)});
    if (hashEntry == QLatin1String("none")) {
        // An information file with only the date and the url of vadev, so the file has no hash
        // entry at all.
        const QByteArray info =
            "#date=09/17/2010\r\n#url=" + server->fileUrl(QStringLiteral("vadev")).toUtf8() + "\r\n";
        server->publishInfo(info);
    }
    // Answers the lost-file question in the failing rows, so they abort instead of skipping.
    fx->dialogs->answerNext(No);
    start();
    QVERIFY(waitFor(installed ? QStringLiteral("close") : QStringLiteral("aborted")));
    if (installed) {
        QCOMPARE(done, QStringList{appFile(QStringLiteral("vadev.uTMP"))});
        QCOMPARE(readAll(done.first()), body);
        QVERIFY(fx->dialogs->shown.isEmpty());
    } else {
        QVERIFY(done.isEmpty());
        // -1 rather than an HTTP status: the transfer itself succeeded, but the file failed the
        // check.
        QCOMPARE(events.first(), QStringLiteral("lost -1"));
        QCOMPARE(fx->dialogs->shown.size(), 1);
        QVERIFY(upgradeTempFiles(app).isEmpty());
        QVERIFY(fx->shell->started.isEmpty());
    }
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), QByteArray("old program"));
}

void TestUpgradeDownload::serverDropsMidFile()
{
    Reply cut = Reply::ok(QByteArray(5000, 'c'));
    // Announces 100000 bytes but sends only 5000, so the connection ends in the middle of the
    // file.
    cut.announcedLength = 100000;
    server->publishRelease("09/17/2010", {{"url1", QStringLiteral("vadev"), "new program"},
                                          served("url2", QStringLiteral("big.dat"), QByteArray(100000, 'c'), cut)});
    start();
    QVERIFY(waitFor(QStringLiteral("connlost")));
    // A short pause so the work that follows the lost connection finishes before the folder is
    // checked.
    QTest::qWait(100);
    QCOMPARE(fx->dialogs->shown.size(), 1);
    QVERIFY(fx->dialogs->lastText().startsWith(QStringLiteral("Connection with remote server lost.")));
    QVERIFY(upgradeTempFiles(app).isEmpty());
    QVERIFY(fx->shell->started.isEmpty());
    QVERIFY(TupSelfUpgraderWizardForm::instance() == nullptr);
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), QByteArray("old program"));
}

void TestUpgradeDownload::closingProgressWindowAborts()
{
    server->publishRelease("09/17/2010", {{"url1", QStringLiteral("vadev"), "new program"},
                                          served("url2", QStringLiteral("slow.dat"), QByteArray(4000, 's'),
                                                 Reply::ok(QByteArray(4000, 's')).drip(100, 50))});
    upgrader->Wizard().setLanguage(wlChineseSimplified);
    start();
    // Waits until more than half is done, so closing really interrupts a running download.
    QVERIFY(QTest::qWaitFor([&] { return lastTotal > 50; }, 15000));
    auto *form = TupSelfUpgraderWizardForm::instance();
    QVERIFY(form);
    QVERIFY(!form->completed());
    saveShot(*form, QStringLiteral("progress-downloading.png"));
    // Answers the question that closing the window asks, confirming the abort.
    fx->dialogs->answerNext(Yes);
    form->close();
    QVERIFY(waitFor(QStringLiteral("aborted")));
    QCOMPARE(fx->dialogs->shown.size(), 1); // the close question
    QVERIFY(fx->dialogs->lastText().contains(QStringLiteral("放弃升级")));
    // Gives the abort time to remove the partial downloads before the folder is checked.
    QTest::qWait(200);
    QVERIFY(upgradeTempFiles(app).isEmpty());
    QVERIFY(fx->shell->started.isEmpty());
    // An aborted upgrade never reports its end.
    QVERIFY(!events.contains(QStringLiteral("end")));
}

// What would keep the swap program from finishing is found before anything is downloaded, and said.
void TestUpgradeDownload::refusedBeforeDownload_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("said");
    QTest::newRow("unwritable program folder") << "folder"
                                               << "not writable";
    QTest::newRow("program file without write permission") << "read-only file"
                                                           << "cannot be replaced";
    QTest::newRow("program already running from another process") << "running"
                                                                  << "also running";
    QTest::newRow("said in the user's language") << "running"
                                                 << "还在另一个窗口";
    QTest::newRow("program folder other accounts may write to") << "open folder"
                                                                << "other users may change";
    QTest::newRow("the same, group-writable, in Chinese") << "group folder"
                                                          << "允许其他用户更改";
    QTest::newRow("a copy run by another account") << "other account"
                                                   << "also running";
    QTest::newRow("not enough space for the signed sizes") << "small disk"
                                                           << "not enough free space";
}

void TestUpgradeDownload::refusedBeforeDownload()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, said);
    // Stays idle for the obstacles that need no second process; only "running" and "other account"
    // start one.
    QProcess other;
    if (obstacle == QLatin1String("folder")) {
        // Nobody, not even the superuser, creates files in /proc.
        upgrader->SetProgramPath(QStringLiteral("/proc/vadev"));
    } else if (obstacle == QLatin1String("read-only file")) {
        // Root can write to a file without write bits, so the obstacle would not exist.
        if (::geteuid() == 0)
            QSKIP("the superuser may write any file");
        // Read and run bits only, so the program can still be started but not replaced.
        QVERIFY(QFile::setPermissions(appFile(QStringLiteral("vadev")), QFile::ReadOwner | QFile::ExeOwner |
                                                                            QFile::ReadGroup | QFile::ExeGroup |
                                                                            QFile::ReadOther | QFile::ExeOther));
    } else if (obstacle == QLatin1String("open folder") || obstacle == QLatin1String("group folder")) {
        // 01777 lets every account write to the folder; 0775 lets the group write. Both must be
        // refused.
        const mode_t mode = obstacle == QLatin1String("open folder") ? 01777 : 0775;
        QVERIFY(::chmod(QFile::encodeName(app).constData(), mode) == 0);
    } else if (obstacle == QLatin1String("other account")) {
        // The running copy's shared lock on the program file, held by a process of another account where the
        // test may start one (the file is opened first, as that account may not reach the test's folder).
        const QString drop =
            ::geteuid() == 0 ? QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ") : QString();
        // The outer shell opens the program file on descriptor 3 before dropping rights. The inner
        // shell takes a shared flock on it, and "locked" tells the test the lock is held before
        // the upgrade starts.
        other.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec 3<\"$0\"; exec %1sh -c 'flock -s 3 && echo locked && exec sleep 30'").arg(drop),
             appFile(QStringLiteral("vadev"))});
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("locked\n"));
    } else if (obstacle == QLatin1String("small disk")) {
        putProgramOnSmallDisk();
    } else {
        // A copy of sleep, running 30 seconds from the program file's path, acts as a second
        // running copy of the program.
        QVERIFY(QFile::remove(appFile(QStringLiteral("vadev"))));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), appFile(QStringLiteral("vadev"))));
        other.start(appFile(QStringLiteral("vadev")), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
    }
    // An expected message beginning beyond ASCII is Chinese, so the wizard switches language.
    if (said.front().unicode() > 0x7f)
        upgrader->Wizard().setLanguage(wlChineseSimplified);
    // 100000 bytes cannot fit on the 64 KiB disk. The signed size shows this before any download.
    const QByteArray body = obstacle == QLatin1String("small disk") ? QByteArray(100000, 'n') : "new program";
    server->publishRelease("09/17/2010", {{"url", QStringLiteral("vadev"), body}});
    start();
    QVERIFY(QTest::qWaitFor([&] { return !fx->dialogs->shown.isEmpty(); }, 15000));
    // One question: the user is asked once, and the obstacle is said only after that.
    QCOMPARE(user->questions, 1);
    QVERIFY2(fx->dialogs->lastText().contains(said), qPrintable(fx->dialogs->lastText()));
    QTest::qWait(200);
    // The refusal happens before the release file is requested, not after a failed swap.
    QCOMPARE(server->server.requestCount("/files/vadev"), 0);
    QVERIFY(TupSelfUpgraderWizardForm::instance() == nullptr);
    QVERIFY(fx->shell->started.isEmpty());
    QVERIFY(!upgrader->CheckRule().running());
    // Ends the lock holder or the sleeping copy, so it does not outlive the case.
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }
}

// A release file that fails on the way says so: a reset right after the headers is a lost connection, a
// redirect loop the lost file it is.
void TestUpgradeDownload::releaseFileFailuresAreSaid_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("said");
    // The headers arrive and then the connection is reset, which must read as a lost connection.
    Reply reset = Reply::ok("new program");
    reset.resetAfterHeaders = true;
    QTest::newRow("reset after the headers") << reset << "connlost"
                                             << "Connection with remote server lost.";
    // A 302 pointing at its own path redirects forever, and the status ends up as the lost file's
    // code.
    QTest::newRow("redirect loop") << Reply::withStatus(302).header("Location", "/files/vadev") << "lost 302"
                                   << "Error #302";
}

void TestUpgradeDownload::releaseFileFailuresAreSaid()
{
    QFETCH(Reply, reply);
    QFETCH(QString, event);
    QFETCH(QString, said);
    server->publishRelease("09/17/2010", {served("url", QStringLiteral("vadev"), "new program", reply)});
    fx->dialogs->answerNext(No);
    start();
    QVERIFY(waitFor(event));
    QVERIFY(QTest::qWaitFor([&] { return !fx->dialogs->shown.isEmpty(); }, 5000));
    const MessageRequest &shown = fx->dialogs->shown.first().request;
    // A lost file shows its error in the caption, while a lost connection starts its text with the
    // message.
    QVERIFY2(shown.caption == said || shown.text.startsWith(said), qPrintable(shown.caption + shown.text));
    QTest::qWait(100);
    QVERIFY(upgradeTempFiles(app).isEmpty());
    QVERIFY(fx->shell->started.isEmpty());
    QVERIFY(TupSelfUpgraderWizardForm::instance() == nullptr);
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), QByteArray("old program"));
}

// A signed information file that is out of date, meant for another program or system, or that points
// anywhere but a web server ends the check before the question: said, nothing fetched.
void TestUpgradeDownload::untrustworthyInfoFileRefused_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("said");
    // Expires before the program's own date of 09/16/2010.
    QTest::newRow("expired") << QByteArray("#expires=09/15/2010\r\n") << "out of date";
    QTest::newRow("another product") << QByteArray("#product=otherapp\r\n") << "another program";
    QTest::newRow("another platform") << QByteArray("#platform=windows-amd64\r\n") << "another system";
    QTest::newRow("expired, in Chinese") << QByteArray("#expires=01/01/2010\r\n") << "已经过期";
    // A file: address pointing outside any web server, with a size line of its own.
    QTest::newRow("a local file as a release file")
        << QByteArray("#url=file:///etc/hostname\r\n#size-url=5\r\n") << "was not found on developer's site";
}

void TestUpgradeDownload::untrustworthyInfoFileRefused()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, said);
    if (said.front().unicode() > 0x7f)
        upgrader->Wizard().setLanguage(wlChineseSimplified);
    // Messages about an unusable information file are shown, so the refusal appears as the one
    // dialog checked below.
    upgrader->SetShowMessages(defaultShowMessages | mNoInfoFile);
    int noInfo = 0;
    upgrader->OnNoInfoFile = [&](TupSelfUpgrader *) { ++noInfo; };
    server->publishRelease("09/17/2010", {{"url", QStringLiteral("vadev"), "new program"}}, extra);
    start();
    QVERIFY(QTest::qWaitFor([&] { return !fx->dialogs->shown.isEmpty(); }, 15000));
    QVERIFY2(fx->dialogs->lastText().contains(said), qPrintable(fx->dialogs->lastText()));
    QTest::qWait(100);
    QCOMPARE(fx->dialogs->shown.size(), 1);
    // Each refusal is reported once as having no usable information file.
    QCOMPARE(noInfo, 1);
    // The check ends before the user is asked anything.
    QCOMPARE(user->questions, 0);
    QCOMPARE(server->server.requestCount("/files/vadev"), 0);
    // Neither a program is started nor an address opened through the shell.
    QVERIFY(fx->shell->started.isEmpty() && fx->shell->urls.isEmpty());
    QVERIFY(!upgrader->CheckRule().running());
}

// A release file larger than its signed size, one without end, one slower than its size allows and a disk
// that fills up each stop the upgrade with their own message, never a lost connection, and leave nothing.
void TestUpgradeDownload::sizeTimeAndDiskSaid_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // 50000 bytes arrive while the published body is only the first 11, so the reply runs past its
    // signed size.
    QTest::newRow("larger than its size") << Reply::ok(QByteArray(50000, 'x')) << "sized"
                                          << "larger than the signed upgrade information says";
    Reply endless = Reply::ok({}).drip(4096, 1);
    // The body never ends, so only the signed size can stop it.
    endless.endlessBody = true;
    QTest::newRow("without end") << endless << "sized"
                                 << "larger than the signed upgrade information says";
    QTest::newRow("slower than its size allows") << Reply::ok("new program").drip(1, 400) << "slow"
                                                 << "did not arrive in the time allowed";
    QTest::newRow("the disk fills up") << Reply::ok(QByteArray(200000, 'x')) << "disk"
                                       << "not enough free space";
    QTest::newRow("larger than its size, in Chinese") << Reply::ok(QByteArray(50000, 'x')) << "sized"
                                                      << "比签名的升级信息所写的大小更大";
}

void TestUpgradeDownload::sizeTimeAndDiskSaid()
{
    QFETCH(Reply, reply);
    QFETCH(QString, kind);
    QFETCH(QString, said);
    if (said.front().unicode() > 0x7f)
        upgrader->Wizard().setLanguage(wlChineseSimplified);
    if (kind == QLatin1String("slow")) {
        // A one-second allowance together with a very high assumed slowest rate, so the slowly
        // dripped 11 bytes cannot arrive within the time allowed.
        upgrader->ReleaseDeadline().allowanceSeconds = 1;
        upgrader->ReleaseDeadline().slowestBytesPerSecond = 1 << 30;
    } else if (kind == QLatin1String("disk")) {
        putProgramOnSmallDisk();
        // Without signed sizes nothing is known in advance: the disk says it when it is full.
        server->olderPublisher = true;
    }
    server->publishRelease("09/17/2010",
                           {served("url", QStringLiteral("vadev"),
                                   reply.body.isEmpty() ? QByteArray("new program") : reply.body.left(11), reply)});
    int lost = 0;
    // Replaced so these failures can be seen not to go the lost-file way.
    upgrader->OnLostFile = [&](TupSelfUpgrader *, const QString &, int, bool &) { ++lost; };
    start();
    QVERIFY(QTest::qWaitFor([&] { return !fx->dialogs->shown.isEmpty(); }, 15000));
    QVERIFY2(fx->dialogs->lastText().contains(said), qPrintable(fx->dialogs->lastText()));
    QTest::qWait(200);
    QCOMPARE(fx->dialogs->shown.size(), 1);
    QVERIFY(!events.contains(QStringLiteral("connlost")));
    QCOMPARE(lost, 0);
    QVERIFY(upgradeTempFiles(app).isEmpty());
    QVERIFY(fx->shell->started.isEmpty());
    QVERIFY(TupSelfUpgraderWizardForm::instance() == nullptr);
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), QByteArray("old program"));
    QVERIFY(!upgrader->CheckRule().running());
}

// Once a release has been verified and handed over, an older or the same signed release is never offered
// again, though the program's own date is older still; one the user put off stays on offer.
void TestUpgradeDownload::replayedOlderReleaseRefused()
{
    server->publishRelease("09/18/2010", {{"url", QStringLiteral("vadev"), "newest program"}});
    // The first offer is declined. A release put off this way must not raise the floor.
    user->upgrade = false;
    start();
    // Waits for the question and for the check to finish, so the second start does not overlap the
    // first.
    QVERIFY(QTest::qWaitFor([&] { return user->questions == 1 && !upgrader->CheckRule().running(); }, 15000));
    QVERIFY(!fx->settings->values.contains(QStringLiteral("upgradeFloor")));
    user->upgrade = true;
    start();
    QVERIFY(waitFor(QStringLiteral("close")));
    QCOMPARE(user->questions, 2);
    QCOMPARE(fx->settings->values.value(QStringLiteral("upgradeFloor")), QStringLiteral("09/18/2010"));

    int noUpdate = 0;
    upgrader->OnNoUpdateAvailable = [&](TupSelfUpgrader *) { ++noUpdate; };
    // The same date and an older one, each republished after the floor was set; both must be
    // refused without a question.
    for (const QByteArray &date : {QByteArray("09/17/2010"), QByteArray("09/18/2010")}) {
        server->publishRelease(date, {{"url", QStringLiteral("vadev"), "older program " + date}});
        start();
        QVERIFY(QTest::qWaitFor([&] { return !upgrader->CheckRule().running(); }, 15000));
    }
    // Each refused release is reported as no update, and no further question or start follows.
    QCOMPARE(noUpdate, 2);
    QCOMPARE(user->questions, 2);
    QCOMPARE(fx->shell->started.size(), 1);
}

// The swap program is never written or started through a name another account could have placed: a link or
// a file at its old fixed name stays untouched, and a file changed between writing and starting is not
// started (the program's own folder is tried next, with the same care).
void TestUpgradeDownload::swapProgramNeverThroughOthersPaths_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link at the old name") << "link";
    QTest::newRow("a file at the old name") << "file";
    QTest::newRow("swapped between writing and starting") << "swap";
}

void TestUpgradeDownload::swapProgramNeverThroughOthersPaths()
{
    QFETCH(QString, planted);
    const QString tmp = fx->path(QStringLiteral("tmp"));
    const QString victim = fx->path(QStringLiteral("victim.txt"));
    QVERIFY(writeFile(victim, "precious"));
    // Upgrader3.exe directly in the temporary folder, a fixed name any account could have
    // prepared.
    const QString oldName = QDir(tmp).filePath(QStringLiteral("Upgrader3.exe"));
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(victim, oldName));
    else if (planted == QLatin1String("file"))
        QVERIFY(writeFile(oldName, "#!/bin/sh\necho someone else's\n"));
    QStringList swapped;
    // Called after the swap program is written and before it is started. Only the first call is
    // changed, so the retry in the program's folder is left as written.
    upgrader->OnSwapProgramWritten = [&](const QString &path) {
        if (planted != QLatin1String("swap") || !swapped.isEmpty())
            return;
        swapped << path;
        // Another file of the same length and name in its place.
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const qint64 size = original.size();
        original.close();
        QVERIFY(QFile::remove(path));
        // Same length, but different bytes, so only a check of the contents can tell the
        // difference.
        QVERIFY(writeFile(path, QByteArray(size, 'x')));
    };
    server->publishRelease("09/17/2010", {{"url", QStringLiteral("vadev"), "new program"}});
    start();
    QVERIFY(waitFor(QStringLiteral("close")));
    // The link at the old name was not followed: the file it points to is unchanged.
    QCOMPARE(readAll(victim), QByteArray("precious"));
    QCOMPARE(fx->shell->started.size(), 1);
    const QString started = fx->shell->started.first().program;
    QVERIFY(started != oldName);
    if (planted == QLatin1String("swap")) {
        // The changed file was not started. The start came from a private folder inside app.
        QVERIFY(!swapped.contains(started));
        QVERIFY(isPrivateSwapFolder(QFileInfo(started).absolutePath(), app));
        QCOMPARE(swapFolders(tmp), QStringList{}); // the changed one was removed
    } else {
        QVERIFY(isPrivateSwapFolder(QFileInfo(started).absolutePath(), tmp));
        // Whatever was planted stays: a link is still a link, and a file keeps its contents.
        QVERIFY(QFileInfo(oldName).isSymLink() == (planted == QLatin1String("link")));
        if (planted == QLatin1String("file"))
            QCOMPARE(readAll(oldName), QByteArray("#!/bin/sh\necho someone else's\n"));
    }
}

void TestUpgradeDownload::swapProgramThatCannotStartKeepsProgramRunning()
{
    // Every start through the shell fails.
    fx->shell->result = false;
    server->publishRelease("09/17/2010", {{"url", QStringLiteral("vadev"), "new program"}});
    start();
    QVERIFY(waitFor(QStringLiteral("end")));
    QVERIFY(QTest::qWaitFor([&] { return !fx->dialogs->shown.isEmpty(); }, 5000));
    QVERIFY2(fx->dialogs->lastText().contains(QStringLiteral("could not be started")),
             qPrintable(fx->dialogs->lastText()));
    // The program is never asked to close, so it keeps running after the failed start.
    QCOMPARE(closes, 0);
    // The downloaded files are removed when no swap program could run.
    QVERIFY(upgradeTempFiles(app).isEmpty());
    // The temporary folder first, then the program's own folder; neither start worked, and neither private
    // folder stays.
    QCOMPARE(fx->shell->started.size(), 2);
    // The second attempt's private folder sits directly in app.
    QCOMPARE(QFileInfo(QFileInfo(fx->shell->started.at(1).program).absolutePath()).absolutePath(), app);
    QVERIFY(swapFolders(app).isEmpty());
    QVERIFY(swapFolders(fx->path(QStringLiteral("tmp"))).isEmpty());
}

// A copy of a program in a temporary folder, a signed newer release whose program is a script that records how
// it was started, the real swap program: after Yes and OK the files are in place and the new program runs.
void TestUpgradeDownload::endToEndUpgradeAndRestart()
{
    // The real swap program is carried as a resource. Without it the case cannot run.
    if (!QFile::exists(QStringLiteral(":/UPSWAP/UPSWAP")))
        QSKIP("the swap program is not carried in this build");
    // A shell that really starts processes, so the swap program runs and replaces the files.
    services().shell = std::make_shared<QtShell>();
    QVERIFY(QFile::remove(appFile(QStringLiteral("vadev"))));
    // A real executable as the old program, so the new program file can take its run bits.
    QVERIFY(QFile::copy(QStringLiteral("/bin/true"), appFile(QStringLiteral("vadev"))));
    QVERIFY(writeFile(appFile(QStringLiteral("help.txt")), "old help"));
    // Put there by someone else while the upgrade ran: not verified, so never put in place.
    upgrader->OnEndUpgrade = [this](TupSelfUpgrader *) {
        events << QStringLiteral("end");
        QVERIFY(writeFile(appFile(QStringLiteral("helper.sh.uTMP")), "#!/bin/sh\necho planted\n"));
    };
    const QString record = fx->path(QStringLiteral("started.txt"));
    // The new program writes its working folder, its argument count and each argument, one per
    // line.
    const QByteArray script =
        "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '" + QFile::encodeName(record) + "'\n";
    server->publishRelease(
        "09/17/2010", {{"url1", QStringLiteral("vadev"), script}, {"url2", QStringLiteral("help.txt"), "new help"}});
    start();
    QVERIFY(waitFor(QStringLiteral("close")));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 30000));
    QTest::qWait(100);
    // Started in the current folder with the single argument "/afterupgrade".
    QCOMPARE(readAll(record), QDir::currentPath().toUtf8() + "\n1\n/afterupgrade\n");
    QCOMPARE(readAll(appFile(QStringLiteral("vadev"))), script);
    QCOMPARE(readAll(appFile(QStringLiteral("help.txt"))), QByteArray("new help"));
    // Only the planted file remains: every verified ".uTMP" was moved into place.
    QCOMPARE(names(upgradeTempFiles(app)), QStringList{QStringLiteral("helper.sh.uTMP")});
    QVERIFY(!QFile::exists(appFile(QStringLiteral("helper.sh"))));
    QVERIFY(QFileInfo(appFile(QStringLiteral("vadev"))).isExecutable());
    // The swap program removed itself and its private folder.
    QTRY_VERIFY_WITH_TIMEOUT(swapFolders(fx->path(QStringLiteral("tmp"))).isEmpty(), 5000);
}

// A full application object rather than a GUI-less one, because the wizard windows are shown and
// grabbed.
QTEST_MAIN(TestUpgradeDownload)
#include "test_upgrade_download.moc"
