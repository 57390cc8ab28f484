// The ledger on a database server beside the ledger in its file: one table of cases for the stores' contract run
// on both engines, then what only the server has (row versions between desks, an insert sent twice, notices from
// other desks, a broken connection, the schema's owner, the settings file and the server's error codes), and the
// kept totals of both engines against a sum of the lines.
#include "support/PgTestServer.h"

#include "data/AccountStore.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/LedgerFile.h"
#include "data/LedgerStore.h"
#include "data/PasswordHash.h"
#include "data/SessionLog.h"
#include "data/Tdmfm.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgLedgerStore.h"
#include "data/postgres/PgMessages.h"
#include "data/postgres/ServerAddress.h"
#include "data/postgres/ServerLedgerFile.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/LedgerRestore.h"
#include "data/sqlite/Schema.h"
#include "ledger/BackgroundLoad.h"
#include "ledger/FooterSums.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace vadev;
using vadev::test::PgTestServer;

// Lets LedgerQuery values travel through QTest data rows, which queries_data needs for its
// addColumn<LedgerQuery> and queries for its QFETCH.
Q_DECLARE_METATYPE(vadev::LedgerQuery)

namespace {
// Shared by every test. initTestCase creates it and cleanupTestCase deletes it, so Ledger, the
// tests that cut connections and deskCannotChangeTheSchema all depend on initTestCase having run
// first.
PgTestServer *server = nullptr;

// A fresh ledger of one engine that any number of desks open.
class Ledger {
public:
    // Only the exact engine name "server" puts the ledger on the shared server. Any other name,
    // "file" included, creates a database file named data.mdb in this object's temporary folder
    // with databaseKey().
    explicit Ledger(const QString &engine) : m_onServer(engine == QLatin1String("server"))
    {
        if (m_onServer)
            m_address = server->newLedger();
        else
            createDatabase(m_folder.filePath(QStringLiteral("data.mdb")), databaseKey());
    }
    // Each call builds a new Tdmfm over the same ledger, so two calls give two independent desks.
    // openLedgerTable runs before the desk is returned, so callers can use ledger() and
    // ledgerView() at once.
    std::unique_ptr<Tdmfm> openDesk() const
    {
        auto desk = m_onServer ? std::make_unique<Tdmfm>(m_address)
                               : std::make_unique<Tdmfm>(m_folder.filePath(QStringLiteral("data.mdb")));
        desk->openLedgerTable();
        return desk;
    }
    const ServerAddress &address() const { return m_address; }
    bool onServer() const { return m_onServer; }
    // Puts the ledger file at source in place of this ledger, as the backup window's restore does.
    void restoreFrom(const QString &source) const
    {
        // The temporary folder stands in for the desk's data folder for both engines, and the
        // restore target is always data.mdb inside it.
        const QString folder = m_folder.path();
        std::unique_ptr<LedgerFile> engine;
        // serverLedgerFile is handed only the folder, so the server address is written into that
        // folder before the engine is made.
        if (m_onServer) {
            writeServerAddress(folder, m_address);
            engine = serverLedgerFile(folder, databaseKey());
        } else {
            engine = sqliteLedgerFile(databaseKey());
        }
        const auto from = engine->openRestoreSource(source);
        // A failing QCOMPARE inside this helper returns only from restoreFrom. The calling test
        // keeps running, and the failure is already recorded.
        QCOMPARE(from->problem(), QString());
        // The restore time is the current time. The name of any kept copy depends on it (see
        // keptLedgerName in oneRestoreAtATime).
        from->restoreOver(m_folder.filePath(QStringLiteral("data.mdb")), QDateTime::currentDateTime());
    }

private:
    // Fixed at construction; it decides both where openDesk connects and which LedgerFile engine
    // restoreFrom uses.
    bool m_onServer;
    // Deleted together with the Ledger, taking the file ledger, and anything a restore kept beside
    // it, along with it.
    QTemporaryDir m_folder;
    // Filled only for the server engine; a file ledger leaves it default-constructed.
    ServerAddress m_address;
};

// Builds one ledger line as a field map: category under "a", day under "day1", summary under "b",
// unit under "c". The income goes to both "1" and "2", "3" to "6" are zero, and "o" is "1".
// Callers overwrite single keys when they need a missing value.
QVariantMap line(const QString &day, const QString &summary, const QString &unit, double income = 0,
                 const QString &category = QStringLiteral("收入"))
{
    // The category default is the one that the "expense" query row in queries_data does not match.
    return {{QStringLiteral("a"), category},
            {QStringLiteral("day1"), day},
            {QStringLiteral("b"), summary},
            {QStringLiteral("c"), unit},
            {QStringLiteral("1"), income},
            {QStringLiteral("2"), income},
            {QStringLiteral("3"), 0.0},
            {QStringLiteral("4"), 0.0},
            {QStringLiteral("5"), 0.0},
            {QStringLiteral("6"), 0.0},
            {QStringLiteral("o"), QStringLiteral("1")}};
}

// Returns one field of every record, in the view's row order, as strings. This is how each test
// compares the view against an expected list.
QStringList column(const Dataset &view, const char *field)
{
    QStringList values;
    const int f = view.fieldIndex(QLatin1String(field));
    for (int row = 0; row < view.recordCount(); ++row)
        values << view.value(row, f).toString();
    return values;
}

// Adds only the column; each caller adds its own rows.
void addEngines()
{
    QTest::addColumn<QString>("engine");
}

// Prefixes the engine so rows from both engines get unique names, e.g. "file" with "absent" gives
// "file absent".
QString engineRowName(const QString &engine, const char *name)
{
    return engine + QLatin1Char(' ') + QLatin1String(name);
}
} // namespace

class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void queries_data();
    void queries();
    void lists_data();
    void lists();
    // Reuses the two rows named "file" and "server", so the test runs once per engine.
    void textsComeBackAsWritten_data() { lists_data(); }
    void textsComeBackAsWritten();
    void lostUpdate_data();
    void lostUpdate();
    void accounts_data();
    void accounts();

    void appendAllIsWhole();
    void insertSentTwiceIsStoredOnce();
    void sessionLogPerDesk();
    void otherDesksChangesArrive_data();
    void otherDesksChangesArrive();
    void brokenConnectionReloadsEverything();
    void backgroundReadKeepsAnotherDesksLine();
    void fileToServerToFile();
    void deskCannotChangeTheSchema();
    void oneRestoreAtATime();
    void networkOnlyOverVerifiedTls();
    void keptTotalsEqualTheLines_data();
    void keptTotalsEqualTheLines();
    void keptTotalsNotKeptForOddValues();
    void settings_data();
    void settings();
    void settingsFileMustBePrivate();
    void serverErrorsSaySentences_data();
    void serverErrorsSaySentences();
};

// One server is started for the whole run. If it fails to start, QVERIFY2 in initTestCase aborts
// every test, with the server's own problem text.
void TestServer::initTestCase()
{
    server = new PgTestServer;
    QVERIFY2(server->started(), qPrintable(server->problem()));
}

void TestServer::cleanupTestCase()
{
    delete server;
    server = nullptr;
}

