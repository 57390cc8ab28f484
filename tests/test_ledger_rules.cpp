// The ledger's rules on their own: the statements behind refresh, month filter and quick query run against a
// small ledger, the values a line is written with, and the balance text.
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlDataset.h"
#include "data/sqlite/SqliteLedgerStore.h"
#include "ledger/BackgroundLoad.h"
#include "ledger/FooterSums.h"
#include "ledger/LineValues.h"
#include "ledger/LoadedLinesFilter.h"
#include "ledger/QuickFilter.h"
#include "platform/Error.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace vadev;

namespace {
// One ledger line as initTestCase writes it: category, day, summary and unit go to columns a,
// day1, b and c, and the flag to column o, which the quick query reads (the "0" line is left out
// of its results) while the month filter still shows it.
struct Line {
    const char *category;
    const char *day;
    const char *summary;
    const char *unit;
    const char *flag;
};

// Each line's summary names it, so a result reads as the list of summaries in the statement's order.
const Line lines[] = {
    {"收入", "2010-09-30", "sep-last", "甲公司", "1"},       {"支出", "2010-10-01", "oct-first", "乙公司", "1"},
    {"收入", "2010-10-31", "oct-last 100%", "甲_公司", "1"}, {"支出", "2010-11-01", "nov-first", "a\\b", "1"},
    {"收入", "2010-10-15", "oct-unflagged", "甲公司", "0"},  {"支出", "2011-02-28", "feb-end", "Case", "1"},
    {"收入", "2012-02-29", "leap-day", "case", "1"},         {"收入", "2010-12-31", "dec-last", "丙", "1"},
    {"支出", "2011-01-01", "jan-first", "丙", "1"},
};
} // namespace

// All tests share one ledger file and connection, filled once in initTestCase; a test that adds
// lines deletes them again before it returns, because later tests count on exactly the nine lines
// below.
class TestLedgerRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<Connection> m_db;

    // The summary@date of each line the store finds, in its order.
    QStringList summaries(const LedgerQuery &query)
    {
        // Each helper builds its own Table and store over the shared connection, so no state
        // carries from one query to the next.
        Table table(*m_db, QStringLiteral("table"), QStringLiteral("data"), QStringLiteral("id"));
        SqliteLedgerStore store(*m_db, table);
        SqlDataset view(*m_db, QStringLiteral("view"));
        store.load(view, query);
        QStringList found;
        // Column 2 of the view holds the summary and column 1 the day; names() cuts each entry
        // back to the part before '@'.
        for (int row = 0; row < view.recordCount(); ++row)
            found << view.value(row, 2).toString() + QLatin1Char('@') + view.value(row, 1).toString();
        return found;
    }

    // The same from every line read once and narrowed in memory, as a keystroke does.
    QStringList summariesInMemory(const LedgerQuery &query)
    {
        Table table(*m_db, QStringLiteral("table"), QStringLiteral("data"), QStringLiteral("id"));
        SqliteLedgerStore store(*m_db, table);
        SqlDataset all(*m_db, QStringLiteral("all"));
        // The in-memory path always reads every line first, then asks queryInMemory for the row
        // numbers that match, in the store's order.
        store.load(all, LedgerQuery::allLines());
        const auto rows = queryInMemory(all, store, query);
        // An empty optional means the filter could not be answered from memory; a marker text is
        // returned so the comparison fails with a readable list.
        if (!rows)
            return {QStringLiteral("(not answered in memory)")};
        QStringList found;
        // Each entry is a row number in the all dataset, not an id, so it indexes that dataset's
        // columns directly.
        for (const int stored : *rows)
            found << all.column(2).value(size_t(stored)).toString() + QLatin1Char('@') +
                         all.column(1).value(size_t(stored)).toString();
        return found;
    }

    // The same while the rest of the ledger is read in the background after the newest lines (a filter then runs
    // as a statement), and once it is in (the filter answered from every line): both answers, in that order.
    std::pair<QStringList, QStringList> summariesDuringLoad(const LedgerQuery &query)
    {
        Table table(*m_db, QStringLiteral("table"), QStringLiteral("data"), QStringLiteral("id"));
        SqliteLedgerStore store(*m_db, table);
        SqlDataset view(*m_db, QStringLiteral("view"));
        // With a limit of 2 the view holds the two newest lines plus one more, which is what marks
        // it as newest-only and lets the background load start.
        store.loadNewest(view, LedgerQuery::allLines(), 2);
        BackgroundLoad background;
        // Either marker lands in the first list, so the caller's comparison of the "during" answer
        // fails instead of passing on an empty list.
        if (!view.newestOnly() || !background.start(store, view, LedgerQuery::allLines()))
            return {{QStringLiteral("(no background load)")}, {}};
        // While only the newest lines are in, the filter must not be answered from memory, or it
        // would miss older lines; getting an answer here is reported as a failure.
        if (auto rows = queryInMemory(view, store, query))
            return {{QStringLiteral("(answered from the newest lines only)")}, {}};
        store.load(view, query);
        const QStringList during = shown(view);
        // After finishNow the view must hold every line and still show this query; only then is
        // the second answer taken from memory.
        background.finishNow();
        if (!holdsEveryLine(view, store) || view.shownQuery() != query)
            return {during, {QStringLiteral("(not every line in)")}};
        return {during, shown(view)};
    }

    // Formats any dataset the same way as summaries(), so answers from the three paths compare as
    // equal lists.
    static QStringList shown(const Dataset &view)
    {
        QStringList found;
        for (int row = 0; row < view.recordCount(); ++row)
            found << view.value(row, 2).toString() + QLatin1Char('@') + view.value(row, 1).toString();
        return found;
    }

    // No summary in the table holds an '@', so section 0 returns the whole summary.
    static QStringList names(const QStringList &withDays)
    {
        QStringList plain;
        for (const QString &s : withDays)
            plain << s.section(QLatin1Char('@'), 0, 0);
        return plain;
    }

