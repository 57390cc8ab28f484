// The ledger server's settings window under 设置选项, against a private server of the test's own.
#include "support/Fixture.h"
#include "support/PgTestServer.h"

#include "app/ServerSettingsWindow.h"
#include "data/postgres/ServerAddress.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::PgTestServer;

class TestServerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void testSaysWhatIsWrong();
    void saveWritesThePrivateSettingsFile();
};

void TestServerWindow::testSaysWhatIsWrong()
{
    PgTestServer server;
    QVERIFY2(server.started(), qPrintable(server.problem()));
    const ServerAddress ledger = server.newLedger();
    Fixture f;
    ServerSettingsWindow window(nullptr, f.folder.path());
    const struct {
        const char *host;
        const char *database;
        const char *sslrootcert;
        const char *words;
    } cases[] = {
        {"", "", "", "dbname"},
        {"db.shop.example", "ledger", "", "sslrootcert"},
        {"@", "ledger", "", "无法连接"},
        {"@", "nothing_here", "", "没有设置中的数据库"},
        {"@", "postgres", "", "还不是本软件的账本"},
        {"@", "@", "", "连接成功"},
    };
    for (const auto &c : cases) {
        const QString socket = ledger.host;
        window.field("host").setText(qstrcmp(c.host, "@") == 0 ? socket : QString::fromUtf8(c.host));
        window.field("dbname").setText(qstrcmp(c.database, "@") == 0 ? ledger.database : QString::fromUtf8(c.database));
        window.field("user").setText(ledger.user);
        window.field("sslrootcert").setText(QString::fromUtf8(c.sslrootcert));
        if (qstrcmp(c.words, "无法连接") == 0)
            window.field("host").setText(f.path(QStringLiteral("no-server-here")));
        window.testButton().click();
        QVERIFY2(window.result().text().contains(QString::fromUtf8(c.words)), qPrintable(window.result().text()));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (qEnvironmentVariableIsSet("VADEV_SHOT"))
        window.grab().save(qEnvironmentVariable("VADEV_SHOT"));
}

void TestServerWindow::saveWritesThePrivateSettingsFile()
{
    Fixture f;
    ServerSettingsWindow window(nullptr, f.folder.path());
    window.field("host").setText(QStringLiteral("db.shop.example"));
    window.field("port").setText(QStringLiteral("5433"));
    window.field("dbname").setText(QStringLiteral("ledger"));
    window.field("sslrootcert").setText(QStringLiteral("/etc/ssl/shop-ca.pem"));
    window.field("desk").setText(QStringLiteral("前台1"));
    window.saveButton().click();
    const auto saved = serverAddressOf(f.folder.path());
    QVERIFY2(saved.has_value(), qPrintable(window.result().text()));
    QCOMPARE(saved->port, 5433);
    QCOMPARE(saved->desk, QStringLiteral("前台1"));
    // Opened again, the window shows what was saved; every field emptied and saved, the folder's file is the ledger.
    ServerSettingsWindow again(nullptr, f.folder.path());
    QCOMPARE(again.field("sslrootcert").text(), QStringLiteral("/etc/ssl/shop-ca.pem"));
    for (const char *key : {"host", "port", "dbname", "sslrootcert", "desk"})
        again.field(key).clear();
    again.saveButton().click();
    QVERIFY(!QFile::exists(serverSettingsPath(f.folder.path())));
}

QTEST_MAIN(TestServerWindow)
#include "test_server_window.moc"