// Each row names an engine, a query, and the summaries that query must return in order. Every case
// is added once per engine, so both stores answer the same table.
void TestServer::queries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<LedgerQuery>("query");
    QTest::addColumn<QStringList>("summaries");
    // Starts from a default-constructed LedgerQuery and applies one change, so each row differs
    // from the default only in the fields its lambda sets.
    const auto query = [](auto change) {
        LedgerQuery q;
        change(q);
        return q;
    };
    for (const QString &engine : {QStringLiteral("file"), QStringLiteral("server")}) {
        // Returns the QTestData so the query and the expected summaries can be streamed after the
        // engine.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engineRowName(engine, name))) << engine;
        };
        // Traced from the lines queries() writes: 01-01, 01-31, then the two 02-29 lines in the
        // order they were written, then 03-01 and 03-02.
        row("all, date then key") << LedgerQuery::allLines()
                                  << QStringList{"房租", "VIP 客户", "vip 会员", "ＶＩＰ", "50%", "大米 销售"};
        // The fullwidth spelling is not matched: only ASCII letters compare without case.
        row("ASCII case folded only") << query([](LedgerQuery &q) { q.summaryContains = QStringLiteral("Vip"); })
                                      << QStringList{"VIP 客户", "vip 会员"};
        // A percent sign in the search text matches itself, not as a wildcard, so only the one
        // summary holding it is found.
        row("percent is literal") << query([](LedgerQuery &q) { q.summaryContains = QStringLiteral("%"); })
                                  << QStringList{"50%"};
        row("two Chinese characters") << query([](LedgerQuery &q) { q.summaryContains = QStringLiteral("大米"); })
                                      << QStringList{"大米 销售"};
        row("absent") << query([](LedgerQuery &q) { q.summaryContains = QStringLiteral("没有"); }) << QStringList{};
        // With unitWhole, the unit must equal the text. The longer unit on the 03-01 line, which
        // starts with the same characters, is not matched.
        row("whole unit") << query([](LedgerQuery &q) {
            q.unitContains = QStringLiteral("华兴");
            q.unitWhole = true;
        }) << QStringList{"房租"};
        // Both ends are included. 2024-02-29 exists because 2024 is a leap year, and it
        // contributes both of its lines.
        row("dates inclusive") << query([](LedgerQuery &q) {
            q.from = QDate(2024, 1, 31);
            q.to = QDate(2024, 2, 29);
        }) << QStringList{"VIP 客户", "vip 会员", "ＶＩＰ"};
        // Only the line written with the other category in queries() is an expense.
        row("expense") << query([](LedgerQuery &q) { q.category = LedgerQuery::Expense; }) << QStringList{"房租"};
    }
}

// Writes six lines, then checks that the query gives the same summaries through a full load,
// through a newest-first partial load finished in the background, and through a query typed while
// that background read is running.
void TestServer::queries()
{
    QFETCH(QString, engine);
    QFETCH(LedgerQuery, query);
    QFETCH(QStringList, summaries);
    const Ledger ledger(engine);
    const auto desk = ledger.openDesk();
    LedgerStore &store = desk->ledger();
    // Written out of date order, two on one day: the order read is date, then key.
    store.append(line(QStringLiteral("2024-03-01"), QStringLiteral("50%"), QStringLiteral("华兴商行")));
    store.append(line(QStringLiteral("2024-02-29"), QStringLiteral("vip 会员"), QStringLiteral("b")));
    store.append(
        line(QStringLiteral("2024-01-01"), QStringLiteral("房租"), QStringLiteral("华兴"), 0, QStringLiteral("支出")));
    store.append(line(QStringLiteral("2024-01-31"), QStringLiteral("VIP 客户"), QStringLiteral("a")));
    store.append(line(QStringLiteral("2024-02-29"), QStringLiteral("ＶＩＰ"), QStringLiteral("c")));
    store.append(line(QStringLiteral("2024-03-02"), QStringLiteral("大米 销售"), QStringLiteral("d")));
    Dataset &view = desk->ledgerView();
    // A full load with the query replaces whatever the view held.
    store.load(view, query);
    QCOMPARE(column(view, "b"), summaries);
    // First the newest two lines and one more (which tells there are more), then every line read apart.
    store.loadNewest(view, query, 2);
    // loadNewest with 2 brings the newest two lines plus one more, so at most three come back.
    // With six results that is mid(3), the last three; with one or two results it is all of them.
    QCOMPARE(column(view, "b"), summaries.mid(std::max(0, int(summaries.size()) - 3)));
    // Only when more than two lines match is there a third to show the view holds just the newest.
    // With exactly three matches, all three arrive yet newestOnly is still true.
    QCOMPARE(view.newestOnly(), summaries.size() > 2);
    // Started only when the view is partial; a view that already holds every line has nothing left
    // to read.
    BackgroundLoad background;
    if (view.newestOnly()) {
        QVERIFY(background.start(store, view, query));
        background.finishNow();
    }
    QVERIFY(!view.newestOnly());
    QCOMPARE(column(view, "b"), summaries);
    // After the full read, the view's stamp matches the store's, which is what marks it as
    // current.
    QCOMPARE(view.loadStamp(), store.changeStamp());
    // A query typed while the whole ledger is read apart goes to the store; once every line is in, it is answered
    // from them, with the same lines either way.
    store.loadNewest(view, LedgerQuery::allLines(), 2);
    QVERIFY(background.start(store, view, LedgerQuery::allLines()));
    // Gives the background read a chance to start before the query is typed, so the query really
    // arrives mid-read.
    QCoreApplication::processEvents(); // the read begins
    store.load(view, query);
    QCOMPARE(column(view, "b"), summaries);
    background.finishNow();
    // Once the background read has finished, the view must hold every line and still show the
    // query typed during the read, not the allLines the read was started with.
    QVERIFY(holdsEveryLine(view, store));
    QCOMPARE(view.shownQuery(), query);
    QCOMPARE(column(view, "b"), summaries);
}

// Rows named after the engine alone; accounts_data and textsComeBackAsWritten_data reuse them.
void TestServer::lists_data()
{
    addEngines();
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}

void TestServer::lists()
{
    QFETCH(QString, engine);
    const Ledger ledger(engine);
    const auto desk = ledger.openDesk();
    LedgerStore &store = desk->ledger();
    // Five summaries on one day, two of them differing only in ASCII case.
    for (const char *summary : {"VIP", "vip", "乙", "甲", "Apple"})
        store.append(line(QStringLiteral("2024-01-01"), QString::fromUtf8(summary), QStringLiteral("u")));
    // line() would put an empty QString under "b", so it is replaced by an invalid QVariant to
    // store a missing summary.
    QVariantMap noSummary = line(QStringLiteral("2024-01-01"), QString(), QStringLiteral("u"));
    noSummary[QStringLiteral("b")] = QVariant();
    store.append(noSummary);
    QStringList summaries = store.summaries();
    // Six lines give five entries: the missing summary comes back once as an empty string, and the
    // two spellings of one word merge.
    QCOMPARE(summaries.size(), 5);
    QCOMPARE(summaries.first(), QString());
    QCOMPARE(summaries.at(1), QStringLiteral("Apple"));
    // Only the lowercased form is checked, so either spelling may be the one kept.
    QCOMPARE(summaries.at(2).toLower(), QStringLiteral("vip")); // one entry for both spellings
    // 乙 is U+4E59 and 甲 is U+7532, so code point order puts 乙 first, whatever a dictionary order
    // would say.
    QCOMPARE(summaries.mid(3), (QStringList{"乙", "甲"}));      // code point order
    // All six lines share one unit, which is listed once.
    QCOMPARE(store.units(), QStringList{"u"});
}

