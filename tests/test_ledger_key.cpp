// A key per ledger: what a thief holding the files gets, what another desk needs, and moving an old ledger.
#include "support/Fixture.h"

#include "app/KeyMoveOffer.h"
#include "app/WorkingLedger.h"
#include "backup/AutoBackup.h"
#include "data/AccountStore.h"
#include "data/LedgerFile.h"
#include "data/LedgerKeys.h"
#include "data/LedgerSecret.h"
#include "data/PasswordHash.h"
#include "data/SessionLog.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "platform/Error.h"
#include "platform/RecoveryCodeWindow.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vadev;
using vadev::test::Fixture;
using vadev::test::MemorySecretStore;

namespace {
// What a ledger file holds, in an order that does not depend on the file: lines, accounts and sign-ins.
QStringList content(const QString &path, const QByteArray &key)
{
    Connection connection;
    connection.openReadOnly(path, key);
    QStringList rows;
    for (const char *sql : {"SELECT id, a, day1, b, c, \"1\", \"6\" FROM data ORDER BY id",
                            "SELECT username, passwd FROM userdb ORDER BY username", "SELECT * FROM rz ORDER BY id"}) {
        Statement statement(connection, QString::fromLatin1(sql));
        while (statement.step()) {
            QStringList fields;
            for (int i = 0; i < statement.columnCount(); ++i)
                fields << statement.value(i).toString();
            rows << fields.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// A ledger with a line, a second operator and a sign-in, under key.
void makeLedger(const QString &path, const QByteArray &key)
{
    createDatabase(path, key);
    Connection connection;
    connection.open(path, key);
    connection.exec(QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",o) "
                                   "VALUES ('收入','2010-09-01','货款','华兴',100,100,0,0,0,0,'1')"));
    connection.exec(QStringLiteral("INSERT INTO userdb VALUES ('张三', ?)"), {hashPassword(QStringLiteral("602"))});
    connection.exec(QStringLiteral("INSERT INTO rz (username, btime) VALUES ('张三', '2010-09-01 08:00:00')"));
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TestLedgerKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recoveryCodes_data();
    void recoveryCodes();
    void stolenFilesNeedTheCode();
    void restoreFromAnotherLedger();
    void oldKeyLedgerMoves_data();
    void oldKeyLedgerMoves();
    void failedMoveKeepsOldLedger();
    void privateFileStore();
    void recoveryCodeWindowPrints();

private:
    QByteArray m_environmentKey;
};

void TestLedgerKey::initTestCase()
{
    // These tests are about the program's own keys: the tests' fixed key would stand in for all of them.
    m_environmentKey = qgetenv("VADEV_DB_KEY");
    qunsetenv("VADEV_DB_KEY");
}

void TestLedgerKey::cleanupTestCase()
{
    if (!m_environmentKey.isEmpty())
        qputenv("VADEV_DB_KEY", m_environmentKey);
}

void TestLedgerKey::recoveryCodes_data()
{
    QTest::addColumn<QString>("typed"); // %1 is the code as shown
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as shown") << "%1" << true;
    QTest::newRow("lower case, blanks, no dashes") << "lower" << true;
    QTest::newRow("O for 0 and l for 1") << "lookalike" << true;
    QTest::newRow("one letter changed") << "changed" << false;
    QTest::newRow("a group left out") << "short" << false;
    QTest::newRow("a letter the code never uses") << "U" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLedgerKey::recoveryCodes()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const LedgerSecret secret = LedgerSecret::generate();
    const QString code = secret.recoveryCode();
    QCOMPARE(code.size(), 39); // eight groups of four
    QVERIFY(code.contains(QRegularExpression(QStringLiteral("^([0-9A-HJKMNP-TV-Z]{4}-){7}[0-9A-HJKMNP-TV-Z]{4}$"))));
    QString text = typed.contains(QLatin1String("%1")) ? typed.arg(code) : typed;
    if (typed == QLatin1String("lower"))
        text = code.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
    else if (typed == QLatin1String("lookalike"))
        text = QString(code).replace(QLatin1Char('0'), QLatin1Char('O')).replace(QLatin1Char('1'), QLatin1Char('l'));
    else if (typed == QLatin1String("changed"))
        text = QString(code).replace(0, 1, code.at(0) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A'));
    else if (typed == QLatin1String("short"))
        text = code.left(34);
    else if (typed == QLatin1String("U"))
        text = QString(code).replace(0, 1, QLatin1Char('U'));
    const std::optional<LedgerSecret> read = LedgerSecret::fromRecoveryCode(text);
    QCOMPARE(read.has_value(), accepted);
    if (accepted) {
        QVERIFY(*read == secret);
        QCOMPARE(read->databaseKey(), secret.databaseKey());
    }
    // The file's key is derived, not the code, and never the old default.
    QVERIFY(!secret.databaseKey().contains(code.toLatin1()));
    QVERIFY(secret.databaseKey() != oldDefaultKey());
    QVERIFY(LedgerSecret::generate().databaseKey() != secret.databaseKey());
}

void TestLedgerKey::stolenFilesNeedTheCode()
{
    Fixture f(false);
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    QString code;
    QByteArray key;
    {
        // A new ledger: the lost-code warning comes before the code, which is kept on this desk.
        f.dialogs->answerNext(Yes);
        QString message;
        const std::unique_ptr<Tdmfm> dm = openWorkingLedger(nullptr, &message);
        QVERIFY2(dm, qPrintable(message));
        QCOMPARE(f.dialogs->shownCodes.size(), 1);
        code = f.dialogs->shownCodes.first();
        QVERIFY(f.dialogs->lastText().contains(QStringLiteral("恢复码丢失，账本和它的所有备份就再也打不开了")));
        QCOMPARE(f.secrets->held.values(), QStringList{code});
        key = dm->key();
        QCOMPARE(key, LedgerSecret::fromRecoveryCode(code)->databaseKey());
        // A manual backup, an automatic one and a restore's kept copy, each made as the program makes them.
        ledgerFile(key)->copy(ledger, f.path(QStringLiteral("manual.mdb")));
        const std::unique_ptr<LedgerFile> engine = ledgerFile(key);
        QCOMPARE(AutoBackup(ledger, *engine, *f.clock).write(), QString());
        dm->disconnect();
        const QString kept =
            engine->openRestoreSource(f.path(QStringLiteral("manual.mdb")))->restoreOver(ledger, f.clock->now());
        QVERIFY(!kept.isEmpty());
        QVERIFY(QFile::rename(kept, f.path(QStringLiteral("kept.mdb"))));
        QVERIFY(QFile::rename(AutoBackup(ledger, *engine, *f.clock).folder() + QStringLiteral("/data-2010-09-16.mdb"),
                              f.path(QStringLiteral("automatic.mdb"))));
    }
    // A thief with the files and the published key, or no key, reads nothing; the code opens each on a desk
    // that never saw them.
    for (const char *name : {"data.mdb", "manual.mdb", "automatic.mdb", "kept.mdb"}) {
        const QString file = f.path(QString::fromLatin1(name));
        QVERIFY2(!keyOpens(file, oldDefaultKey(), true), name);
        QVERIFY2(!keyOpens(file, QByteArray("x'") + QByteArray(64, '0') + "'", true), name);
        MemorySecretStore otherDesk;
        QVERIFY2(!LedgerKeys(otherDesk).find(file, true), name);
        f.dialogs->typedCodes = {code};
        const std::optional<LedgerKey> found = LedgerKeys(otherDesk).obtain(nullptr, file, true, false);
        QVERIFY2(found && found->key == key, name);
        QVERIFY(otherDesk.held.isEmpty()); // a restore source's code is not kept
    }
    // The second desk sharing the ledger: a mistyped code and another ledger's code are told apart, the right one
    // is kept, and the next start asks nothing.
    f.secrets->held.clear();
    f.dialogs->codeRequests.clear();
    QString mistyped = code;
    mistyped[0] = code.at(0) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    f.dialogs->typedCodes = {mistyped, LedgerSecret::generate().recoveryCode(), code};
    QString message;
    std::unique_ptr<Tdmfm> dm = openWorkingLedger(nullptr, &message);
    QVERIFY2(dm, qPrintable(message));
    QCOMPARE(f.dialogs->codeRequests.size(), 3);
    QVERIFY(f.dialogs->codeRequests.at(0).problem.isEmpty());
    QVERIFY(f.dialogs->codeRequests.at(1).problem.contains(QStringLiteral("抄错")));
    QVERIFY(f.dialogs->codeRequests.at(2).problem.contains(QStringLiteral("另一个账本")));
    dm.reset();
    dm = openWorkingLedger(nullptr, &message);
    QVERIFY(dm);
    QCOMPARE(f.dialogs->codeRequests.size(), 3);
    // Giving up opens nothing.
    dm.reset();
    f.secrets->held.clear();
    f.dialogs->clear();
    QVERIFY(!openWorkingLedger(nullptr, &message));
}

void TestLedgerKey::restoreFromAnotherLedger()
{
    // A backup of another ledger comes in with its code; the ledger and the kept copy stay under the ledger's key.
    Fixture f(false);
    const LedgerSecret mine = LedgerSecret::generate();
    const LedgerSecret theirs = LedgerSecret::generate();
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    const QString source = f.path(QStringLiteral("other.mdb"));
    createDatabase(ledger, mine.databaseKey());
    makeLedger(source, theirs.databaseKey());
    f.dialogs->typedCodes = {theirs.recoveryCode()};
    const std::optional<LedgerKey> sourceKey =
        LedgerKeys(*f.secrets).obtain(nullptr, source, true, false, {mine.databaseKey()});
    QVERIFY(sourceKey);
    const std::unique_ptr<RestoreSource> restore =
        ledgerFile(mine.databaseKey())->openRestoreSource(source, sourceKey->key);
    QCOMPARE(restore->problem(), QString());
    const QString kept = restore->restoreOver(ledger, f.clock->now());
    QCOMPARE(content(ledger, mine.databaseKey()), content(source, theirs.databaseKey()));
    QVERIFY(!keyOpens(ledger, theirs.databaseKey(), true));
    QVERIFY(keyOpens(kept, mine.databaseKey(), true));
    QVERIFY(!keyOpens(kept, oldDefaultKey(), true));
}

void TestLedgerKey::oldKeyLedgerMoves_data()
{
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("moved");
    QTest::newRow("administrator moves it") << QStringLiteral("超级管理员") << Yes << true;
    QTest::newRow("administrator declines") << QStringLiteral("超级管理员") << No << false;
    QTest::newRow("an operator is not asked") << QStringLiteral("张三") << Yes << false;
}

void TestLedgerKey::oldKeyLedgerMoves()
{
    QFETCH(QString, operatorName);
    QFETCH(MsgButton, answer);
    QFETCH(bool, moved);
    Fixture f(false);
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    makeLedger(ledger, oldDefaultKey());
    // The ledger's automatic backup and a restore's kept copy, under the old key as well.
    {
        const std::unique_ptr<LedgerFile> engine = ledgerFile(oldDefaultKey());
        QCOMPARE(AutoBackup(ledger, *engine, *f.clock).write(), QString());
        engine->copy(ledger, keptLedgerName(ledger, f.clock->now()));
    }
    const QStringList before = content(ledger, oldDefaultKey());
    const QStringList filesBefore = filesIn(f.path({})) + filesIn(AutoBackup::folderFor(ledger));

    // An old ledger opens as before, under the old key, without a question.
    QString message;
    std::unique_ptr<Tdmfm> dm = openWorkingLedger(nullptr, &message);
    QVERIFY2(dm, qPrintable(message));
    QCOMPARE(dm->key(), oldDefaultKey());
    QVERIFY(f.dialogs->codeRequests.isEmpty());

    const bool asked = KeyMoveOffer::applies(*dm, operatorName, *f.settings);
    QCOMPARE(asked, operatorName == QStringLiteral("超级管理员"));
    int reopened = 0;
    if (asked) {
        f.dialogs->answerNext(answer);
        KeyMoveOffer::run(nullptr, *dm, *f.settings, [&] { ++reopened; });
        QCOMPARE(reopened, moved ? 1 : 0);
    }
    // Asked once per ledger, whatever the answer.
    QVERIFY(!KeyMoveOffer::applies(*dm, operatorName, *f.settings));

    const QStringList copies = {ledger, AutoBackup::folderFor(ledger) + QStringLiteral("/data-2010-09-16.mdb"),
                                keptLedgerName(ledger, f.clock->now())};
    if (!moved) {
        for (const QString &file : copies)
            QVERIFY(keyOpens(file, oldDefaultKey(), true));
        return;
    }
    // Nothing lost, the data module works on under the new key, every copy moved, no old-key file and no
    // temporary file left, and the recovery code shown after the warning.
    QCOMPARE(f.secrets->held.size(), 1);
    const QByteArray newKey = LedgerSecret::fromRecoveryCode(f.secrets->held.first())->databaseKey();
    QCOMPARE(dm->key(), newKey);
    QVERIFY(dm->connected());
    QCOMPARE(content(ledger, newKey), before);
    for (const QString &file : copies) {
        QVERIFY2(!keyOpens(file, oldDefaultKey(), true), qPrintable(file));
        QVERIFY2(keyOpens(file, newKey, true), qPrintable(file));
    }
    QCOMPARE(filesIn(f.path({})) + filesIn(AutoBackup::folderFor(ledger)), filesBefore);
    QCOMPARE(f.dialogs->shownCodes, QStringList{f.secrets->held.first()});
    const QStringList texts = f.dialogs->texts();
    QVERIFY(texts.at(texts.size() - 2).contains(QStringLiteral("恢复码丢失")));
    QVERIFY(texts.last().contains(QStringLiteral("请重新备份")));
    // The next start finds the key on this desk.
    dm.reset();
    dm = openWorkingLedger(nullptr, &message);
    QVERIFY(dm);
    QCOMPARE(dm->key(), newKey);
}

void TestLedgerKey::failedMoveKeepsOldLedger()
{
    // The desk cannot keep the new key: the ledger stays as it was, under the old key, and no file is left.
    Fixture f(false);
    const QString ledger = f.path(QStringLiteral("data.mdb"));
    makeLedger(ledger, oldDefaultKey());
    const QStringList before = content(ledger, oldDefaultKey());
    const QStringList filesBefore = filesIn(f.path({}));
    f.secrets->failing = true;
    Tdmfm dm(ledger, oldDefaultKey());
    f.dialogs->answerNext(Yes);
    int reopened = 0;
    KeyMoveOffer::run(nullptr, dm, *f.settings, [&] { ++reopened; });
    QCOMPARE(reopened, 1);
    QVERIFY(dm.connected());
    QCOMPARE(dm.key(), oldDefaultKey());
    QVERIFY(f.dialogs->lastText().contains(QStringLiteral("内容没有改动")));
    QCOMPARE(content(ledger, oldDefaultKey()), before);
    QCOMPARE(filesIn(f.path({})), filesBefore);
    QVERIFY(f.dialogs->shownCodes.isEmpty());
}

void TestLedgerKey::privateFileStore()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("config/vorvik/vadev-ledger-keys"));
    const std::unique_ptr<SecretStore> store = privateFileSecretStore(file);
    QCOMPARE(store->secrets(), QStringList());
    store->keep(QStringLiteral("a"), QStringLiteral("账本 A"), QStringLiteral("CODE-A"));
    store->keep(QStringLiteral("b"), QStringLiteral("账本\tB"), QStringLiteral("CODE-B"));
    store->keep(QStringLiteral("a"), QStringLiteral("账本 A"), QStringLiteral("CODE-A2"));
    QCOMPARE(privateFileSecretStore(file)->secrets(),
             (QStringList{QStringLiteral("CODE-B"), QStringLiteral("CODE-A2")}));
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0600u);
    QCOMPARE(filesIn(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("vadev-ledger-keys")});

    // What someone else could have written or read is never taken: a link, a file others may read.
    const QString planted = folder.filePath(QStringLiteral("planted"));
    QFile::copy(file, planted);
    const QString linked = folder.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(planted, linked));
    QVERIFY_THROWS_EXCEPTION(Error, privateFileSecretStore(linked)->secrets());
    QVERIFY(QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY_THROWS_EXCEPTION(Error, privateFileSecretStore(planted)->secrets());
}

void TestLedgerKey::recoveryCodeWindowPrints()
{
    // The code on screen can be selected and copied, and the printed page carries it whole.
    const QString code = LedgerSecret::generate().recoveryCode();
    RecoveryCodeWindow window(nullptr, QStringLiteral("/home/shop/data.mdb"), code);
    auto *label = window.findChild<QLabel *>(QStringLiteral("recoveryCode"));
    QVERIFY(label);
    QCOMPARE(label->text(), code);
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("code.pdf"));
    {
        QPdfWriter writer(pdf);
        window.paintPage(writer);
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed =
        QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(printed.contains(code), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("/home/shop/data.mdb")));
}

QTEST_MAIN(TestLedgerKey)
#include "test_ledger_key.moc"
