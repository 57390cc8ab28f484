// The month-end figures and the CSV files, without windows: outstanding amounts per unit, month totals, the
// import's reading and checking, the one-transaction write and the export.
#include "support/DatasetGridSource.h"
#include "support/Fixture.h"

#include "data/LedgerStore.h"
#include "monthend/CsvImport.h"
#include "monthend/CsvReader.h"
#include "monthend/CsvWriter.h"
#include "monthend/LedgerLines.h"
#include "monthend/MonthTotals.h"
#include "monthend/UnitBalances.h"
#include "monthend/WholeLedger.h"
#include "platform/Error.h"
#include "report/GbkText.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <map>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// Each call deletes the Dataset from the previous call before making a new one, so callers use the
// result at once and do not keep it across calls.
const Dataset &everyLine(Fixture &f)
{
    static Dataset *spare = nullptr;
    delete spare;
    spare = new Dataset(QStringLiteral("spare"));
    return wholeLedger(f.dm().ledgerView(), *spare, f.dm().ledger());
}

// FixedSum counts ten-thousandths, and integer division drops the last two digits, so 12.3456 is
// 123456 and becomes 1234 cents; the amounts in these tests are whole cents, so the result is
// exact.
qint64 cents(const FixedSum &sum)
{
    return qint64(sum.tenThousandths() / 100);
}

// Produces real GBK bytes with the report encoder, so the parser's detection of GBK can be tested.
QByteArray gbk(const QString &text)
{
    GbkEncoder encoder;
    return encoder.encode(text);
}

// What a file of the given bytes imports as: the line numbers written, refused and repeated.
struct Outcome {
    QList<int> good;
    QList<int> refused;
    QList<int> repeated;
    // Holds the message of an Error that rejects the whole file; it stays empty when the file is
    // checked line by line.
    QString error;
};

// Runs the same steps the import runs: parse, guess the column mapping, then check; a ledger, when
// given, is what repeated lines are matched against; any exception other than vadev::Error escapes
// and fails the test.
Outcome importOf(const QByteArray &bytes, const Dataset *ledger = nullptr)
{
    Outcome outcome;
    try {
        const CsvTable table = parseCsv(bytes);
        const ImportCheck check = checkImport(table, guessMapping(table), ledger);
        for (const ImportLine &line : check.good)
            outcome.good << line.line;
        for (const ImportProblem &problem : check.refused)
            outcome.refused << problem.line;
        for (const ImportLine &line : check.repeated)
            outcome.repeated << line.line;
    } catch (const Error &e) {
        outcome.error = e.message();
    }
    return outcome;
}
} // namespace

class TestMonthEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outstandingPerUnit();
    void outstandingWithinDates();
    void monthTotalsAcrossYears();
    void csvFiles_data();
    void csvFiles();
    void csvEncodingsAndQuotes();
    void csvBoundsRefuseWholeFile();
    void importWritesAllOrNone();
    void importReportsRepeatedLines();
    void exportIsFormulaSafe();
    void exportReadBackByOtherPrograms();
};