void TestServer::textsComeBackAsWritten()
{
    QFETCH(QString, engine);
    const Ledger ledger(engine);
    const auto desk = ledger.openDesk();
    LedgerStore &store = desk->ledger();
    // Covers a tab, a backslash, a newline and a carriage return, a literal backslash followed by
    // N, and a null string. Each must come back exactly as written.
    const QStringList texts{QStringLiteral("制表\t反斜杠\\换行\n回车\r"), QStringLiteral("\\N"), QString()};
    for (const QString &text : texts) {
        QVariantMap written = line(QStringLiteral("2024-01-01"), text, QStringLiteral("u"), 12.3456);
        // The null text is stored as a missing value rather than an empty string, and the isNull
        // check below expects it back as null.
        written[QStringLiteral("b")] = text.isNull() ? QVariant() : QVariant(text);
        store.append(written);
    }
    Dataset &view = desk->ledgerView();
    store.load(view, LedgerQuery::allLines());
    const int summary = view.fieldIndex(QStringLiteral("b"));
    // All three lines share one day, so date-then-key order returns them in the order they were
    // written, matching the texts list.
    for (int row = 0; row < view.recordCount(); ++row) {
        QCOMPARE(view.value(row, summary).isNull(), texts.at(row).isNull());
        QCOMPARE(view.value(row, summary).toString(), texts.at(row));
        // 12.3456 has four decimals and must come back exactly.
        QCOMPARE(view.value(row, view.fieldIndex(QStringLiteral("1"))).toDouble(), 12.3456);
    }
}

void TestServer::lostUpdate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Eight rows: both engines, times update or delete by desk b, times update or delete by desk
    // a.
    for (const QString &engine : {QStringLiteral("file"), QStringLiteral("server")})
        for (const char *first : {"update", "delete"})
            for (const char *second : {"update", "delete"})
                QTest::newRow(qPrintable(engine + QStringLiteral(" %1 then %2").arg(first, second)))
                    << engine << QString::fromLatin1(first) << QString::fromLatin1(second);
}

void TestServer::lostUpdate()
{
    QFETCH(QString, engine);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const Ledger ledger(engine);
    // Two desks on one ledger, each with its own view; both load the same single line before
    // either one changes it.
    const auto a = ledger.openDesk();
    const auto b = ledger.openDesk();
    a->ledger().append(line(QStringLiteral("2024-01-01"), QStringLiteral("原摘要"), QStringLiteral("u"), 10));
    Dataset &viewA = a->ledgerView();
    Dataset &viewB = b->ledgerView();
    a->ledger().load(viewA, LedgerQuery::allLines());
    b->ledger().load(viewB, LedgerQuery::allLines());
    viewA.first();
    viewB.first();
    const QVariantMap bChange{{QStringLiteral("b"), QStringLiteral("乙改")}};
    // Desk b changes the line first, so desk a's copy is stale when a writes.
    if (first == QLatin1String("update")) {
        viewB.post(bChange);
        // The desk's own second edit of the line passes.
        viewB.post({{QStringLiteral("c"), QStringLiteral("乙又改")}});
    } else {
        viewB.deleteCurrent();
    }
    try {
        if (second == QLatin1String("update"))
            viewA.post({{QStringLiteral("b"), QStringLiteral("甲改")}});
        else
            viewA.deleteCurrent();
        // Reached only if desk a's stale update or delete raised no RowChangedError.
        QFAIL("a stale write went through");
    } catch (const RowChangedError &e) {
        // gone() is true exactly when desk b deleted the line. Otherwise current() gives the row
        // as b last wrote it.
        QCOMPARE(e.gone(), first == QLatin1String("delete"));
        if (!e.gone())
            QCOMPARE(e.current().value(QStringLiteral("b")).toString(), QStringLiteral("乙改"));
    }
    LedgerStore &store = a->ledger();
    store.load(viewA, LedgerQuery::allLines());
    // After the refusal, the ledger holds desk b's result: its summary, or no line at all.
    QCOMPARE(column(viewA, "b"), first == QLatin1String("update") ? QStringList{"乙改"} : QStringList{});
}

void TestServer::accounts_data()
{
    lists_data();
}

void TestServer::accounts()
{
    QFETCH(QString, engine);
    const Ledger ledger(engine);
    const auto desk = ledger.openDesk();
    AccountStore &accounts = desk->accounts();
    // Adds a name in mixed case; the steps below use the other cases to show names match without
    // case.
    accounts.add(QStringLiteral("Clerk"), QStringLiteral("hash1"));
    QCOMPARE(accounts.count(QStringLiteral("CLERK")), 1);
    // A second name that differs only in case counts as a duplicate and throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, accounts.add(QStringLiteral("clerk"), QStringLiteral("hash2")));
    // Addressed in lowercase, this changes the hash stored under the mixed-case name.
    accounts.setPasswordHash(QStringLiteral("clerk"), QStringLiteral("hash3"));
    QCOMPARE(accounts.passwordHashes(QStringLiteral("Clerk")), QStringList{"hash3"});
    // The stored spelling is kept. A fresh ledger already holds the administrator account, so two
    // names are listed.
    QCOMPARE(accounts.sortedNames(), (QStringList{"Clerk", QString::fromUtf8(administratorName)}));
    accounts.remove(QStringLiteral("CLERK"));
    QCOMPARE(accounts.count(QStringLiteral("clerk")), 0);
}

void TestServer::appendAllIsWhole()
{
    const Ledger ledger(QStringLiteral("server"));
    const auto desk = ledger.openDesk();
    // The server, unlike the file, refuses a date that is none: the line before it is not kept either.
    const QVariantMap bad = line(QStringLiteral("2024-02-30"), QStringLiteral("坏"), QStringLiteral("u"));
    try {
        // appendAll is all or nothing: the second line is refused, so the valid first line must
        // not be stored either.
        desk->ledger().appendAll({line(QStringLiteral("2024-01-01"), QStringLiteral("好"), QStringLiteral("u")), bad});
        QFAIL("a line with a date that is none was stored");
    } catch (const DbError &e) {
        // The error message must mention the date.
        QVERIFY2(e.message().contains(QStringLiteral("日期")), qPrintable(e.message()));
    }
    desk->ledger().load(desk->ledgerView(), LedgerQuery::allLines());
    // Zero lines confirms the whole batch was dropped.
    QCOMPARE(desk->ledgerView().recordCount(), 0);
}

