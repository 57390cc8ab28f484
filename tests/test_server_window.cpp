// The windows on a ledger kept on a server, against a private server of the test's own: the server's settings
// window under 设置选项, and the main window beside another desk on the same server.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"
#include "support/PgTestServer.h"

#include "app/ServerSettingsWindow.h"
#include "app/TMainForm.h"
#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/ServerAddress.h"
#include "ledger/EntryPanel.h"

#include "ui_EntryPanel.h"

#include <QApplication>
#include <QComboBox>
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
    void anotherDeskOnTheSameServer();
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

// This desk's main window and another desk on one server: the other desk's new line shows without a click; a line
// this desk opened and the other desk changed meanwhile is not overwritten, and the message shows it as it is now.
void TestServerWindow::anotherDeskOnTheSameServer()
{
    PgTestServer server;
    QVERIFY2(server.started(), qPrintable(server.problem()));
    const ServerAddress address = server.newLedger();
    Fixture f(false);
    Tdmfm otherDesk(address);
    f.dataModule = std::make_unique<Tdmfm>(address); // made last: the data module of this run, the window's
    TMainForm form;
    form.setSignInId(-1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const vadev::test::MainWindowControls controls(form);
    controls.refreshButton->click();
    Dataset &view = f.dm().ledgerView();
    QCOMPARE(view.recordCount(), 0);

    const qint64 id = otherDesk.ledger().append({{QStringLiteral("a"), QStringLiteral("收入")},
                                                 {QStringLiteral("day1"), QStringLiteral("2024-03-01")},
                                                 {QStringLiteral("b"), QStringLiteral("对方新增")},
                                                 {QStringLiteral("1"), 5.0},
                                                 {QStringLiteral("2"), 5.0},
                                                 {QStringLiteral("3"), 0.0},
                                                 {QStringLiteral("4"), 0.0},
                                                 {QStringLiteral("5"), 0.0},
                                                 {QStringLiteral("6"), 0.0}});
    QTRY_COMPARE_WITH_TIMEOUT(controls.DBGrid1->model()->rowCount(), 1, 5000);
    QCOMPARE(view.fieldValue(QStringLiteral("b")).toString(), QStringLiteral("对方新增"));

    controls.DBGrid1->setFocus();
    QTest::keyClick(controls.DBGrid1, Qt::Key_Return); // opens the line in the entry panel
    Ui::EntryPanel &panel = form.entryPanel().ui();
    QTRY_VERIFY(panel.modifyButton->isVisible());
    panel.summaryBox->setEditText(QStringLiteral("本机修改"));
    PgConnection other(address);
    other.open();
    other.exec("UPDATE data SET b = '对方修改' WHERE id = $1", {id});
    f.dialogs->answerNext(Ok);
    panel.modifyButton->click();
    const QString message = f.dialogs->lastText();
    QVERIFY2(message.startsWith(QStringLiteral("这条记录已被其他用户修改，")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("对方修改")), qPrintable(message));
    QCOMPARE(other.exec("SELECT b FROM data WHERE id = $1", {id}).text(0, 0), QStringLiteral("对方修改"));
    // The panel holds their line now: this desk's next modify of it is written.
    panel.summaryBox->setEditText(QStringLiteral("本机再改"));
    f.dialogs->answerNext(Ok);
    panel.modifyButton->click();
    QCOMPARE(f.dialogs->lastText(), QStringLiteral("修改数据成功！"));
    QCOMPARE(other.exec("SELECT b FROM data WHERE id = $1", {id}).text(0, 0), QStringLiteral("本机再改"));

    // The panel's lists, read when it opens, take in a summary and a unit another desk wrote first, without
    // reopening; what is being typed meanwhile stays.
    QTest::keyClick(controls.DBGrid1, Qt::Key_Return);
    QTRY_VERIFY(panel.modifyButton->isVisible());
    QVERIFY(panel.summaryBox->findText(QStringLiteral("本机再改")) >= 0);
    panel.unitBox->setEditText(QStringLiteral("打字中"));
    otherDesk.ledger().append({{QStringLiteral("a"), QStringLiteral("支出")},
                               {QStringLiteral("day1"), QStringLiteral("2024-03-02")},
                               {QStringLiteral("b"), QStringLiteral("对方摘要")},
                               {QStringLiteral("c"), QStringLiteral("对方单位")}});
    QTRY_VERIFY_WITH_TIMEOUT(panel.summaryBox->findText(QStringLiteral("对方摘要")) >= 0, 5000);
    QVERIFY(panel.unitBox->findText(QStringLiteral("对方单位")) >= 0);
    QCOMPARE(panel.unitBox->currentText(), QStringLiteral("打字中"));
}

QTEST_MAIN(TestServerWindow)
#include "test_server_window.moc"