void TestMonthEnd::outstandingPerUnit()
{
    Fixture f;
    // category, day, unit, cents of income, received, expense, paid
    struct Line {
        const char *category;
        const char *unit;
        qint64 income, received, expense, paid;
    };
    // Amounts are whole cents, so the expected sums are exact integers while addLine receives yuan
    // as doubles.
    const Line lines[] = {{"收入", "甲公司", 100000, 40000, 0, 0},     // partly settled
                          {"收入", "甲公司", 5050, 5050, 0, 0},        // fully settled
                          {"支出", "甲公司", 0, 0, 30000, 10001},      // partly paid
                          {"收入", "Acme", 20000, 0, 0, 0},            // nothing received
                          {"收入", "ACME", 1, 1, 0, 0},                // the same unit in other letters
                          {"收入", "acme", 10000, 12500, 0, 0},        // overpaid: a negative correction
                          {"支出", "乙商店", 0, 0, 99999999999, 0},    // the largest payable
                          {"收入", "", 700, 0, 0, 0},                  // no unit
                          {"支出", "丙", 0, 0, 123456789, 123456789}}; // settled
    // Keying by unitKey merges Acme, ACME and acme into one entry: receivable 20000 + 0 + (10000 -
    // 12500) = 17500 cents, the figure checked for balances[2].
    std::map<QString, std::array<qint64, 6>> expected;
    for (const Line &l : lines) {
        // The six values passed per line are income, received, income minus received, expense,
        // paid and expense minus paid.
        const double in = double(l.income) / 100, got = double(l.received) / 100;
        const double out = double(l.expense) / 100, paid = double(l.paid) / 100;
        f.addLine(QString::fromUtf8(l.category), QStringLiteral("2026-03-01"), QStringLiteral("x"),
                  QString::fromUtf8(l.unit), {in, got, in - got, out, paid, out - paid});
        auto &sums = expected[unitKey(QString::fromUtf8(l.unit))];
        const qint64 values[] = {l.income, l.received, l.income - l.received, l.expense, l.paid, l.expense - l.paid};
        for (int i = 0; i < 6; ++i)
            sums[size_t(i)] += values[i];
    }
    const std::vector<UnitBalance> balances = unitBalances(everyLine(f));
    // There is one balance per unit key, the empty unit included.
    QCOMPARE(balances.size(), expected.size());
    for (const UnitBalance &b : balances) {
        // expected.at throws if a balance has a unit key that no input line produced, which fails
        // the test.
        const auto &sums = expected.at(unitKey(b.unit));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(cents(b.sums[size_t(i)]) == sums[size_t(i)],
                     qPrintable(QStringLiteral("%1 amount %2: %3").arg(b.unit).arg(i).arg(cents(b.sums[size_t(i)]))));
    }
    // Largest outstanding first; the case variants are one unit spelt as first written.
    QCOMPARE(balances[0].unit, QStringLiteral("乙商店"));
    QCOMPARE(balances[1].unit, QStringLiteral("甲公司"));
    QCOMPARE(balances[2].unit, QStringLiteral("Acme"));
    QCOMPARE(balances[2].lines, 3);
    QCOMPARE(cents(balances[2].sum(LedgerLines::receivable)), 17500);
    // The unit settled in full, 丙, ends the order with an outstanding amount of exactly zero.
    QCOMPARE(balances.back().outstanding(), FixedSum::Exact(0));
}

void TestMonthEnd::outstandingWithinDates()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-31"), QStringLiteral("x"), QStringLiteral("甲"),
              {10, 0, 10});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-02-01"), QStringLiteral("x"), QStringLiteral("甲"),
              {20, 5, 15});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-02-28"), QStringLiteral("x"), QStringLiteral("甲"),
              {40, 0, 40});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-03-01"), QStringLiteral("x"), QStringLiteral("甲"),
              {80, 0, 80});
    // Both ends of the range count: the lines of February 1 and February 28 are inside and January
    // 31 and March 1 are outside, so receivable is 15 + 40 = 55.
    const std::vector<UnitBalance> february =
        unitBalances(everyLine(f), DayRange{QDate(2026, 2, 1), QDate(2026, 2, 28)});
    QCOMPARE(february.size(), size_t(1));
    QCOMPARE(february[0].lines, 2);
    QCOMPARE(february[0].sum(LedgerLines::receivable).text(), QStringLiteral("55"));
    // With no end date the range is open, so only the March line remains.
    QCOMPARE(unitBalances(everyLine(f), DayRange{QDate(2026, 3, 1), std::nullopt})[0].lines, 1);
    // With no range at all, every line counts: income 10 + 20 + 40 + 80 = 150.
    QCOMPARE(unitBalances(everyLine(f))[0].sum(LedgerLines::income).text(), QStringLiteral("150"));
}

void TestMonthEnd::monthTotalsAcrossYears()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2024-06-30"), QStringLiteral("x"), QString(), {1000, 1000, 0});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2025-12-31"), QStringLiteral("x"), QString(),
              {0, 0, 0, 0.1, 0.1, 0});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-01"), QStringLiteral("x"), QString(), {0.2, 0.1, 0.1});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-31"), QStringLiteral("x"), QString(), {0.1, 0, 0.1});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2026-03-15"), QStringLiteral("x"), QString(),
              {0, 0, 0, 500, 200, 300});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-12-31"), QStringLiteral("x"), QString(), {7, 7, 0});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2027-01-01"), QStringLiteral("x"), QString(), {9999, 0, 0});
    const YearTotals year = yearTotals(everyLine(f), 2026);
    // The carried balance is income minus expense before 2026: 1000 - 0.1 = 999.9; received and
    // paid do not enter it.
    QCOMPARE(moneyText(year.carried), QStringLiteral("999.9"));
    QCOMPARE(year.months[0].income.text(), QStringLiteral("0.3")); // exactly, not 0.30000000000000004
    QCOMPARE(year.months[0].received.text(), QStringLiteral("0.1"));
    // January adds income 0.2 + 0.1: 999.9 + 0.3 = 1000.2; February has no lines, so it stays
    // 1000.2, and March's expense of 500 gives 500.2.
    QCOMPARE(moneyText(year.runningBalance(0)), QStringLiteral("1000.2"));
    QCOMPARE(moneyText(year.runningBalance(1)), QStringLiteral("1000.2"));
    QCOMPARE(year.months[2].paid.text(), QStringLiteral("200"));
    QCOMPARE(moneyText(year.runningBalance(2)), QStringLiteral("500.2"));
    // December adds 7, giving 507.2, which is also 2027's carried balance; the 9999 of 2027 is
    // outside this year.
    QCOMPARE(moneyText(year.runningBalance(11)), QStringLiteral("507.2"));
    QCOMPARE(year.total().income.text(), QStringLiteral("7.3"));
    // The next year starts where this one ended.
    QCOMPARE(moneyText(yearTotals(everyLine(f), 2027).carried), QStringLiteral("507.2"));
}