void TestServer::insertSentTwiceIsStoredOnce()
{
    const Ledger ledger(QStringLiteral("server"));
    const auto desk = ledger.openDesk();
    // appendOnce is reached through the server store's own type; a server Ledger's desk holds a
    // PgLedgerStore.
    auto &store = static_cast<PgLedgerStore &>(desk->ledger());
    // The key identifies this one insert. Resending with the same key must return the id of the
    // first insert.
    const QUuid key = QUuid::createUuid();
    const QVariantMap values = line(QStringLiteral("2024-05-01"), QStringLiteral("一次"), QStringLiteral("u"), 1.2345);
    const qint64 id = store.appendOnce(values, key);
    // The reply was lost and the desk sends it again, on the same connection or after it broke.
    QCOMPARE(store.appendOnce(values, key), id);
    PgConnection probe(ledger.address());
    probe.open();
    // Finds the server process of the desk's connection (application name 'desk', excluding the
    // probe's own) and cuts it, so the third send has to reconnect.
    server->cutOff(probe
                       .exec("SELECT pid FROM pg_stat_activity WHERE application_name = 'desk' AND pid <> "
                             "pg_backend_pid()")
                       .integer(0, 0));
    // After the cut, the resent insert still returns the first id.
    QCOMPARE(store.appendOnce(values, key), id);
    store.load(desk->ledgerView(), LedgerQuery::allLines());
    // Three sends, one stored line, with its amount and date as written.
    QCOMPARE(desk->ledgerView().recordCount(), 1);
    QCOMPARE(desk->ledgerView().value(0, desk->ledgerView().fieldIndex(QStringLiteral("1"))).toDouble(), 1.2345);
    QCOMPARE(desk->ledgerView().value(0, desk->ledgerView().fieldIndex(QStringLiteral("day1"))).toString(),
             QStringLiteral("2024-05-01"));
}

void TestServer::sessionLogPerDesk()
{
    const Ledger ledger(QStringLiteral("server"));
    const auto a = ledger.openDesk();
    const auto b = ledger.openDesk();
    // A clock far from the present, so the check below can tell whether the stored time came from
    // the desk or the server.
    const QDateTime deskClock(QDate(1999, 1, 1), QTime(0, 0));
    const SessionLog::Handle first = a->sessions().signIn(QStringLiteral("甲"), deskClock);
    const SessionLog::Handle second = b->sessions().signIn(QStringLiteral("乙"), deskClock);
    // Each desk's sign-in gets its own handle.
    QVERIFY(first != second);
    // Only desk a signs out, so only the first row gets an end time.
    a->sessions().signOut(first, deskClock);
    PgConnection probe(ledger.address());
    probe.open();
    // The third column is true when the start time is within the last hour, which can only hold if
    // the server's clock was used. The fourth column is true when an end time is set.
    const PgResult rows = probe.exec("SELECT username, desk, btime > now() - interval '1 hour', jtime IS NOT NULL "
                                     "FROM rz ORDER BY id");
    QCOMPARE(rows.rows(), 2);
    QCOMPARE(rows.text(0, 0), QStringLiteral("甲"));
    QCOMPARE(rows.text(0, 1), QStringLiteral("desk"));
    QCOMPARE(rows.text(0, 2), QStringLiteral("t")); // the server's clock, not the desk's
    QCOMPARE(rows.text(0, 3), QStringLiteral("t"));
    // Desk b never signed out, so its row has no end time.
    QCOMPARE(rows.text(1, 3), QStringLiteral("f"));
}

void TestServer::otherDesksChangesArrive_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");
    // True when the view must reload instead of changing one line in place.
    QTest::addColumn<bool>("reloaded"); // the view could not follow in place
    // A later day sorts after the shown line, so desk a can append it in place.
    QTest::newRow("insert") << "insert" << QStringList{"旧", "新"} << false;
    // An earlier day would sort before the shown line, so the view cannot follow line by line and
    // reloads.
    QTest::newRow("insert before the last line") << "insert earlier" << QStringList{"更早", "旧"} << true;
    QTest::newRow("update") << "update" << QStringList{"改"} << false;
    QTest::newRow("delete") << "delete" << QStringList{} << false;
    // The rolled-back update must leave the original summary shown.
    QTest::newRow("rolled back") << "rollback" << QStringList{"旧"} << false;
}

void TestServer::otherDesksChangesArrive()
{
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(bool, reloaded);
    const Ledger ledger(QStringLiteral("server"));
    const auto a = ledger.openDesk();
    const auto b = ledger.openDesk();
    // Desk b writes the line so desk a's view starts with it.
    const qint64 id = b->ledger().append(line(QStringLiteral("2024-01-01"), QStringLiteral("旧"), QStringLiteral("u")));
    Dataset &view = a->ledgerView();
    a->ledger().load(view, LedgerQuery::allLines());
    // What the main window does when the view cannot follow line by line.
    int reloads = 0;
    // Counts reloads. A reload repeats the query the view is currently showing.
    connect(a.get(), &Tdmfm::ledgerChangedElsewhere, a.get(), [&] {
        ++reloads;
        a->ledger().load(view, *view.shownQuery());
    });
    // A plain connection. Its SQL goes around the desks entirely, and the test expects desk a to
    // see those changes too.
    PgConnection other(ledger.address());
    other.open();
    if (change == QLatin1String("insert")) {
        b->ledger().append(line(QStringLiteral("2024-01-02"), QStringLiteral("新"), QStringLiteral("u")));
    } else if (change == QLatin1String("insert earlier")) {
        b->ledger().append(line(QStringLiteral("2023-12-31"), QStringLiteral("更早"), QStringLiteral("u")));
    } else if (change == QLatin1String("update")) {
        other.exec("UPDATE data SET b = '改' WHERE id = $1", {id});
    } else if (change == QLatin1String("delete")) {
        other.exec("DELETE FROM data WHERE id = $1", {id});
    } else {
        // The update is rolled back, then a notice is sent by hand for the same line. Desk a must
        // reread the line and find it unchanged.
        other.exec("BEGIN");
        other.exec("UPDATE data SET b = '不算' WHERE id = $1", {id});
        other.exec("ROLLBACK");
        // A later notice of the line: the rolled-back change's would have come first.
        other.exec("SELECT pg_notify('ledger', 'U ' || $1)", {id});
    }
    // Notices arrive asynchronously, so the check retries for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(column(view, "b"), shown, 5000);
    QTest::qWait(100); // nothing further arrives: a rolled-back change sends no notice
    QCOMPARE(column(view, "b"), shown);
    // A reload may or may not happen in the in-place cases; the check requires reloads only where
    // the view could not follow, and none elsewhere.
    QCOMPARE(reloads > 0, reloaded);
}

