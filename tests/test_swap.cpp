// The swap program as a real process on temporary folders, written out from the program's resource.
#include "upgrade/SwapProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

QStringList readRecord(const QString &record)
{
    return QString::fromUtf8(contents(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestSwap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writtenWithRunBits();
    void swap_data();
    void swap();
    void noArgumentsChangesNothing();

private:
    QTemporaryDir m_programs;
    QString m_swap;
};

void TestSwap::initTestCase()
{
    QString error;
    m_swap = vadev::writeSwapProgram(m_programs.path(), &error);
    QVERIFY2(!m_swap.isEmpty(), qPrintable(error));
}

void TestSwap::writtenWithRunBits()
{
    const QFileInfo written(m_swap);
    QCOMPARE(written.fileName(), QStringLiteral("Upgrader3.exe"));
    QVERIFY(written.isExecutable());
    QVERIFY(written.permissions() & QFile::ExeOther);
    // Written again over an older file of that name, and refused where there is no folder.
    QTemporaryDir other;
    const QString stale = QDir(other.path()).filePath(QStringLiteral("Upgrader3.exe"));
    QVERIFY(writeFile(stale, "stale", false));
    QCOMPARE(vadev::writeSwapProgram(other.path()), stale);
    QCOMPARE(contents(stale), contents(m_swap));
    QVERIFY(QFileInfo(stale).isExecutable());
    QString error;
    QVERIFY(vadev::writeSwapProgram(other.filePath(QStringLiteral("missing")), &error).isEmpty());
    QVERIFY(!error.isEmpty());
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
        // The installed program may be run; the downloaded files arrive without run bits.
        QVERIFY(writeFile(folder.filePath(name), script(tag, record), !name.endsWith(QLatin1String(".uTMP"))));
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
    // The new program file carries the run bits of the old one; other files keep their own.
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
    swapProgram.start(m_swap, {});
    QVERIFY(swapProgram.waitForFinished(10000));
    QCOMPARE(swapProgram.exitCode(), 0);
    QVERIFY(swapProgram.readAllStandardError().startsWith("Upgrader v3.4: "));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("cash.exe.uTMP")});
}

QTEST_GUILESS_MAIN(TestSwap)
#include "test_swap.moc"