void TestMonthEnd::csvFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("good");
    QTest::addColumn<QList<int>>("refused");
    const QByteArray header = "日期,收支类别,项目摘要,单位名称,金额,已结金额\n";
    QByteArray sevenLines = header;
    for (int day = 1; day <= 7; ++day)
        sevenLines += QStringLiteral("2026-01-0%1,收入,货款,甲,10,10\n").arg(day == 6 ? 32 : day).toUtf8();
    QTest::newRow("bad date on line 7") << sevenLines << QList<int>{2, 3, 4, 5, 6, 8} << QList<int>{7};
    // The largest amount accepted has eleven integer digits and four decimals; one more in the
    // integer part is refused.
    QTest::newRow("amount over the limit")
        << (header + "2026-01-01,收入,货款,甲,99999999999.9999,0\n2026-01-01,收入,货款,甲,100000000000,0\n")
        << QList<int>{2} << QList<int>{3};
    // Without a header the lines count from 1, and semicolons separate the fields; the sign of the
    // amount stands in for the empty category.
    QTest::newRow("no header, sign of the amount")
        << QByteArray("2026-01-01;;货款;甲;-12.5\n2026-01-02;;退款;;3\n") << QList<int>{1, 2} << QList<int>{};
    QTest::newRow("formula cells are text, a formula amount no number")
        << (header + "2026-01-01,收入,=HYPERLINK(\"x\"),@SUM(A1),1,1\n2026-01-01,收入,摘要,甲,=1+1,0\n")
        << QList<int>{2} << QList<int>{3};
    QTest::newRow("the panel's rules: category, summary, settled beyond the total")
        << (header + "2026-01-01,转账,a,,1,1\n2026-01-01,收入,,,1,1\n2026-01-01,支出,a,,1,2\n") << QList<int>{4}
        << QList<int>{2, 3};
}

void TestMonthEnd::csvFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, good);
    QFETCH(QList<int>, refused);
    const Outcome outcome = importOf(bytes);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.good, good);
    QCOMPARE(outcome.refused, refused);
}

void TestMonthEnd::csvEncodingsAndQuotes()
{
    const QString text = QStringLiteral("日期,项目摘要,单位名称,金额\r\n"
                                        "2026-02-01,\"货款, 第一批\",\"北京\"\"星光\"\"商店\",100\r\n"
                                        "2026-02-02,\"两行\n摘要\",乙,-20.5\r\n"
                                        "2026-02-03,丙,丙,1\r\n");
    // The same text arrives as plain UTF-8, as UTF-8 after the EF BB BF byte-order mark, and as
    // GBK; each must be detected and must parse identically.
    for (const auto &[bytes, encoding] : {std::pair{text.toUtf8(), CsvEncoding::Utf8},
                                          std::pair{QByteArray("\xEF\xBB\xBF") + text.toUtf8(), CsvEncoding::Utf8},
                                          std::pair{gbk(text), CsvEncoding::Gbk}}) {
        const CsvTable table = parseCsv(bytes);
        QCOMPARE(table.encoding, encoding);
        QCOMPARE(table.records.size(), size_t(4));
        QCOMPARE(table.records[0].first(), QStringLiteral("日期"));
        QCOMPARE(table.records[1].at(1), QStringLiteral("货款, 第一批"));
        QCOMPARE(table.records[1].at(2), QStringLiteral("北京\"星光\"商店"));
        QCOMPARE(table.records[2].at(1), QStringLiteral("两行\n摘要"));
        QCOMPARE(table.lines, (std::vector<int>{1, 2, 3, 5})); // the line break inside quotes counts
        const ImportCheck check = checkImport(table, guessMapping(table), nullptr);
        QCOMPARE(check.good.size(), size_t(3));
        // The values are keyed by ledger column names; the amount -20.5 becomes category 支出 with
        // 20.5 in column "4", and column "6" is 0 because the file has no settled column.
        QCOMPARE(check.good[1].values.value(QStringLiteral("a")).toString(), QStringLiteral("支出"));
        QCOMPARE(check.good[1].values.value(QStringLiteral("4")).toDouble(), 20.5);
        QCOMPARE(check.good[1].values.value(QStringLiteral("6")).toDouble(), 0.0);
    }
}