void TestServer::brokenConnectionReloadsEverything()
{
    const Ledger ledger(QStringLiteral("server"));
    const auto a = ledger.openDesk();
    Dataset &view = a->ledgerView();
    a->ledger().load(view, LedgerQuery::allLines());
    // Records every connection notice and every reload request from desk a.
    QSignalSpy notices(a.get(), &Tdmfm::connectionNotice);
    QSignalSpy reloads(a.get(), &Tdmfm::ledgerChangedElsewhere);
    PgConnection probe(ledger.address());
    probe.open();
    // Cuts desk a's server connection.
    server->cutOff(probe
                       .exec("SELECT pid FROM pg_stat_activity WHERE application_name = 'desk' AND pid <> "
                             "pg_backend_pid()")
                       .integer(0, 0));
    // Written while the desk is away: no notice of it will ever reach the desk.
    probe.exec("INSERT INTO data (b, day1) VALUES ('离线时', '2024-01-01')");
    // The reconnect has to reload the whole view, since the line written while desk a was away
    // sent it no notice. Up to ten seconds are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(reloads.count() >= 1, 10000);
    QVERIFY(a->connected());
    // The first notice reports the broken connection; the last one must mention rereading.
    QCOMPARE(notices.first().first().toString(), QStringLiteral("与服务器的连接已断开，正在重新连接…"));
    QVERIFY(notices.last().first().toString().contains(QStringLiteral("重新读取")));
}

void TestServer::backgroundReadKeepsAnotherDesksLine()
{
    // Another desk writes a line while this desk reads the rest of the ledger apart: the view ends with every line
    // the server holds, that one among them.
    const Ledger ledger(QStringLiteral("server"));
    PgConnection other(ledger.address());
    other.open();
    // 2000 lines before the desk opens. Day i mod 400 after 2020-01-01 spreads them over
    // 2020-01-01 to 2021-02-03, five per day, all earlier than the line inserted later.
    other.exec("INSERT INTO data (a, day1, b, c, o) SELECT '收入', date '2020-01-01' + i % 400, '早' || i, 'u', '1' "
               "FROM generate_series(1, 2000) AS i");
    const auto a = ledger.openDesk();
    Dataset &view = a->ledgerView();
    connect(a.get(), &Tdmfm::ledgerChangedElsewhere, a.get(), [&] { a->ledger().load(view, *view.shownQuery()); });
    // Only the newest ten lines plus one are loaded, leaving the rest for the background read.
    a->ledger().loadNewest(view, LedgerQuery::allLines(), 10);
    QVERIFY(view.newestOnly());
    view.last();
    // The id of the current line, which must still be current after the background read and the
    // other desk's insert.
    const QVariant current = view.fieldValue(QStringLiteral("id"));
    // The other desk holds the table until this desk's read waits for it, then writes its line.
    other.exec("BEGIN");
    // The exclusive lock makes the background read wait until the other desk commits.
    other.exec("LOCK TABLE data IN ACCESS EXCLUSIVE MODE");
    BackgroundLoad background;
    QVERIFY(background.start(a->ledger(), view, LedgerQuery::allLines()));
    QCoreApplication::processEvents();    // the read begins
    PgConnection probe(ledger.address()); // outside the transaction, which would see the sessions of its start
    probe.open();
    // Exactly one session of this database is waiting on a lock: the background read, blocked on
    // the table.
    QTRY_COMPARE_WITH_TIMEOUT(probe
                                  .exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                        "datname = current_database()")
                                  .integer(0, 0),
                              qint64(1), 5000);
    // The read has started and is stalled, not finished.
    QVERIFY(background.running());
    // The insert happens while the read waits. Its 2030 day sorts it after all 2000 earlier lines.
    other.exec("INSERT INTO data (a, day1, b, c, o) VALUES ('收入', '2030-01-01', '其间', 'u', '1')");
    // The commit releases the lock, the read proceeds, and the new line must be in the result.
    other.exec("COMMIT");
    QTRY_VERIFY_WITH_TIMEOUT(!background.running() && holdsEveryLine(view, a->ledger()), 10000);
    // 2000 lines plus the one written during the read.
    QCOMPARE(view.recordCount(), 2001);
    QCOMPARE(column(view, "b").last(), QStringLiteral("其间"));
    QCOMPARE(view.fieldValue(QStringLiteral("id")), current); // another desk's line takes no cursor away
}

namespace {
// Opens a file read-only with databaseKey() and returns every row of the SQL, as variants, in the
// order the statement steps. Tests compare these lists for equality.
QList<QVariantList> rows(const QString &file, const QString &sql)
{
    Connection connection;
    connection.openReadOnly(file, databaseKey());
    Statement statement(connection, sql);
    QList<QVariantList> found;
    while (statement.step()) {
        QVariantList row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row << statement.value(c);
        found << row;
    }
    return found;
}
} // namespace

