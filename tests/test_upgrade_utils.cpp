// The upgrade client's utilities: addresses, HTTP dates, versions, command lines, browser, files.
#include "support/Fixture.h"

#include "upgrade/upUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>
#include <time.h>

using namespace vadev;
using vadev::test::Fixture;

namespace {

TDateTime local(const QDateTime &utc)
{
    return toTDateTime(utc.toLocalTime());
}

const QDateTime rfcInstant(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestUpgradeUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void splitURL_data();
    void splitURL();
    void urlToFileName_data();
    void urlToFileName();
    void parseHTTPDate_data();
    void parseHTTPDate();
    void compareVersions_data();
    void compareVersions();
    void percentOf_data();
    void percentOf();
    void secondsLeft_data();
    void secondsLeft();
    void splitCommandLine_data();
    void splitCommandLine();
    void browserFromDesktopAssociations();
    void fileDatesAndSizes();
    void foldersResourcesAndClosing();
};

void TestUpgradeUtils::initTestCase()
{
    // A zone eight hours ahead of UTC, so the local conversion shows in every date.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

void TestUpgradeUtils::splitURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("parts"); // scheme, host, port, user, password, path, extra

    QTest::newRow("no scheme gets http") << "update.example/vadev.inf" << true
                                         << QStringList{"http", "update.example", "80", "", "", "/vadev.inf", ""};
    QTest::newRow("https default port") << "https://h.example/a?b=1" << true
                                        << QStringList{"https", "h.example", "443", "", "", "/a", "?b=1"};
    QTest::newRow("port, credentials, escapes")
        << "http://us%40er:p%3Ass@127.0.0.1:8081/dir/my%20file.exe?x=%41#top" << true
        << QStringList{"http", "127.0.0.1", "8081", "us@er", "p:ss", "/dir/my file.exe", "?x=A#top"};
    QTest::newRow("file scheme") << "file:///tmp/a%20b.txt" << true
                                 << QStringList{"file", "", "0", "", "", "/tmp/a b.txt", ""};
    QTest::newRow("host of 256 fits") << "http://" + QString(252, 'h') + ".com/" << true
                                      << QStringList{"http", QString(252, 'h') + ".com", "80", "", "", "/", ""};
    QTest::newRow("host of 257 does not") << "http://" + QString(253, 'h') + ".com/" << false << QStringList();
    QTest::newRow("path of 2049 does not") << "http://h/" + QString(2048, 'p') << false << QStringList();
    QTest::newRow("port out of range") << "http://h:70000/" << false << QStringList();
    QTest::newRow("nothing after the scheme") << "http://" << false << QStringList();
}

void TestUpgradeUtils::splitURL()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QStringList, parts);
    TupURLParts split;
    split.HostName = QStringLiteral("untouched");
    QCOMPARE(SplitURL(url, split), ok);
    if (!ok) {
        QCOMPARE(split.HostName, QStringLiteral("untouched"));
        return;
    }
    QCOMPARE((QStringList{split.Scheme, split.HostName, QString::number(split.Port), split.UserName, split.Password,
                          split.Path, split.ExtraInfo}),
             parts);
}

void TestUpgradeUtils::urlToFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "http://h/files/vadev.exe"
                           << "vadev.exe";
    QTest::newRow("query stays") << "http://h/get/app.exe?v=3&k=1"
                                 << "app.exe?v=3&k=1";
    QTest::newRow("no separator") << "vadev.exe"
                                  << "vadev.exe";
    QTest::newRow("colon counts") << "c:vadev.exe"
                                  << "vadev.exe";
}

void TestUpgradeUtils::urlToFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(URLToFileName(url), name);
}

void TestUpgradeUtils::parseHTTPDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    const double instant = local(rfcInstant);
    QTest::newRow("RFC 1123") << "Sun, 06 Nov 1994 08:49:37 GMT" << instant;
    QTest::newRow("RFC 850") << "Sunday, 06-Nov-94 08:49:37 GMT" << instant;
    QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994" << instant;
    QTest::newRow("blanks around") << "  Sun, 06 Nov 1994 08:49:37 GMT \t" << instant;
    QTest::newRow("+0800 zone") << "Sun, 06 Nov 1994 16:49:37 +0800" << instant;
    QTest::newRow("-0130 zone") << "Sun, 06 Nov 1994 07:19:37 -0130" << instant;
    QTest::newRow("two-digit year below 80")
        << "Mon, 01-Jan-10 00:00:00 GMT" << local(QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC));
    QTest::newRow("date without time") << "06 Nov 1994" << local(QDateTime(QDate(1994, 11, 6), QTime(0, 0), Qt::UTC));
    QTest::newRow("empty is exactly 0") << "   " << 0.0;
    const double zero = local(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
    QTest::newRow("not a date: 0 moved to local time") << "yesterday" << zero;
    QTest::newRow("impossible time: 0, zone still applied") << "Sun, 06 Nov 1994 25:00:00 +0100" << zero - 1.0 / 24;
    QTest::newRow("day 31 of November") << "31 Nov 1994 08:00:00 GMT" << zero;
}