void TestMonthEnd::csvBoundsRefuseWholeFile()
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"empty", QByteArray(), "文件是空的"},
        {"blank lines only", QByteArray("\xEF\xBB\xBF\r\n  \n"), "文件是空的"},
        {"binary", QByteArray("2026-01-01,a\0b,1\n", 17), "二进制"},
        {"over-long line", "2026-01-01," + QByteArray(9000, 'a') + ",1\n", "第 1 行超过"},
        {"too many columns", QByteArray(100, ',') + "\n", "列"},
        {"unclosed quote", "a,b\n2026-01-01,\"open,1\n", "第 2 行的引号"},
        {"neither UTF-8 nor GBK", QByteArray("\xFF\xFF\xFF,\x81\n"), "GBK"},
    };
    // Every case rejects the whole file through an Error whose message contains the given
    // fragment; the binary case passes its length, 17, so the NUL byte stays inside the data.
    for (const auto &c : cases) {
        const Outcome outcome = importOf(c.bytes);
        QVERIFY2(outcome.error.contains(QString::fromUtf8(c.message)),
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.name), outcome.error)));
    }
    // A file of 100 MB is refused by its size before a byte of it is read.
    Fixture f(false, false);
    QFile big(f.path(QStringLiteral("big.csv")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize creates a file of 100 MiB without writing any content, and readCsvFile must throw on
    // its size alone.
    QVERIFY(big.resize(qint64(100) * 1024 * 1024));
    big.close();
    try {
        readCsvFile(big.fileName());
        QFAIL("a 100 MB file was read");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("大于 16 MB")), qPrintable(e.message()));
    }
}

void TestMonthEnd::importWritesAllOrNone()
{
    Fixture f;
    const CsvTable table = parseCsv("2026-01-01,收入,a,甲,1,1\n2026-01-02,支出,b,乙,2,1\n");
    const ImportCheck check = checkImport(table, guessMapping(table), nullptr);
    QCOMPARE(check.good.size(), size_t(2));
    std::vector<QVariantMap> rows;
    for (const ImportLine &line : check.good)
        rows.push_back(line.values);
    // A line the file refuses to take (a value no column holds) makes the whole write fail: nothing is stored.
    std::vector<QVariantMap> broken = rows;
    // Both rows get a key that matches no column, so appendAll throws, and the count of zero
    // afterwards shows that nothing was stored.
    broken.back().insert(QStringLiteral("no_such_column"), 1);
    broken.front().insert(QStringLiteral("no_such_column"), 1);
    QVERIFY_THROWS_EXCEPTION(std::exception, f.dm().ledger().appendAll(broken));
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data")).toInt(), 0);
    // The same rows without the extra key are stored together, and the second line's values land
    // in columns "6" and o.
    f.dm().ledger().appendAll(rows);
    QCOMPARE(f.scalar(QStringLiteral("select count(*) from data")).toInt(), 2);
    QCOMPARE(f.scalar(QStringLiteral("select \"6\" from data where b='b'")).toDouble(), 1.0);
    QCOMPARE(f.scalar(QStringLiteral("select o from data where b='b'")).toString(), QStringLiteral("1"));
}

void TestMonthEnd::importReportsRepeatedLines()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-01"), QStringLiteral("货款"), QStringLiteral("甲"),
              {10, 10, 0});
    const QByteArray file =
        "2026-01-01,收入,货款,甲,10,10\n2026-01-01,收入,货款,甲,10,10\n2026-01-01,收入,货款,甲,10,9\n";
    const Outcome outcome = importOf(file, &everyLine(f));
    // One line of the ledger answers for one line of the file: the second copy is a new sale.
    QCOMPARE(outcome.repeated, QList<int>{1});
    QCOMPARE(outcome.good, (QList<int>{2, 3}));
}