// A desk's ledger file moved into the server by a restore, and back out by a backup: every value as it was (a
// missing text and an empty one, exact amounts, ids with gaps, the sign-in log), and the next line gets the next id.
void TestServer::fileToServerToFile()
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("original.mdb"));
    // Builds the desk's file by hand so its ids, missing values and log rows are exactly under the
    // test's control.
    createDatabase(original, databaseKey());
    {
        Connection file;
        file.open(original, databaseKey());
        const QString insert =
            QStringLiteral("INSERT INTO data (id, a, day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        // Id 3 has a missing summary, an empty unit, the largest amount with four decimals, and a
        // negative amount.
        file.exec(insert, {3, "收入", "2024-01-01", QVariant(), "", 99999999999.9999, -0.5, 0.0, 0.0, 0.0, 0.0, "1"});
        // Id 9 leaves a gap after 3 and holds an emoji, a tab, a backslash and CR LF; "o" is
        // missing.
        file.exec(insert,
                  {9, "支出", "2024-02-29", "😀\t表\\情\r\n", "华兴", 0.0, 0.0, 0.0, 1.0001, 1.0001, 0.0, QVariant()});
        // A sign-in row with no end time, keeping its own id and key.
        file.exec(QStringLiteral("INSERT INTO rz (id, username, btime, jtime, skey) VALUES (4, '甲', "
                                 "'2024-01-01 08:00:00', NULL, 77)"));
        file.exec(QStringLiteral("INSERT INTO userdb VALUES ('Clerk', ?)"), {hashPassword(QStringLiteral("口令"))});
    }
    const Ledger ledger(QStringLiteral("server"));
    // The folder's settings name the server ledger; serverLedgerFile reads the address from there.
    writeServerAddress(folder.path(), ledger.address());
    const auto engine = serverLedgerFile(folder.path(), databaseKey());
    const auto source = engine->openRestoreSource(original);
    QCOMPARE(source->problem(), QString());
    // Returns the path where the server ledger as it was before the restore is kept as a file; the
    // check below opens that file as a restore source.
    const QString kept =
        source->restoreOver(folder.filePath(QStringLiteral("data.mdb")), QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    QCOMPARE(engine->openRestoreSource(kept)->problem(), QString()); // the server's ledger before, as a file
    // The figures the restore's question shows read the same on the server as in the file it came from.
    const LedgerSummary onServer = engine->summary(QString());
    const LedgerSummary inFile = source->summary();
    QCOMPARE(onServer.lines, 2);
    QCOMPARE(inFile.lines, 2);
    QCOMPARE(onServer.firstDay, QStringLiteral("2024-01-01"));
    QCOMPARE(onServer.lastDay, QStringLiteral("2024-02-29"));
    QCOMPARE(inFile.firstDay, onServer.firstDay);
    QCOMPARE(inFile.lastDay, onServer.lastDay);
    QCOMPARE(onServer.sums, inFile.sums);

    const auto desk = ledger.openDesk();
    // The restored ids are 3 and 9, so the next one is 10 (one past the highest), not 3 (one past
    // the count).
    QCOMPARE(desk->ledger().append(line(QStringLiteral("2024-03-01"), QStringLiteral("新"), QStringLiteral("u"))), 10);
    // The restored account is found with a name in another case.
    QCOMPARE(desk->accounts().count(QStringLiteral("clerk")), 1);

    const QString backup = createPrivateFileBeside(folder.filePath(QStringLiteral("backup.mdb")));
    // Copies the server ledger back into a file beside the others.
    engine->copy(QString(), backup);
    QCOMPARE(engine->openRestoreSource(backup)->problem(), QString());
    // ids below 10 leave out the line added after the restore. The typeof columns tell a stored
    // NULL from an empty text.
    const QString lines = QStringLiteral("SELECT id, a, day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o, "
                                         "typeof(b), typeof(c) FROM data WHERE id < 10 ORDER BY id");
    QCOMPARE(rows(backup, lines), rows(original, lines));
    const QString log = QStringLiteral("SELECT id, username, btime, jtime, skey FROM rz");
    QCOMPARE(rows(backup, log), rows(original, log));
    const QString accounts = QStringLiteral("SELECT username, passwd FROM userdb ORDER BY username");
    QCOMPARE(rows(backup, accounts), rows(original, accounts));
}

// A second desk's restore while one runs is refused at once: nothing replaced, nothing kept.
void TestServer::oneRestoreAtATime()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.mdb"));
    createDatabase(source, databaseKey());
    const Ledger ledger(QStringLiteral("server"));
    writeServerAddress(folder.path(), ledger.address());
    const auto desk = ledger.openDesk();
    desk->ledger().append(line(QStringLiteral("2024-01-01"), QStringLiteral("留着"), QStringLiteral("u")));
    // Another session holds this advisory lock; the test expects a restore to be refused while it
    // is held.
    PgConnection restoring(ledger.address());
    restoring.open();
    restoring.exec("SELECT pg_advisory_lock($1)", {qint64(0x7661646576'02)});
    const QString ledgerPath = folder.filePath(QStringLiteral("data.mdb"));
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 0));
    try {
        serverLedgerFile(folder.path(), databaseKey())->openRestoreSource(source)->restoreOver(ledgerPath, when);
        QFAIL("a second restore went ahead");
    } catch (const DbError &e) {
        // The refusal uses this exact sentence.
        QCOMPARE(e.message(), QStringLiteral("另一台电脑正在恢复数据。请等它完成后再试。"));
    }
    // No kept copy of the ledger was written under the name this restore would have used.
    QVERIFY(!QFile::exists(keptLedgerName(ledgerPath, when)));
    desk->ledger().load(desk->ledgerView(), LedgerQuery::allLines());
    // The line written before the attempt is still the only one.
    QCOMPARE(column(desk->ledgerView(), "b"), QStringList{"留着"});
}

namespace {
// The kept totals as a scan of every line finds them, summed as the footer sums.
KeptTotals scannedTotals(LedgerStore &store)
{
    // A separate dataset, so the scan leaves the desk's own view alone.
    Dataset all(QStringLiteral("all"));
    store.load(all, LedgerQuery::allLines());
    KeptTotals totals;
    totals.lines = all.recordCount();
    for (int i = 0; i < KeptTotals::amounts; ++i) {
        FixedSum sum;
        // The amount fields are named "1", "2", and so on, as line() fills them.
        const int field = all.fieldIndex(QString::number(i + 1));
        for (int row = 0; row < all.recordCount(); ++row)
            sum.add(all.number(row, field));
        // Each column is summed with FixedSum into exact ten-thousandths, the same form the kept
        // totals use, so the two compare exactly.
        totals.tenThousandths[static_cast<size_t>(i)] = sum.tenThousandths();
    }
    return totals;
}

// Text for failure messages: "none" when no totals are kept, otherwise the line count followed by
// each sum in ten-thousandths.
QString describe(const std::optional<KeptTotals> &totals)
{
    if (!totals)
        return QStringLiteral("none");
    QStringList parts{QString::number(totals->lines)};
    for (const KeptTotals::Exact sum : totals->tenThousandths)
        parts << QString::number(static_cast<qint64>(sum));
    return parts.join(QLatin1Char(' '));
}

// Amounts whose ten-thousandths end in a half (ties to even either way), negative ones, missing ones.
QVariantMap amounts(const QString &day, double income, double received, double expense)
{
    // Income goes to "1". "3" becomes a missing value, "6" gets the negative expense, and "5"
    // stays zero from line().
    QVariantMap values = line(day, QStringLiteral("摘要"), QStringLiteral("单位"), income);
    values[QStringLiteral("2")] = received;
    values[QStringLiteral("3")] = QVariant();
    values[QStringLiteral("4")] = expense;
    values[QStringLiteral("6")] = -expense;
    return values;
}

// A ledger file with lines as a restore source gives it: its kept totals dropped or made wrong behind the triggers.
QString restoreSource(const QString &folder, bool withTotals)
{
    // Always source.mdb in the given folder, so each call should use its own folder.
    const QString path = QDir(folder).filePath(QStringLiteral("source.mdb"));
    createDatabase(path, databaseKey());
    Connection file;
    file.open(path, databaseKey());
    // Lines written through the file's own connection, with the kept totals still maintained.
    addDemoLines(file, 300, 7);
    if (withTotals) {
        // Only the totals table is changed, so the line counts and sums no longer match the lines
        // (5 extra lines and 123456 added to the first sum).
        file.exec(QStringLiteral("UPDATE ledger_totals SET lines = lines + 5, s1 = s1 + 123456"));
    } else {
        // The triggers are dropped before their table, leaving a file of lines with no totals.
        for (const char *trigger : {"data_totals_insert", "data_totals_delete", "data_totals_update"})
            file.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
        file.exec(QStringLiteral("DROP TABLE ledger_totals"));
    }
    return path;
}

// Which history of writes or restores the kept totals must survive.
enum class TotalsCase { Writes, TwoDesks, RestoreWithoutTotals, RestoreWithWrongTotals, OlderFile };
} // namespace

// Lets TotalsCase travel through QTest data rows.
Q_DECLARE_METATYPE(TotalsCase)

void TestServer::keptTotalsEqualTheLines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<TotalsCase>("what");
    // Each case runs on both engines. OlderFile is added only for the file engine.
    const std::pair<const char *, TotalsCase> cases[] = {
        {"insert, modify, delete", TotalsCase::Writes},
        {"two desks", TotalsCase::TwoDesks},
        {"restore of a file without totals", TotalsCase::RestoreWithoutTotals},
        {"restore of a file with wrong totals", TotalsCase::RestoreWithWrongTotals},
    };
    for (const QString &engine : {QStringLiteral("file"), QStringLiteral("server")})
        for (const auto &[name, what] : cases)
            QTest::newRow(qPrintable(engineRowName(engine, name))) << engine << what;
    QTest::newRow("file opened by this version after an older one") << QStringLiteral("file") << TotalsCase::OlderFile;
}