void TestUpgradeUtils::parseHTTPDate()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const TDateTime value = ParseHTTPDate(text);
    QVERIFY2(qAbs(value - expected) < 1e-7, qPrintable(QStringLiteral("%1 vs %2").arg(value).arg(expected)));
    if (!text.trimmed().isEmpty())
        QVERIFY(value != 0);
}

void TestUpgradeUtils::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("1.10 > 1.9") << "1.10"
                                << "1.9" << 1;
    QTest::newRow("1.9 < 1.10") << "1.9"
                                << "1.10" << -1;
    QTest::newRow("1.0 = 1") << "1.0"
                             << "1" << 0;
    QTest::newRow("fifth part ignored") << "2.0.0.0"
                                        << "2.0.0.0.1" << 0;
    QTest::newRow("text part compares texts") << "1.0b"
                                              << "1.0a" << 1;
    QTest::newRow("text, shorter is smaller") << "1.x"
                                              << "1.xy" << -1;
    QTest::newRow("equal texts") << "beta"
                                 << "beta" << 0;
    QTest::newRow("empty part") << "1..2"
                                << "1.0.2" << -1;
}

void TestUpgradeUtils::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(CompareVersions(a, b), result);
}

void TestUpgradeUtils::percentOf_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("part");
    QTest::addColumn<int>("percent");
    QTest::newRow("no total") << qint64(0) << qint64(5) << 0;
    QTest::newRow("half goes to even 0") << qint64(200) << qint64(1) << 0;
    QTest::newRow("1.5 goes to even 2") << qint64(200) << qint64(3) << 2;
    QTest::newRow("2.5 goes to even 2") << qint64(200) << qint64(5) << 2;
    QTest::newRow("all") << qint64(4096) << qint64(4096) << 100;
    QTest::newRow("above 255 wraps") << qint64(10) << qint64(30) << 44;
    QTest::newRow("large figures") << qint64(3000000000) << qint64(1500000000) << 50;
}

void TestUpgradeUtils::percentOf()
{
    QFETCH(qint64, total);
    QFETCH(qint64, part);
    QFETCH(int, percent);
    QCOMPARE(int(PercentOf(total, part)), percent);
}

void TestUpgradeUtils::secondsLeft_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("left");
    QTest::newRow("half way") << qint64(1000) << qint64(500) << 10 << 10;
    QTest::newRow("no length: minus the elapsed seconds") << qint64(0) << qint64(500) << 7 << -7;
    QTest::newRow("nothing received yet") << qint64(1000) << qint64(0) << 3 << -3;
    QTest::newRow("one byte of 2 GB after a minute stays an int")
        << qint64(2147483647) << qint64(1) << 60 << std::numeric_limits<int>::max();
    QTest::newRow("a negative length stays an int")
        << qint64(-2147483647) << qint64(1) << 60 << std::numeric_limits<int>::min();
}

void TestUpgradeUtils::secondsLeft()
{
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(int, elapsed);
    QFETCH(int, left);
    QCOMPARE(SecondsLeft(total, received, elapsed), left);
}

void TestUpgradeUtils::splitCommandLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parameters");
    QTest::newRow("quoted program, quoted placeholder") << R"("C:\Program Files\Browser\browser.exe" "%1")"
                                                        << R"(C:\Program Files\Browser\browser.exe)"
                                                        << "%1";
    QTest::newRow("rundll32") << "rundll32.exe url.dll,FileProtocolHandler %1"
                              << "rundll32.exe"
                              << "url.dll,FileProtocolHandler %1";
    QTest::newRow("rundll32 with folder") << R"(C:\Windows\system32\rundll32.exe shdocvw.dll,OpenURL %l)"
                                          << R"(C:\Windows\system32\rundll32.exe)"
                                          << "shdocvw.dll,OpenURL %l";
    QTest::newRow("unquoted program, quoted placeholder") << R"(C:\Apps\view.exe "%1")"
                                                          << R"(C:\Apps\view.exe)"
                                                          << "%1";
    QTest::newRow("blanks in path before a dash option") << R"(C:\Program Files\Internet Explorer\iexplore.exe -nohome)"
                                                         << R"(C:\Program Files\Internet Explorer\iexplore.exe)"
                                                         << "-nohome";
    QTest::newRow("desktop Exec line") << "/usr/bin/firefox-esr %u"
                                       << "/usr/bin/firefox-esr"
                                       << "%u";
    QTest::newRow("program alone") << "  /usr/bin/browser  "
                                   << "/usr/bin/browser"
                                   << "";
    QTest::newRow("one lone quote") << R"("C:\a b.exe)"
                                    << R"(C:\a b.exe)"
                                    << "";
    QTest::newRow("empty") << "   "
                           << ""
                           << "";
}

