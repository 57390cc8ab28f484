// The swap program as a real process on temporary folders, written out from the program's resource.
#include "platform/ProgramFiles.h"
#include "swap/Process.h"
#include "upgrade/SwapProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file of a case is a small program that notes its name, its arguments and its folder when
// started; the "setup" one takes a moment, so that waiting for it can be seen.
QByteArray script(const QString &tag, const QString &record)
{
    QByteArray text = "#!/bin/sh\necho \"" + tag.toUtf8() + " $* @$PWD\" >> '" + record.toUtf8() + "'\n";
    if (tag == QLatin1String("setup"))
        text += "sleep 0.4\n";
    return text;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return file.setPermissions(permissions);
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList readRecord(const QString &record)
{
    return QString::fromUtf8(contents(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestSwap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writtenPrivately();
    void changedAfterWritingIsRefused_data();
    void changedAfterWritingIsRefused();
    void swap_data();
    void swap();
    void replacedFilesKeepTheirMode();
    void onlyVerifiedFilesMoved_data();
    void onlyVerifiedFilesMoved();
    void noArgumentsChangesNothing();
    void runningCopiesHoldTheProgramFile();

private:
    QTemporaryDir m_programs;
    QString m_swap; // the swap program written for one case; it removes itself when it has run
    // Written with the list of what the program verified: every ".uTMP" file of the folder as it is now, in
    // the order the folder lists them, unless told which.
    void writeSwap(const QString &folder, std::optional<QStringList> verified = std::nullopt)
    {
        QString error;
        const auto written = vadev::writeSwapProgram(m_programs.path(), &error);
        QVERIFY2(written, qPrintable(error));
        m_swap = written->path;
        if (!verified) {
            verified = QStringList();
            for (QDirIterator it(folder, {QStringLiteral("*.uTMP")}, QDir::Files | QDir::Hidden); it.hasNext();)
                *verified << QFileInfo(it.next()).fileName().chopped(5);
        }
        QList<vadev::VerifiedFile> list;
        for (const QString &name : std::as_const(*verified))
            list.append({name, QCryptographicHash::hash(contents(QDir(folder).filePath(name + QStringLiteral(".uTMP"))),
                                                        QCryptographicHash::Sha256)});
        QVERIFY(vadev::writeVerifiedList(*written, list));
    }
};

void TestSwap::initTestCase()
{
    QVERIFY(m_programs.isValid());
}

void TestSwap::writtenPrivately()
{
    // Each time into a fresh folder of its own, closed to everybody else; the file runs for its owner only.
    const auto first = vadev::writeSwapProgram(m_programs.path());
    const auto second = vadev::writeSwapProgram(m_programs.path());
    QVERIFY(first && second);
    QVERIFY(first->folder != second->folder);
    QCOMPARE(QFileInfo(first->folder).absolutePath(), QFileInfo(m_programs.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(first->path).fileName(), QStringLiteral("Upgrader3.exe"));
    QCOMPARE(modeOf(first->folder), mode_t(0700));
    QCOMPARE(modeOf(first->path), mode_t(0700));
    QVERIFY(vadev::swapProgramIntact(*first));
    QCOMPARE(contents(first->path), contents(second->path));
    vadev::removeSwapProgram(*first);
    vadev::removeSwapProgram(*second);
    QVERIFY(!QFileInfo::exists(first->folder) && !QFileInfo::exists(second->folder));
    QString error;
    QVERIFY(!vadev::writeSwapProgram(m_programs.filePath(QStringLiteral("missing")), &error));
    QVERIFY(!error.isEmpty());
}

void TestSwap::changedAfterWritingIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another file in its place") << "replace";
    QTest::newRow("a link in its place") << "link";
    QTest::newRow("its bytes changed") << "overwrite";
    QTest::newRow("the file opened to others") << "file mode";
    QTest::newRow("the folder opened to others") << "folder mode";
    QTest::newRow("the folder replaced by a link") << "folder link";
}

// What is started must be exactly what was written, in a folder still closed to others.
void TestSwap::changedAfterWritingIsRefused()
{
    QFETCH(QString, change);
    const auto written = vadev::writeSwapProgram(m_programs.path());
    QVERIFY(written);
    const QByteArray original = contents(written->path);
    const QString elsewhere = m_programs.filePath(QStringLiteral("elsewhere"));
    QVERIFY(writeFile(elsewhere, original, true));
    if (change == QLatin1String("replace")) {
        QVERIFY(QFile::remove(written->path));
        QVERIFY(QFile::copy(elsewhere, written->path));
    } else if (change == QLatin1String("link")) {
        QVERIFY(QFile::remove(written->path));
        QVERIFY(QFile::link(elsewhere, written->path));
    } else if (change == QLatin1String("overwrite")) {
        QFile file(written->path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write("#!/bin/sh\n") == 10);
    } else if (change == QLatin1String("file mode")) {
        QVERIFY(::chmod(QFile::encodeName(written->path).constData(), 0777) == 0);
    } else if (change == QLatin1String("folder mode")) {
        QVERIFY(::chmod(QFile::encodeName(written->folder).constData(), 0755) == 0);
    } else {
        const QString moved = written->folder + QStringLiteral("-moved");
        QVERIFY(QDir().rename(written->folder, moved));
        QVERIFY(QFile::link(moved, written->folder));
    }
    QVERIFY(!vadev::swapProgramIntact(*written));
    QFile::remove(elsewhere);
}

void TestSwap::swap_data()
{
    // Files are "name=tag": a file whose content is the recording program for tag. The program is
    // cash.exe; "running" replaces it by a copy of sleep that runs that many milliseconds.
    // Expected files: "name=tag", "name=sleep" for the untouched copy of sleep, "-name" for none.
    // FIRST and SECOND stand for the two executables in the order the folder lists them.
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("started");

    QTest::newRow("blanks in the path and +/afterupgrade0")
        << "+/afterupgrade0"
        << QStringList{"cash.exe=old", "cash.exe.uTMP=new", "help.chm=help1", "help.chm.uTMP=help2"} << 0 << 0 << 0
        << QStringList{"cash.exe=new", "help.chm=help2", "-cash.exe.uTMP", "-help.chm.uTMP"}
        << QStringList{"new /afterupgrade"};
    QTest::newRow("cash_new.exe installed as the program")
        << "+/afterupgrade0" << QStringList{"cash.exe=old", "cash_new.exe.uTMP=new"} << 0 << 0 << 0
        << QStringList{"cash.exe=new", "-cash_new.exe", "-cash_new.exe.uTMP"} << QStringList{"new /afterupgrade"};
    QTest::newRow("setup mode") << "+/afterupgrade1"
                                << QStringList{"cash.exe=old", "setup.exe.uTMP=setup", "readme.txt.uTMP=readme"} << 0
                                << 0 << 0
                                << QStringList{"cash.exe=old", "-setup.exe", "-setup.exe.uTMP", "readme.txt=readme"}
                                << QStringList{"setup /afterupgrade", "old /afterupgrade"};
    QTest::newRow("setup mode without a setup program")
        << "+/afterupgrade1" << QStringList{"cash.exe=old", "readme.txt.uTMP=readme"} << 0 << 0 << 0
        << QStringList{"cash.exe=old", "readme.txt=readme"} << QStringList{"old /afterupgrade"};
    QTest::newRow("SETUP.EXE is not special")
        << "+/afterupgrade0" << QStringList{"cash.exe=old", "SETUP.EXE.uTMP=setup"} << 0 << 0 << 0
        << QStringList{"cash.exe=old", "SETUP.EXE=setup"} << QStringList{"old /afterupgrade"};
    QTest::newRow("two executables, only the first special")
        << "+/afterupgrade0" << QStringList{"cash.exe=old", "a.exe.uTMP=first", "b.exe.uTMP=second"} << 0 << 0 << 0
        << QStringList{"cash.exe=FIRST", "SECOND"} << QStringList{"FIRST /afterupgrade"};
    QTest::newRow("the file named after the program wins")
        << "+/afterupgrade0" << QStringList{"cash.exe=old", "a.exe.uTMP=other", "cash.exe.uTMP=new"} << 0 << 0 << 0
        << QStringList{"cash.exe=new", "a.exe=other"} << QStringList{"new /afterupgrade"};
    QTest::newRow("parameters with blanks")
        << "+/afterupgrade  -x0" << QStringList{"cash.exe=old", "cash.exe.uTMP=new"} << 0 << 0 << 0
        << QStringList{"cash.exe=new"} << QStringList{"new /afterupgrade -x"};
    QTest::newRow("a running program is waited for")
        << "+/afterupgrade0" << QStringList{"cash.exe.uTMP=new"} << 700 << 0 << 0 << QStringList{"cash.exe=new"}
        << QStringList{"new /afterupgrade"};
    QTest::newRow("a program that does not end is left alone")
        << "+/afterupgrade0" << QStringList{"cash.exe.uTMP=new"} << 5000 << 400 << 1
        << QStringList{"cash.exe=sleep", "cash.exe.uTMP=new"} << QStringList{};
}

void TestSwap::swap()
{
    QFETCH(QString, parameters);
    QFETCH(QStringList, before);
    QFETCH(int, running);
    QFETCH(int, limit);
    QFETCH(int, exitCode);
    QFETCH(QStringList, after);
    QFETCH(QStringList, started);

    QTemporaryDir root;
    const QString record = root.filePath(QStringLiteral("record.txt"));
    const QString work = root.filePath(QStringLiteral("work"));
    const QDir folder(root.filePath(QStringLiteral("Program Files/Zenlo Cash")));
    QVERIFY(QDir().mkpath(folder.path()) && QDir().mkpath(work));
    for (const QString &entry : before) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString tag = entry.section(QLatin1Char('='), 1);
        // The installed programs may be run; the downloaded files arrive without run bits.
        QVERIFY(writeFile(folder.filePath(name), script(tag, record), name.endsWith(QLatin1String(".exe"))));
    }
    const QString program = folder.filePath(QStringLiteral("cash.exe"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QProcess runningProgram;
    if (running > 0) {
        QVERIFY(QFile::copy(sleep, program));
        runningProgram.start(program, {QString::number(running / 1000.0)});
        QVERIFY(runningProgram.waitForStarted());
    }

    // The order in which the folder lists the two executables decides which one is special.
    QStringList executables;
    for (QDirIterator it(folder.path(), {QStringLiteral("*.exe.uTMP")}, QDir::Files); it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name != QLatin1String("cash.exe.uTMP"))
            executables << name.chopped(5);
    }
    auto resolve = [&](QString text) {
        if (executables.size() == 2) {
            const QString first = executables[0].startsWith(QLatin1Char('a')) ? "first" : "second";
            const QString second = first == QLatin1String("first") ? "second" : "first";
            text.replace(QLatin1String("SECOND"), executables[1] + QLatin1Char('=') + second);
            text.replace(QLatin1String("FIRST"), first);
        }
        return text;
    };

    writeSwap(folder.path());
    QProcess swapProgram;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (limit > 0)
        environment.insert(QStringLiteral("UPGRADER3_WAIT_MS"), QString::number(limit));
    swapProgram.setProcessEnvironment(environment);
    swapProgram.setWorkingDirectory(work);
    QElapsedTimer clock;
    clock.start();
    swapProgram.start(m_swap, {program, parameters});
    QVERIFY(swapProgram.waitForFinished(20000));
    QCOMPARE(swapProgram.exitStatus(), QProcess::NormalExit);
    QCOMPARE(swapProgram.exitCode(), exitCode);
    // Done, it has removed itself and its private folder, whatever came of the upgrade.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_swap).absolutePath()));
    if (running > 0 && exitCode == 0) {
        // Nothing was replaced before the program had ended.
        QVERIFY(runningProgram.waitForFinished(200));
        QVERIFY(clock.elapsed() >= running / 2);
    }

    // The restarted programs run on their own; give them a moment to note their start.
    QStringList expectedStarts;
    for (const QString &line : started)
        expectedStarts << resolve(line) + QStringLiteral(" @") + work;
    QTRY_COMPARE_WITH_TIMEOUT(readRecord(record).size(), expectedStarts.size(), 5000);
    QTest::qWait(150);
    QCOMPARE(readRecord(record), expectedStarts);

    for (const QString &entry : after) {
        const QString expectation = resolve(entry);
        if (expectation.startsWith(QLatin1Char('-'))) {
            QVERIFY2(!QFile::exists(folder.filePath(expectation.mid(1))), qPrintable(expectation));
            continue;
        }
        const QString name = expectation.section(QLatin1Char('='), 0, 0);
        const QString tag = expectation.section(QLatin1Char('='), 1);
        const QByteArray wanted = tag == QLatin1String("sleep") ? contents(sleep) : script(tag, record);
        QVERIFY2(contents(folder.filePath(name)) == wanted, qPrintable(expectation));
    }
    // The new program file carries the run bits of the old one; other files the mode of the file they replace.
    if (QFile::exists(program))
        QVERIFY(QFileInfo(program).isExecutable());
    for (const QString &name : folder.entryList(QDir::Files))
        if (!name.endsWith(QLatin1String(".exe")) && !name.endsWith(QLatin1String(".EXE")))
            QVERIFY2(!QFileInfo(folder.filePath(name)).isExecutable(), qPrintable(name));
    if (runningProgram.state() != QProcess::NotRunning) {
        runningProgram.kill();
        runningProgram.waitForFinished();
    }
}

// Each file put in place keeps the mode of the file it replaces; a new file gets the mode a new file gets
// in that folder.
void TestSwap::replacedFilesKeepTheirMode()
{
    QTemporaryDir root;
    const QDir folder(root.path());
    const QString record = root.filePath(QStringLiteral("record.txt"));
    const QString program = folder.filePath(QStringLiteral("cash"));
    const struct {
        const char *name;
        mode_t before; // 0: no such file yet
    } files[] = {{"cash", 0750}, {"helper", 0755}, {"private.dat", 0600}, {"shared.dat", 0664}, {"new.dat", 0}};
    for (const auto &file : files) {
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        if (file.before != 0) {
            QVERIFY(writeFile(path, "old", false));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), file.before) == 0);
        }
        QVERIFY(writeFile(path + QStringLiteral(".uTMP"), script(QStringLiteral("new"), record), false));
    }
    writeSwap(folder.path());
    QProcess swapProgram;
    swapProgram.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    swapProgram.start(m_swap, {program, QStringLiteral("+/afterupgrade0")});
    QVERIFY(swapProgram.waitForFinished(20000));
    QCOMPARE(swapProgram.exitCode(), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto &file : files) {
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        QCOMPARE(contents(path), script(QStringLiteral("new"), record));
        QCOMPARE(modeOf(path), file.before != 0 ? file.before : mode_t(0666 & ~mask));
    }
    QTRY_COMPARE(readRecord(record), QStringList{QStringLiteral("new /afterupgrade @") + QDir::currentPath()});
}