void TestServer::keptTotalsEqualTheLines()
{
    QFETCH(QString, engine);
    QFETCH(TotalsCase, what);
    const Ledger ledger(engine);
    // Not const, so the restore cases can close the desk and open a new one.
    auto desk = ledger.openDesk();
    // Comparing an optional with a value is true only when the optional holds a value equal to it,
    // so missing kept totals also fail the check.
    const auto check = [&](const char *step) {
        const std::optional<KeptTotals> kept = desk->ledger().keptTotals();
        const KeptTotals scanned = scannedTotals(desk->ledger());
        QVERIFY2(
            kept == scanned,
            qPrintable(
                QStringLiteral("%1: kept %2, lines %3").arg(QLatin1String(step), describe(kept), describe(scanned))));
    };
    check("empty");
    switch (what) {
    case TotalsCase::Writes: {
        // 0.00005 and 0.00015 are exact halves of a ten-thousandth, and 1.25 makes "6" negative,
        // so rounding and signs are both exercised.
        desk->ledger().append(amounts(QStringLiteral("2024-01-01"), 0.00005, 0.00015, 1.25));
        // Two lines in one batch: the largest amount, a negative half, and a 0.1 that is not exact
        // in binary.
        desk->ledger().appendAll({amounts(QStringLiteral("2024-01-02"), 99999999999.9999, -0.00025, 0.1),
                                  amounts(QStringLiteral("2024-01-03"), 100.1, 0.3, 0.0)});
        check("inserted");
        Dataset &view = desk->ledgerView();
        desk->ledger().load(view, LedgerQuery::allLines());
        view.first();
        // Changes one amount and empties another in a single post; both totals must follow.
        view.post({{QStringLiteral("1"), 7.00035}, {QStringLiteral("4"), QVariant()}});
        check("modified");
        // A change that touches no amount must leave the totals as they were.
        view.post({{QStringLiteral("b"), QStringLiteral("只改摘要")}});
        check("modified without an amount");
        view.last();
        // The last line in date order, the 2024-01-03 one, is removed.
        view.deleteCurrent();
        check("deleted");
        break;
    }
    case TotalsCase::TwoDesks: {
        const auto other = ledger.openDesk();
        desk->ledger().append(amounts(QStringLiteral("2024-01-01"), 1.5, 0.5, 0.0));
        other->ledger().append(amounts(QStringLiteral("2024-01-01"), 2.25, 0.0, 3.0));
        Dataset &view = other->ledgerView();
        other->ledger().load(view, LedgerQuery::allLines());
        // Desk b's view lists desk a's line first, since both lines share a day and desk a's was
        // written first.
        view.first(); // the first desk's line, changed and then deleted by the second
        view.post({{QStringLiteral("1"), 9.0001}});
        desk->ledger().append(amounts(QStringLiteral("2024-01-02"), 4.0, 4.0, 0.0));
        check("both desks wrote");
        view.first();
        // After the repeated first(), desk b deletes the line desk a wrote, and the totals on both
        // sides must still match.
        view.deleteCurrent();
        check("the second desk deleted the first one's line");
        break;
    }
    case TotalsCase::RestoreWithoutTotals:
    case TotalsCase::RestoreWithWrongTotals: {
        QTemporaryDir folder;
        // This line is gone after the restore; checking that it does not linger in the totals.
        desk->ledger().append(amounts(QStringLiteral("2020-01-01"), 77.0, 1.0, 2.0)); // replaced by the restore
        const QString source = restoreSource(folder.path(), what == TotalsCase::RestoreWithWrongTotals);
        // The desk is closed before the restore, so the next check reads through a desk opened on
        // the restored ledger.
        desk.reset();
        ledger.restoreFrom(source);
        desk = ledger.openDesk();
        check("restored");
        desk->ledger().append(amounts(QStringLiteral("2030-01-01"), 5.0, 5.0, 0.0));
        // After the restore, an ordinary write must keep the totals right, whatever the source
        // file held.
        check("written after the restore");
        break;
    }
    case TotalsCase::OlderFile: {
        QTemporaryDir folder;
        const QString older = restoreSource(folder.path(), false);
        desk.reset();
        // What a copy of an earlier version left: lines, no totals. Opening it makes them.
        Tdmfm opened(older);
        opened.openLedgerTable();
        // Opening the file alone creates kept totals that match its lines.
        QVERIFY(opened.ledger().keptTotals());
        QCOMPARE(describe(opened.ledger().keptTotals()), describe(scannedTotals(opened.ledger())));
        opened.ledger().append(amounts(QStringLiteral("2030-01-01"), 5.0, 5.0, 0.0));
        QCOMPARE(describe(opened.ledger().keptTotals()), describe(scannedTotals(opened.ledger())));
        break;
    }
    }
}

void TestServer::keptTotalsNotKeptForOddValues()
{
    // A file written by another tool may hold a text where an amount belongs: its lines are summed instead.
    const Ledger ledger(QStringLiteral("file"));
    const auto desk = ledger.openDesk();
    desk->ledger().append(amounts(QStringLiteral("2024-01-01"), 1.0, 1.0, 0.0));
    // Totals are kept while every amount is a number.
    QVERIFY(desk->ledger().keptTotals());
    QVariantMap odd = amounts(QStringLiteral("2024-01-02"), 1.0, 1.0, 0.0);
    // Text where an amount belongs.
    odd[QStringLiteral("5")] = QStringLiteral("十二");
    desk->ledger().append(odd);
    // The kept totals are dropped as soon as a line holds text where an amount belongs.
    QCOMPARE(describe(desk->ledger().keptTotals()), QStringLiteral("none"));
    Dataset &view = desk->ledgerView();
    desk->ledger().load(view, LedgerQuery::allLines());
    view.last();
    // Deleting the line with text, the later of the two, lets totals be kept again, equal to the
    // scan.
    view.deleteCurrent();
    QCOMPARE(describe(desk->ledger().keptTotals()), describe(scannedTotals(desk->ledger())));
}

void TestServer::deskCannotChangeTheSchema()
{
    const Ledger ledger(QStringLiteral("server"));
    // A plain connection made with the desk's own address, carrying no more rights than a desk.
    PgConnection desk(ledger.address());
    desk.open();
    for (const char *statement : {"DROP TABLE data", "ALTER TABLE data ADD COLUMN x int", "CREATE TABLE x (y int)"}) {
        try {
            desk.exec(statement);
            QFAIL(statement);
        } catch (const DbError &e) {
            // The refusal may come back as ReadOnly, or as a message with the permission wording.
            QVERIFY2(e.kind() == DbErrorKind::ReadOnly || e.message().contains(QStringLiteral("权限")),
                     qPrintable(e.message()));
        }
    }
    // A database the administrator has not made a ledger is refused, and the desk does not make it one.
    PgConnection admin(server->administrator(QStringLiteral("postgres")));
    admin.open();
    admin.exec("CREATE DATABASE bare");
    ServerAddress bare = ledger.address();
    bare.database = QStringLiteral("bare");
    try {
        // Constructing a desk on that database throws; no tables are created.
        Tdmfm dm(bare);
        QFAIL("a database without the ledger's tables opened");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbErrorKind::NotALedger);
        // The message names the command that turns the database into a ledger.
        QVERIFY(e.message().contains(QStringLiteral("vadev-initdb --server")));
    }
}