private Q_SLOTS:
    // Each line is written with amounts 1,1,0,0,0,0 in columns "1" to "6", in array order, so id
    // order is array order, not date order.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_db = std::make_unique<Connection>();
        // The key given here must match the one the second connection uses in
        // backgroundLoadKeepsALineWrittenMeanwhile.
        m_db->create(m_folder.filePath(QStringLiteral("rules.mdb")), "rules key");
        createSchema(*m_db);
        for (const Line &l : lines)
            m_db->exec(QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",o) "
                                      "VALUES (?,?,?,?,1,1,0,0,0,0,?)"),
                       {QString::fromUtf8(l.category), QString::fromLatin1(l.day), QString::fromUtf8(l.summary),
                        QString::fromUtf8(l.unit), QString::fromLatin1(l.flag)});
    }

    // Lines come back by date, not by id: leap-day is the seventh line written yet last, and all
    // nine appear, the unflagged one included.
    void allLinesAreOldestFirst()
    {
        const QStringList found = names(summaries(LedgerQuery::allLines()));
        QCOMPARE(found.size(), int(std::size(lines)));
        QCOMPARE(found.first(), QStringLiteral("sep-last"));
        QCOMPARE(found.last(), QStringLiteral("leap-day"));
    }

    void monthHoldsExactlyItsDays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");
        // The first and the last day of October give the same three lines, in date order, so the
        // month is taken from the date alone, and both of its end days are inside.
        QTest::newRow("first day") << QDate(2010, 10, 1) << QStringList{"oct-first", "oct-unflagged", "oct-last 100%"};
        QTest::newRow("last day") << QDate(2010, 10, 31) << QStringList{"oct-first", "oct-unflagged", "oct-last 100%"};
        // December 2010 must not reach jan-first on 2011-01-01, nor January reach dec-last, so the
        // month's bounds stay right across the year's end.
        QTest::newRow("december into the next year") << QDate(2010, 12, 5) << QStringList{"dec-last"};
        QTest::newRow("january") << QDate(2011, 1, 20) << QStringList{"jan-first"};
        QTest::newRow("february of a leap year") << QDate(2012, 2, 1) << QStringList{"leap-day"};
        QTest::newRow("february of a common year") << QDate(2011, 2, 28) << QStringList{"feb-end"};
        QTest::newRow("empty month") << QDate(2011, 3, 3) << QStringList{};
    }

    void monthHoldsExactlyItsDays()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        // Lists compare here in order, so the store and the in-memory answer must agree on date
        // order, not just on the set.
        QCOMPARE(names(summaries(LedgerQuery::month(today))), expected);
        QCOMPARE(names(summariesInMemory(LedgerQuery::month(today))), expected);
    }

    void quickQueryNarrowsByEachFilter_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("income");
        QTest::addColumn<bool>("expense");
        QTest::addColumn<QDate>("from"); // invalid: no date filter
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        const QDate none;
        // Eight of the nine lines: only oct-unflagged, with o = "0", is dropped.
        QTest::newRow("no filter: flagged lines only")
            << QString() << QString() << false << false << none << none
            << QStringList{"sep-last", "oct-first", "oct-last 100%", "nov-first",
                           "feb-end",  "leap-day",  "dec-last",      "jan-first"};
        QTest::newRow("summary anywhere in the text") << "first" << QString() << false << false << none << none
                                                      << QStringList{"oct-first", "nov-first", "jan-first"};
        QTest::newRow("percent is literal")
            << "%" << QString() << false << false << none << none << QStringList{"oct-last 100%"};
        QTest::newRow("underscore is literal")
            << QString() << "_" << false << false << none << none << QStringList{"oct-last 100%"};
        QTest::newRow("backslash is literal")
            << QString() << "\\" << false << false << none << none << QStringList{"nov-first"};
        // No line holds a quote, so an empty result shows the quote was searched for and did not
        // break or widen the statement.
        QTest::newRow("quote searches for a quote")
            << "'" << QString() << false << false << none << none << QStringList{};
        // CASE finds both "Case" and "case".
        QTest::newRow("letter case ignored")
            << QString() << "CASE" << false << false << none << none << QStringList{"feb-end", "leap-day"};
        // Both flagged income lines with 甲 in the unit; oct-unflagged would match too but is
        // dropped by its flag.
        QTest::newRow("income") << QString() << QString::fromUtf8("甲") << true << false << none << none
                                << QStringList{"sep-last", "oct-last 100%"};
        QTest::newRow("expense") << "first" << QString() << false << true << none << none
                                 << QStringList{"oct-first", "nov-first", "jan-first"};
        QTest::newRow("dates inclusive at both ends")
            << QString() << QString() << false << false << QDate(2010, 9, 30) << QDate(2010, 10, 31)
            << QStringList{"sep-last", "oct-first", "oct-last 100%"};
        // Summary "o" alone matches many lines; the single day 2010-10-01 with expense leaves
        // oct-first only.
        QTest::newRow("all filters together") << "o" << QString::fromUtf8("公司") << false << true << QDate(2010, 10, 1)
                                              << QDate(2010, 10, 1) << QStringList{"oct-first"};
    }

    void quickQueryNarrowsByEachFilter()
    {
        QFETCH(QString, summary);
        QFETCH(QString, unit);
        QFETCH(bool, income);
        QFETCH(bool, expense);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        QuickFilter filter;
        filter.summary = summary;
        filter.unit = unit;
        filter.income = income;
        filter.expense = expense;
        // The rows with no date filter pass an invalid QDate, which turns byDate off.
        filter.byDate = from.isValid();
        filter.from = from;
        filter.to = to;
        QStringList found = names(summaries(quickQuery(filter)));
        // The lines in memory give the store's answer, in its order, and so does the view while the ledger is
        // still being read and after.
        QCOMPARE(names(summariesInMemory(quickQuery(filter))), found);
        // The same filter must give the same summaries from the store, from memory, during a
        // background load and after it.
        const auto [during, after] = summariesDuringLoad(quickQuery(filter));
        QCOMPARE(names(during), found);
        QCOMPARE(names(after), found);
        // The order is date, then key; the table lists the lines in the order they were written.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // distinctTextsInMemory on columns c and b must equal the store's units() and summaries(),
    // compared as whole optionals so order counts as well.
    void entryListsInMemoryAreTheStores()
    {
        // The panel's lists from the lines in memory against the store's own, before and after lines that differ
        // only in ASCII letter case, lack a text or hold an empty one, or sort around the folded letters.
        Table table(*m_db, QStringLiteral("table"), QStringLiteral("data"), QStringLiteral("id"));
        SqliteLedgerStore store(*m_db, table);
        const auto compare = [&] {
            SqlDataset all(*m_db, QStringLiteral("all"));
            store.load(all, LedgerQuery::allLines());
            QCOMPARE(distinctTextsInMemory(all, store, "c"), std::optional(store.units()));
            QCOMPARE(distinctTextsInMemory(all, store, "b"), std::optional(store.summaries()));
        };
        compare();
        const QVariant null;
        // In ASCII '[' and '_' lie between 'Z' and 'a', so they sort after the letters if letters
        // are folded to upper case and before them if folded to lower; each text is written to
        // both summary and unit.
        for (const QVariant &text :
             {QVariant(QStringLiteral("CASE")), null, QVariant(QString("")), QVariant(QStringLiteral("Z")),
              QVariant(QStringLiteral("_")), QVariant(QStringLiteral("[")), QVariant(QStringLiteral("oct-FIRST"))})
            m_db->exec(QStringLiteral("INSERT INTO data (day1,b,c,o) VALUES ('2013-01-01',?,?,'1')"), {text, text});
        compare();
        // The 2013 lines are removed so the next test sees only the nine lines.
        m_db->exec(QStringLiteral("DELETE FROM data WHERE day1='2013-01-01'"));
    }

    void backgroundLoadKeepsALineWrittenMeanwhile()
    {
        // Another copy of the program writes a line while the rest of the ledger is read: the view ends with
        // every line the file holds, that one among them, whenever the read began.
        Table table(*m_db, QStringLiteral("table"), QStringLiteral("data"), QStringLiteral("id"));
        SqliteLedgerStore store(*m_db, table);
        SqlDataset view(*m_db, QStringLiteral("view"));
        store.loadNewest(view, LedgerQuery::allLines(), 2);
        QVERIFY(view.newestOnly());
        QCOMPARE(view.recordCount(), 3);
        // The two newest and one more, which tells that there are more.
        QCOMPARE(names(shown(view)), (QStringList{"jan-first", "feb-end", "leap-day"}));
        view.last(); // as a refresh leaves it: the newest line stays current
        BackgroundLoad background;
        QVERIFY(background.start(store, view, LedgerQuery::allLines()));
        QCoreApplication::processEvents(); // the read begins
        QVERIFY(background.running());
        {
            // A second connection on the same file and key stands for the other copy; its scope
            // closes it before finishNow.
            Connection other;
            other.open(m_db->path(), "rules key");
            other.exec(
                QStringLiteral("INSERT INTO data (a,day1,b,c,o) VALUES ('收入','2013-01-01','meanwhile','丁','1')"));
        }
        background.finishNow();
        QVERIFY(!background.running());
        QVERIFY(holdsEveryLine(view, store));
        const QStringList all = names(shown(view));
        // Nine lines plus the one written meanwhile, which is dated 2013-01-01 and so is last in
        // date order.
        QCOMPARE(all.size(), int(std::size(lines)) + 1);
        QCOMPARE(all.last(), QStringLiteral("meanwhile"));
        // The current record is the last row, so the newest line stays current after the older
        // lines arrive.
        QCOMPARE(view.recNo(), view.recordCount() - 1);
        m_db->exec(QStringLiteral("DELETE FROM data WHERE b='meanwhile'"));
    }

    // Texts are trimmed (" 收入 " gives 收入, "\t货款\n" gives 货款), the date 2010-9-6 becomes
    // 2010-09-06, amounts become doubles with a negative one kept, and o is set to "1" though no
    // flag was given.
    void lineValuesConvertEveryBox()
    {
        LineTexts texts;
        texts.category = QStringLiteral(" 收入 ");
        texts.date = QStringLiteral("2010-9-6");
        texts.summary = QStringLiteral("\t货款\n");
        texts.unit = QStringLiteral("甲公司 ");
        texts.income = QStringLiteral("12.5");
        texts.received = QStringLiteral("10");
        texts.receivable = QStringLiteral("2.5");
        texts.expense = QStringLiteral("0");
        texts.paid = QStringLiteral("0");
        texts.payable = QStringLiteral("-0.1");
        const QVariantMap values = lineValues(texts);
        QCOMPARE(values.value(QStringLiteral("a")).toString(), QStringLiteral("收入"));
        QCOMPARE(values.value(QStringLiteral("b")).toString(), QStringLiteral("货款"));
        QCOMPARE(values.value(QStringLiteral("c")).toString(), QStringLiteral("甲公司"));
        QCOMPARE(values.value(QStringLiteral("day1")).toString(), QStringLiteral("2010-09-06"));
        QCOMPARE(values.value(QStringLiteral("1")).toDouble(), 12.5);
        QCOMPARE(values.value(QStringLiteral("3")).toDouble(), 2.5);
        QCOMPARE(values.value(QStringLiteral("6")).toDouble(), -0.1);
        QCOMPARE(values.value(QStringLiteral("o")).toString(), QStringLiteral("1"));
    }

    // Each row breaks one box: a comma for the decimal point, an empty amount, a day February does
    // not have, or no date.
    void lineValuesRefuseBeforeWriting_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("income");
        QTest::newRow("no number") << "2010-09-06"
                                   << "12,5";
        QTest::newRow("empty amount") << "2010-09-06" << QString();
        QTest::newRow("no date") << "2010-02-30"
                                 << "1";
        QTest::newRow("empty date") << QString() << "1";
    }

    void lineValuesRefuseBeforeWriting()
    {
        QFETCH(QString, date);
        QFETCH(QString, income);
        LineTexts texts;
        texts.date = date;
        texts.income = income;
        // The five other amounts get a valid 0, so each row differs from the others only in its
        // date or income.
        for (QString *amount : {&texts.received, &texts.receivable, &texts.expense, &texts.paid, &texts.payable})
            *amount = QStringLiteral("0");
        QVERIFY_THROWS_EXCEPTION(Error, lineValues(texts));
    }

    void differenceCarriesItsTextRounding_data()
    {
        QTest::addColumn<QString>("minuend");
        QTest::addColumn<QString>("subtrahend");
        QTest::addColumn<QString>("expected");
        // In doubles 0.3 - 0.1 is 0.19999999999999998; the text must read 0.2.
        QTest::newRow("binary fraction rounds") << "0.3"
                                                << "0.1"
                                                << "0.2";
        QTest::newRow("negative") << "5"
                                  << "7.25"
                                  << "-2.25";
        QTest::newRow("zero") << "3"
                              << "3"
                              << "0";
        // Fifteen significant digits still come out exact: 123456789012.345 - 0.001 gives
        // 123456789012.344.
        QTest::newRow("fifteen digits") << "123456789012.345"
                                        << "0.001"
                                        << "123456789012.344";
    }

    void differenceCarriesItsTextRounding()
    {
        QFETCH(QString, minuend);
        QFETCH(QString, subtrahend);
        QFETCH(QString, expected);
        QCOMPARE(differenceText(minuend, subtrahend), expected);
    }

    // A minuend that is no number throws Error rather than giving a text.
    void differenceRefusesNoNumber() { QVERIFY_THROWS_EXCEPTION(Error, differenceText(QStringLiteral("x"), "1")); }

    void fieldTextShowsStoredValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QVariant() << QString();
        QTest::newRow("whole double") << QVariant(12.0) << "12";
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must show as 0.3; a whole double shows
        // without a fraction.
        QTest::newRow("fraction") << QVariant(0.1 + 0.2) << "0.3";
        QTest::newRow("integer") << QVariant(qint64(42)) << "42";
        QTest::newRow("text") << QVariant(QStringLiteral("2010-09-16")) << "2010-09-16";
    }

    void fieldTextShowsStoredValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(fieldText(value), expected);
    }

    void balanceText_data()
    {
        QTest::addColumn<QList<double>>("sums"); // income, expense, received, paid
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QList<double>{0, 0, 0, 0} << QStringLiteral("收支合计余额：0(0)");
        // The text is income minus expense, then received minus paid in brackets: 100.5 - 20.25 =
        // 80.25 and 80 - 20.25 = 59.75.
        QTest::newRow("surplus") << QList<double>{100.5, 20.25, 80, 20.25}
                                 << QStringLiteral("收支合计余额：80.25(59.75)");
        QTest::newRow("deficit") << QList<double>{10, 30.1, 0, 0.1} << QStringLiteral("收支合计余额：-20.1(-0.1)");
        // Doubles make 0.0999999999999943 of this; the sums are exact.
        QTest::newRow("no floating-point noise")
            << QList<double>{100.1, 100, 100.1, 100} << QStringLiteral("收支合计余额：0.1(0.1)");
    }

    void balanceText()
    {
        QFETCH(QList<double>, sums);
        QFETCH(QString, expected);
        // Each FixedSum gets one value, in the order income, expense, received, paid, as
        // balanceText takes them.
        std::array<vadev::FixedSum, 4> exact;
        for (size_t i = 0; i < exact.size(); ++i)
            exact[i].add(sums[int(i)]);
        QCOMPARE(vadev::balanceText(exact[0], exact[1], exact[2], exact[3]), expected);
    }
};

// No widgets are used, so a core application is enough; the event loop it gives serves the
// processEvents call in the background load test.
QTEST_GUILESS_MAIN(TestLedgerRules)
#include "test_ledger_rules.moc"