// Only a listed file that is still a plain file of this user with the recorded hash is put in place; what
// another account planted, linked or changed stays where it is, and a folder others may write to is left
// alone altogether. The program is started again either way.
void TestSwap::onlyVerifiedFilesMoved_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("helperMoved");
    QTest::addColumn<bool>("programMoved");
    QTest::newRow("everything as verified") << "none" << true << true;
    QTest::newRow("a planted file not on the list") << "planted" << false << true;
    QTest::newRow("a link in place of a listed file") << "link" << false << true;
    QTest::newRow("a listed file changed after verifying") << "changed" << false << true;
    QTest::newRow("a listed file of another account") << "owner" << false << true;
    QTest::newRow("a folder others may write to") << "open folder" << false << false;
}

void TestSwap::onlyVerifiedFilesMoved()
{
    QFETCH(QString, change);
    QFETCH(bool, helperMoved);
    QFETCH(bool, programMoved);
    if (change == QLatin1String("owner") && ::geteuid() != 0)
        QSKIP("giving a file to another account needs the superuser");
    QTemporaryDir root;
    const QDir folder(root.filePath(QStringLiteral("app")));
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const QString record = root.filePath(QStringLiteral("record.txt"));
    const QString program = folder.filePath(QStringLiteral("cash"));
    const QString helper = folder.filePath(QStringLiteral("helper.sh"));
    QVERIFY(writeFile(program, script(QStringLiteral("old"), record), true));
    QVERIFY(writeFile(helper, "#!/bin/sh\necho mine\n", true));
    QVERIFY(writeFile(program + QStringLiteral(".uTMP"), script(QStringLiteral("new"), record), false));
    const QByteArray planted = "#!/bin/sh\necho someone else's\n";
    QVERIFY(writeFile(helper + QStringLiteral(".uTMP"), planted, false));
    writeSwap(folder.path(), change == QLatin1String("planted")
                                 ? QStringList{QStringLiteral("cash")}
                                 : QStringList{QStringLiteral("cash"), QStringLiteral("helper.sh")});
    if (change == QLatin1String("link")) {
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QFile::rename(helper + QStringLiteral(".uTMP"), elsewhere));
        QVERIFY(QFile::link(elsewhere, helper + QStringLiteral(".uTMP")));
    } else if (change == QLatin1String("changed")) {
        QVERIFY(writeFile(helper + QStringLiteral(".uTMP"), "#!/bin/sh\necho changed\n", false));
    } else if (change == QLatin1String("owner")) {
        QVERIFY(::chown(QFile::encodeName(helper + QStringLiteral(".uTMP")).constData(), 65534, 65534) == 0);
    } else if (change == QLatin1String("open folder")) {
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 01777) == 0);
    }
    QProcess swapProgram;
    swapProgram.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    swapProgram.start(m_swap, {program, QStringLiteral("+/afterupgrade0")});
    QVERIFY(swapProgram.waitForFinished(20000));
    QCOMPARE(swapProgram.exitCode(), programMoved ? 0 : 1);
    QCOMPARE(contents(program), script(programMoved ? QStringLiteral("new") : QStringLiteral("old"), record));
    QCOMPARE(contents(helper), helperMoved ? planted : QByteArray("#!/bin/sh\necho mine\n"));
    QCOMPARE(QFileInfo::exists(helper + QStringLiteral(".uTMP")), !helperMoved);
    QVERIFY(!QFileInfo::exists(QFileInfo(m_swap).absolutePath()));
    const QString started = programMoved ? QStringLiteral("new") : QStringLiteral("old");
    QTRY_COMPARE(readRecord(record), QStringList{started + QStringLiteral(" /afterupgrade @") + QDir::currentPath()});
}