// Over TCP a desk connects only with TLS, the server's certificate signed by the authority of its settings and made
// out to the host name it dials; anything less is refused with a sentence that says why, never sent in the clear.
void TestServer::networkOnlyOverVerifiedTls()
{
    // A server of its own, since the checks below switch its TLS off and on.
    PgTestServer tls(PgTestServer::Network::Tls);
    QVERIFY2(tls.started(), qPrintable(tls.problem()));
    ServerAddress verified = tls.newLedger();
    // The host name the certificate is expected to be made out to.
    verified.host = QStringLiteral("localhost");
    verified.caFile = tls.caFile();
    {
        Tdmfm desk(verified);
        desk.openLedgerTable();
        desk.ledger().append(line(QStringLiteral("2024-01-01"), QStringLiteral("加密"), QStringLiteral("u")));
        desk.ledger().load(desk.ledgerView(), LedgerQuery::allLines());
        QCOMPARE(column(desk.ledgerView(), "b"), QStringList{"加密"});
        PgConnection probe(verified);
        probe.open();
        // The probe's own connection, using the same address, reports ssl as true.
        QCOMPARE(probe.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").bytes(0, 0), "t");
    }
    // Returns the error message of a failed connect, or "(connected)" if the connect succeeded.
    const auto refusal = [](const ServerAddress &address) {
        try {
            PgConnection connection(address);
            connection.open();
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("(connected)");
    };
    const struct {
        const char *host;
        QString ca;
        bool tlsOn;
        const char *words;
    } cases[] = {
        {"localhost", tls.otherCaFile(), true, "不是设置中的证书颁发机构签发的"},
        {"127.0.0.1", tls.caFile(), true, "与设置中的服务器地址不符"},
        {"localhost", tls.caFile(), false, "不接受加密连接"},
    };
    for (const auto &c : cases) {
        // Each case sets the server's TLS setting before connecting.
        tls.setTls(c.tlsOn);
        ServerAddress address = verified;
        address.host = QString::fromLatin1(c.host);
        address.caFile = c.ca;
        // A change of the server's settings reaches new connections a moment later.
        QTRY_VERIFY2_WITH_TIMEOUT(refusal(address).contains(QString::fromUtf8(c.words)), qPrintable(refusal(address)),
                                  5000);
    }
}

void TestServer::settings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    // A socket path needs no authority; the value may be split over lines.
    QTest::newRow("local socket") << "host=/run/postgresql\ndbname=ledger\nuser=desk\n"
                                  << "";
    QTest::newRow("network, verified") << "host=db.shop port=5433 dbname=ledger user=desk sslrootcert=/etc/ca.pem"
                                       << "";
    // A network host without an authority is refused, and the message names the missing setting.
    QTest::newRow("network without authority") << "host=db.shop dbname=ledger"
                                               << "sslrootcert";
    // Any TLS mode weaker than verify-full is refused.
    QTest::newRow("weaker TLS mode") << "host=db.shop dbname=ledger sslrootcert=/ca sslmode=prefer"
                                     << "verify-full";
    // A password in the settings is refused.
    QTest::newRow("password") << "host=/tmp dbname=ledger password=secret"
                              << "密码";
    QTest::newRow("no database") << "host=/tmp"
                                 << "dbname";
    // 99999 is above 65535, the largest TCP port.
    QTest::newRow("bad port") << "host=/tmp dbname=l port=99999"
                              << "端口";
    // An unknown key is named in the refusal.
    QTest::newRow("unknown key") << "host=/tmp dbname=l colour=red"
                                 << "colour";
}

void TestServer::settings()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    try {
        const ServerAddress address = parseServerAddress(text);
        // Reaching this point while a refusal is expected fails the row.
        QVERIFY2(refusal.isEmpty(), "accepted");
        // The written text parses back to the same address.
        QCOMPARE(parseServerAddress(serverAddressText(address)), address);
        const auto parameters = address.connectionParameters();
        // Every network address carries verify-full among its connection parameters; a local
        // socket never does.
        const bool verified = std::any_of(parameters.begin(), parameters.end(), [](const auto &p) {
            return p.first == "sslmode" && p.second == "verify-full";
        });
        QCOMPARE(verified, !address.isLocalSocket());
    } catch (const DbError &e) {
        // A refusal passes only when the row expects one and the message contains the expected
        // text.
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
    }
}

void TestServer::settingsFileMustBePrivate()
{
    QTemporaryDir folder;
    // No settings file yet, so there is no address.
    QVERIFY(!serverAddressOf(folder.path()));
    ServerAddress address;
    address.host = QStringLiteral("/run/postgresql");
    address.database = QStringLiteral("ledger");
    writeServerAddress(folder.path(), address);
    // 0x0077 covers the group and other permission bits in Qt's flags; every one of them must be
    // clear.
    QCOMPARE(QFile::permissions(serverSettingsPath(folder.path())) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(*serverAddressOf(folder.path()), address);
    QVERIFY(Tdmfm::keptOnServer(folder.path()));
    // Adds read access for others, which should make reading the settings fail.
    QFile::setPermissions(serverSettingsPath(folder.path()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QVERIFY_THROWS_EXCEPTION(DbError, serverAddressOf(folder.path()));
}

void TestServer::serverErrorsSaySentences_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("words");
    // Each server error state maps to a kind and to a sentence containing the given text.
    QTest::newRow("duplicate") << "23505" << int(DbErrorKind::Other) << "重复";
    QTest::newRow("serialization") << "40001" << int(DbErrorKind::Busy) << "稍等";
    QTest::newRow("deadlock") << "40P01" << int(DbErrorKind::Busy) << "稍等";
    QTest::newRow("shutting down") << "57P01" << int(DbErrorKind::Disconnected) << "关闭";
    QTest::newRow("connection class") << "08006" << int(DbErrorKind::Disconnected) << "断开";
    QTest::newRow("password") << "28P01" << int(DbErrorKind::CannotOpen) << "密码";
    QTest::newRow("too many") << "53300" << int(DbErrorKind::Busy) << "太多";
    QTest::newRow("permission") << "42501" << int(DbErrorKind::ReadOnly) << "权限";
    // An empty state stands for no reply from the server at all.
    QTest::newRow("no reply") << "" << int(DbErrorKind::Disconnected) << "网络";
    QTest::newRow("unknown") << "XX000" << int(DbErrorKind::Other) << "管理员";
}

void TestServer::serverErrorsSaySentences()
{
    QFETCH(QString, state);
    QFETCH(int, kind);
    QFETCH(QString, words);
    // Builds the error the way the server store does, from a state and the server's own text.
    const DbError error = serverError(state, QStringLiteral("server's own text"));
    QCOMPARE(int(error.kind()), kind);
    QVERIFY2(error.message().contains(words), qPrintable(error.message()));
    // The server's own text is kept inside the sentence.
    QVERIFY(error.message().contains(QStringLiteral("server's own text")));
}

// Runs without a GUI. An event loop is still available, which processEvents and the QTRY checks
// rely on.
QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
