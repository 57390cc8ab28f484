// The backup window on a ledger kept on a server, against a private server of the test's own: a restore runs
// beside the window with its bar moving, the lines arrive on the server, and another desk is told to read again.
#include "support/BackupWindowControls.h"
#include "support/Fixture.h"
#include "support/PgTestServer.h"

#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/ServerAddress.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vadev;
using vadev::test::backupWindows;
using vadev::test::child;
using vadev::test::Fixture;
using vadev::test::PgTestServer;

class TestBackupServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoreOntoTheServer();
};

void TestBackupServer::restoreOntoTheServer()
{
    PgTestServer server;
    QVERIFY2(server.started(), qPrintable(server.problem()));
    const ServerAddress address = server.newLedger();
    Fixture f(false);
    writeServerAddress(f.folder.path(), address);
    const QString source = f.path(QStringLiteral("backup.mdb"));
    createDatabase(source, databaseKey());
    {
        Connection file;
        file.open(source, databaseKey());
        addDemoLines(file, 30000);
    }
    // Another desk with the ledger on its screen, and this desk's main window.
    Tdmfm otherDesk(address);
    otherDesk.ledger().load(otherDesk.ledgerView(), LedgerQuery::allLines());
    QSignalSpy reloadWanted(&otherDesk, &Tdmfm::ledgerChangedElsewhere);
    f.dataModule = std::make_unique<Tdmfm>(address); // made last: the data module of this run
    f.dm().ledger().append({{QStringLiteral("a"), QStringLiteral("收入")},
                            {QStringLiteral("day1"), QStringLiteral("2024-01-01")},
                            {QStringLiteral("b"), QStringLiteral("恢复前")}});
    TMainForm form;
    form.setSignInId(-1);
    child<QAbstractButton>(&form, "backupButton").click();
    Tbeifen *window = backupWindows().value(0);
    QVERIFY(window);
    child<QLineEdit>(window, "Edit2").setText(source);
    auto &bar = child<QProgressBar>(window, "restoreProgress");
    int ticks = 0;
    QSet<int> valuesShown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (bar.isVisibleTo(window) && bar.maximum() > 0)
            valuesShown << bar.value();
    });
    timer.start(0);
    f.dialogs->clear();
    f.dialogs->answerNext(Yes); // the question with both ledgers' figures
    child<QAbstractButton>(window, "BitBtn5").click();
    timer.stop();
    QVERIFY2(f.dialogs->lastText().startsWith(QStringLiteral("数据库恢复成功！")), qPrintable(f.dialogs->lastText()));
    QVERIFY(ticks > 0); // the window went on with its events
    QVERIFY2(valuesShown.size() >= 2, qPrintable(QString::number(valuesShown.size()))); // and the bar moved
    PgConnection check(address);
    check.open();
    QCOMPARE(check.exec("SELECT count(*) FROM data").integer(0, 0), 30000);
    QCOMPARE(check.exec("SELECT count(*) FROM data WHERE b = '恢复前'").integer(0, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reloadWanted.count() >= 1, 5000);
    // What the server held before is kept beside the ledger's settings, and only that.
    Connection kept;
    kept.openReadOnly(f.path(keptLedgerName(Tdmfm::defaultDatabasePath(), f.clock->now())), databaseKey());
    Statement keptLines(kept, QStringLiteral("SELECT group_concat(b) FROM data"));
    QVERIFY(keptLines.step());
    QCOMPARE(keptLines.value(0).toString(), QStringLiteral("恢复前"));
    window->close();
}

QTEST_MAIN(TestBackupServer)
#include "test_backup_server.moc"