void TestUpgradeUtils::splitCommandLine()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    QString gotProgram = QStringLiteral("x"), gotParameters = QStringLiteral("x");
    SplitCommandLine(command, gotProgram, gotParameters);
    QCOMPARE(gotProgram, program);
    QCOMPARE(gotParameters, parameters);
}

void TestUpgradeUtils::browserFromDesktopAssociations()
{
    Fixture f(false);
    const QString config = f.path(QStringLiteral("config"));
    const QString data = f.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(config) && QDir().mkpath(data + QStringLiteral("/applications")));
    // Our folders come first; the system's stay reachable for its MIME database.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_CONFIG_DIRS", config.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_DATA_DIRS", (data + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8());
    QCOMPARE(DefaultProgramFor(QStringLiteral(".no-such-extension")), QString());

    writeFile(config + QStringLiteral("/mimeapps.list"),
              "[Added Associations]\ntext/html=other.desktop;\n[Default Applications]\n"
              "text/html=missing.desktop;web browser.desktop;\n");
    writeFile(data + QStringLiteral("/applications/web browser.desktop"),
              "[Desktop Entry]\nName=Web\nExec=\"/opt/web browser/run\" %u\n[Desktop Action new]\nExec=wrong\n");
    QCOMPARE(DefaultProgramFor(QStringLiteral(".html")), QStringLiteral("/opt/web browser/run"));
    QCOMPARE(DefaultProgramFor(QStringLiteral(".")), QString());
    QCOMPARE(DefaultProgramFor(QString()), QString());

    // Addresses go to the desktop's own opener, new window or not: no program is started from an Exec line
    // (a sandboxed browser's cannot be run that way).
    OpenURL(QStringLiteral("https://www.zenlo.example/"), true);
    OpenURL(QStringLiteral("www.zenlo.example/news"), false);
    QCOMPARE(f.shell->urls, (QList<QUrl>{QUrl(QStringLiteral("https://www.zenlo.example/")),
                                         QUrl(QStringLiteral("http://www.zenlo.example/news"))}));
    QVERIFY(f.shell->started.isEmpty());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        qunsetenv(name);
}

void TestUpgradeUtils::fileDatesAndSizes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stamped.bin"));
    writeFile(path, QByteArray(12345, 'z'));
    QCOMPARE(GetFileSize64(path), qint64(12345));
    QCOMPARE(GetFileSize64(dir.filePath(QStringLiteral("missing"))), qint64(-1));
    QCOMPARE(GetFileSize64(dir.path()), qint64(-1));

    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QDateTime when(QDate(2010, 10, 1), QTime(12, 0, 0)); // local time
    QVERIFY(SetFileDates(path, -1, toTDateTime(when), -1));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // The file carries that very instant; the access time was left alone.
    QCOMPARE(qint64(after.st_mtim.tv_sec), when.toSecsSinceEpoch());
    QCOMPARE(qint64(after.st_atim.tv_sec), qint64(before.st_atim.tv_sec));
    QVERIFY(SetFileDates(path, toTDateTime(when), -1, toTDateTime(when.addDays(1))));
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(qint64(after.st_atim.tv_sec), when.addDays(1).toSecsSinceEpoch());
    QCOMPARE(qint64(after.st_mtim.tv_sec), when.toSecsSinceEpoch());
    QVERIFY(!SetFileDates(dir.filePath(QStringLiteral("missing")), -1, 0, -1));

    // Outside 1980 to 2107 a time is left as it is: an unreadable Last-Modified comes as 1899.
    const TDateTime outside[] = {ParseHTTPDate(QStringLiteral("not a date")), 0.5,
                                 toTDateTime(QDateTime(QDate(1979, 12, 31), QTime(23, 0))),
                                 toTDateTime(QDateTime(QDate(2108, 1, 1), QTime(1, 0)))};
    for (const TDateTime value : outside) {
        QVERIFY(SetFileDates(path, value, value, value));
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(qint64(after.st_mtim.tv_sec), when.toSecsSinceEpoch());
        QCOMPARE(qint64(after.st_atim.tv_sec), when.addDays(1).toSecsSinceEpoch());
    }
}

void TestUpgradeUtils::foldersResourcesAndClosing()
{
    const QString temp = TempFolder();
    QVERIFY(temp.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(temp).isDir());

    // Any resource the program carries will do.
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(it.hasNext());
    const QFileInfo resource(it.next());
    const QString type = resource.path().mid(2);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("head:");
    QVERIFY(ResourceToStream(QString(), resource.fileName(), type, &stream));
    QFile original(resource.filePath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(stream.data(), "head:" + original.readAll());
    QVERIFY(!ResourceToStream(QString(), QStringLiteral("NOSUCH"), QStringLiteral("UPSWAP"), &stream));
    QVERIFY(!ResourceToStream(QString(), resource.fileName(), type, nullptr));

    IsOnline(); // whatever the machine's state, it answers without raising

    QMainWindow window;
    window.show();
    QVERIFY(window.isVisible());
    CloseApplication();
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestUpgradeUtils)
#include "test_upgrade_utils.moc"