void TestMonthEnd::exportIsFormulaSafe()
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"=1+1", "'=1+1"},
                 {"+86 10", "'+86 10"},
                 {"-x", "'-x"},
                 {"@SUM(A1)", "'@SUM(A1)"},
                 {"-12.5", "-12.5"},
                 {"\tx", "'\tx"},
                 {"a,b", "\"a,b\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""},
                 {"=a,b", "\"'=a,b\""},
                 {"中文", "中文"}};
    // An apostrophe goes in front of text starting with =, +, -, @ or a tab, but not in front of a
    // plain number like -12.5; quoting comes afterwards, for a comma, a quote or a line break,
    // with inner quotes doubled.
    for (const auto &c : cases)
        QCOMPARE(csvCell(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

void TestMonthEnd::exportReadBackByOtherPrograms()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2026-01-01"), QStringLiteral("货款, \"第一批\""),
              QStringLiteral("北京星光商店"), {100.5, 50, 50.5});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2026-01-02"), QStringLiteral("=HYPERLINK(\"http://x\")"),
              QStringLiteral("乙"), {0, 0, 0, 20, 30, -10});
    Dataset &view = f.dm().ledgerView();
    // The view is loaded with every line, and the grid source over it supplies the header, the
    // cells and the footer that writeGridCsv exports.
    f.dm().ledger().load(view, LedgerQuery::allLines());
    vadev::test::DatasetGridSource grid(view);
    grid.setFooterText(QStringLiteral("收支合计余额：80.5(20)"));
    const QString path = f.path(QStringLiteral("lines.csv"));
    writeGridCsv(grid, path);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed");
    QProcess reader;
    // Python's csv module reads the export back, and utf-8-sig accepts an optional byte-order
    // mark.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import csv,sys,json\n"
                                         "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                         "print(json.dumps(rows,ensure_ascii=False))"),
                          path});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    const QString rows = QString::fromUtf8(reader.readAllStandardOutput());
    // The first row holds the column captions in grid order.
    QVERIFY2(rows.contains(QStringLiteral("[\"现金帐 收支类别\", \"现金帐 日期\", \"现金帐 项目摘要\"")),
             qPrintable(rows));
    QVERIFY2(rows.contains(QStringLiteral("\"货款, \\\"第一批\\\"\", \"北京星光商店\", \"100.5\"")), qPrintable(rows));
    // The formula text comes back with the apostrophe that keeps it from running, while the
    // negative number -10 has none.
    QVERIFY2(rows.contains(QStringLiteral("\"'=HYPERLINK(\\\"http://x\\\")\"")), qPrintable(rows));
    QVERIFY2(rows.contains(QStringLiteral("\"-10\"")), qPrintable(rows));
    // The footer text is exported as a row as well.
    QVERIFY2(rows.contains(QStringLiteral("收支合计余额：80.5(20)")), qPrintable(rows));

    // A spreadsheet opens it with the Chinese texts intact and runs no formula. Headless, the import takes the
    // system's encoding instead of looking at the byte-order mark as its import window does, so UTF-8 is named;
    // formulas are evaluated (the 13th option), as a user's spreadsheet would.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QVERIFY2(!office.isEmpty(), "LibreOffice (libreoffice-calc-nogui) is needed");
    QProcess convert;
    convert.setWorkingDirectory(f.path(QString()));
    // A separate profile folder under the fixture keeps the office program away from the user's
    // own profile; the converted file is written into the working directory as lines.txt.
    convert.start(office,
                  {QStringLiteral("-env:UserInstallation=file://") + f.path(QStringLiteral("office")),
                   QStringLiteral("--headless"),
                   QStringLiteral("--infilter=CSV:44,34,76,1,,0,false,true,false,false,false,0,true"),
                   QStringLiteral("--convert-to"), QStringLiteral("txt:Text - txt - csv (StarCalc):9,34,76"), path});
    QVERIFY(convert.waitForFinished(240000));
    QCOMPARE(convert.exitCode(), 0);
    QFile text(f.path(QStringLiteral("lines.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString cells = QString::fromUtf8(text.readAll());
    QVERIFY2(cells.contains(QStringLiteral("北京星光商店")), qPrintable(cells));
    // The output may quote the summary with doubled inner quotes or leave the quotes single, so
    // either form is accepted.
    QVERIFY2(cells.contains(QStringLiteral("货款, \"\"第一批\"\"")) ||
                 cells.contains(QStringLiteral("货款, \"第一批\"")),
             qPrintable(cells));
    // The formula text must appear as written, and the URL on its own must not appear as a cell
    // between tabs, since that would mean the formula had been evaluated.
    QVERIFY2(cells.contains(QStringLiteral("=HYPERLINK")) && !cells.contains(QStringLiteral("\thttp://x\t")),
             qPrintable(cells));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMonthEnd)
#include "test_monthend.moc"