void TestSwap::noArgumentsChangesNothing()
{
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath(QStringLiteral("cash.exe.uTMP")), "new", false));
    QProcess swapProgram;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    swapProgram.setProcessEnvironment(environment);
    swapProgram.setWorkingDirectory(folder.path());
    writeSwap(folder.path());
    swapProgram.start(m_swap, {});
    QVERIFY(swapProgram.waitForFinished(10000));
    QCOMPARE(swapProgram.exitCode(), 0);
    QVERIFY(swapProgram.readAllStandardError().startsWith("Upgrader v3.4: "));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("cash.exe.uTMP")});
}

// Every running copy shares a lock on the program file: an upgrade, or the swap program, of any account sees
// another copy by it, and never mistakes this process's own lock for one.
void TestSwap::runningCopiesHoldTheProgramFile()
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("cash"));
    QVERIFY(writeFile(program, "program", true));
    const std::string path = QFile::encodeName(program).toStdString();
    QVERIFY(!vadev::runningCopyLockedElsewhere(program));
    QVERIFY(vadev::holdRunningCopyLock(program));
    QVERIFY(!vadev::runningCopyLockedElsewhere(program)); // our own lock only
    QVERIFY(upswap::lockedByRunningCopy(path));           // as the swap program sees it
    QProcess other;
    other.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; flock -s 3 && echo locked && exec sleep 30"), program});
    QVERIFY(other.waitForReadyRead(10000));
    QVERIFY(vadev::runningCopyLockedElsewhere(program));
    other.kill();
    QVERIFY(other.waitForFinished(10000));
    QVERIFY(!vadev::runningCopyLockedElsewhere(program));
    // Asking took nothing from our own lock.
    QVERIFY(upswap::lockedByRunningCopy(path));
}

QTEST_GUILESS_MAIN(TestSwap)
#include "test_swap.moc"
