#include "data/sqlite/Schema.h"

#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqliteKeptTotals.h"
#include "platform/PrivateFiles.h"
#include "platform/Text.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace vadev {

void createSchema(Connection &connection)
{
    connection.exec(QStringLiteral(
        "CREATE TABLE data(a TEXT COLLATE NOCASE, day1 TEXT, b TEXT COLLATE NOCASE, c TEXT COLLATE NOCASE, "
        "\"1\" REAL, \"2\" REAL, \"3\" REAL, \"4\" REAL, \"5\" REAL, \"6\" REAL, o TEXT, id INTEGER PRIMARY KEY)"));
    connection.exec(QStringLiteral("CREATE INDEX data_day1 ON data(day1)"));
    addListIndexes(connection);
    createKeptTotals(connection);
    connection.exec(QStringLiteral("CREATE TABLE userdb(username TEXT COLLATE NOCASE, passwd TEXT)"));
    // One account per name, letter case ignored: two rows of one name could never sign in.
    connection.exec(QStringLiteral("CREATE UNIQUE INDEX userdb_username ON userdb(username)"));
    connection.exec(
        QStringLiteral("CREATE TABLE rz(id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT, btime TEXT, jtime TEXT, "
                       "skey INTEGER)"));
}

void createDatabase(const QString &path, const QByteArray &key)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("“%1”已存在，不会覆盖").arg(path));
    // Made private and whole beside its place, then put there: no half-made ledger is ever found at path.
    const QString temporary = createPrivateFileBeside(path);
    try {
        {
            Connection connection;
            connection.create(temporary, key);
            createSchema(connection);
            connection.exec(QStringLiteral("INSERT INTO userdb VALUES (?, ?)"),
                            {QString::fromUtf8(administratorName), hashPassword(QString::fromUtf8(defaultPassword))});
        }
        syncFile(temporary);
        renameNoReplace(temporary, path);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

namespace {
// Picks index i of n with a long tail, as a shop's summaries and customers are used: a few often, most
// rarely. Squaring a uniform number favours the low indexes.
size_t skewed(std::mt19937 &random, size_t n)
{
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    return std::min(n - 1, static_cast<size_t>(u * u * static_cast<double>(n)));
}

template <size_t N> QString pick(std::mt19937 &random, const char *const (&words)[N])
{
    return QString::fromUtf8(words[random() % N]);
}

// Summaries as a shop writes them: what happened, to what, and often a note of which batch, month or
// receipt; thousands of distinct texts, each used again and again.
std::vector<QString> demoSummaries(std::mt19937 &random, bool income, size_t count)
{
    static const char *const incomeActs[] = {"销售", "零售", "批发", "收回", "代销", "出租",
                                             "维修", "加工", "咨询", "服务", "退回", "预收"};
    static const char *const expenseActs[] = {"采购", "支付", "购买", "报销", "预付",
                                              "缴纳", "维修", "租用", "运输", "结算"};
    static const char *const goods[] = {
        "大米", "面粉",   "食用油", "白糖",   "茶叶", "饮料",     "啤酒",   "香烟", "洗衣粉", "毛巾",
        "电线", "水泥",   "钢材",   "木板",   "油漆", "五金配件", "灯具",   "开关", "水管",   "瓷砖",
        "电脑", "打印机", "复印纸", "墨盒",   "文具", "办公桌",   "空调",   "冰箱", "电视机", "手机",
        "工资", "房租",   "水电费", "电话费", "网费", "运费",     "广告费", "税款", "保险费", "工商费",
        "货款", "服务费", "加工费", "佣金",   "押金", "利息",     "设备",   "配件", "包装箱", "标签"};
    static const char *const notes[] = {"第%1批", "%1月份", "单号%1", "发票%1", "合同%1", "（%1号）"};
    std::vector<QString> result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        QString text = (income ? pick(random, incomeActs) : pick(random, expenseActs)) + pick(random, goods);
        if (i >= count / 20) // the most used ones carry no note
            text += QString::fromUtf8(notes[random() % std::size(notes)]).arg(random() % 9000 + 1);
        if (random() % 50 == 0)
            text += QStringLiteral(" (VIP)"); // a little ASCII for letter case and LIKE
        result.push_back(text);
    }
    return result;
}

std::vector<QString> demoUnits(std::mt19937 &random, size_t count)
{
    static const char *const places[] = {"华兴", "东方", "宏达", "新华", "金穗", "恒通", "光明",
                                         "长城", "永安", "利民", "大众", "天成", "兴隆", "富强",
                                         "万家", "鑫源", "顺发", "和平", "德胜", "瑞丰"};
    static const char *const trades[] = {"商贸", "电器", "物流", "书店", "粮油", "五金", "乳业", "建材",
                                         "餐饮", "装饰", "印刷", "汽修", "服装", "超市", "药房", "家具"};
    static const char *const forms[] = {"有限公司", "商店", "经营部", "门市部", "公司", "批发部"};
    static const char *const surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    std::vector<QString> result;
    result.reserve(count);
    result.emplace_back(); // a line without a counterparty
    while (result.size() < count) {
        if (random() % 4 == 0)
            result.push_back(pick(random, surnames) + QString::fromUtf8(random() % 2 ? "记" : "氏") +
                             pick(random, trades));
        else
            result.push_back(pick(random, places) + pick(random, trades) + pick(random, forms));
    }
    return result;
}
} // namespace

void addDemoLines(Connection &connection, int count, unsigned seed)
{
    std::mt19937 random(seed);
    const size_t distinct = std::clamp<size_t>(static_cast<size_t>(count) / 20, 100, 6000);
    const std::vector<QString> incomeSummaries = demoSummaries(random, true, distinct);
    const std::vector<QString> expenseSummaries = demoSummaries(random, false, distinct);
    const std::vector<QString> units = demoUnits(random, std::clamp<size_t>(distinct / 8, 12, 600));
    // Entered day by day over the years before today's ledger, with now and then a line entered late.
    const QDate first(2016, 1, 1);
    const qint64 span = first.daysTo(QDate(2026, 12, 31));
    const QString insertLine = QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",o) "
                                              "VALUES (?,?,?,?,?,?,?,?,?,?,'1')");
    std::optional<Statement> insert; // prepared once, with the first line's values
    connection.exec(QStringLiteral("BEGIN"));
    try {
        for (int i = 0; i < count; ++i) {
            qint64 day = count > 1 ? span * i / (count - 1) : 0;
            if (random() % 10 == 0)
                day = std::max<qint64>(0, day - static_cast<qint64>(random() % 60));
            const bool income = random() % 5 < 3;
            const std::vector<QString> &summaries = income ? incomeSummaries : expenseSummaries;
            const QString &summary = summaries[skewed(random, summaries.size())];
            const QString &unit = units[skewed(random, units.size())];
            // Whole cents divided once, as a typed amount is read: adding the one afterwards would give doubles
            // a little off the decimals they show (1.07 as 1.0700000000000001), which nobody enters.
            const double total = static_cast<double>(random() % 500000 + 100) / 100.0;
            const double settled =
                random() % 4 == 0 ? std::round(static_cast<double>(random() % 100) * total) / 100.0 : total;
            // Amounts are whole cents, so is what is left; the difference of two doubles is not.
            const double rest = std::round((total - settled) * 100.0) / 100.0;
            QVariantList values{income ? QStringLiteral("收入") : QStringLiteral("支出"), dateText(first.addDays(day)),
                                summary, unit};
            if (income)
                values << total << settled << rest << 0.0 << 0.0 << 0.0;
            else
                values << 0.0 << 0.0 << 0.0 << total << settled << rest;
            if (!insert)
                insert.emplace(connection, insertLine, values);
            insert->run(values);
        }
        connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        connection.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void addListIndexes(Connection &connection)
{
    // The refresh lists every distinct unit and summary: with an index each is a walk, not a sort of all lines.
    connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS data_b ON data(b)"));
    connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS data_c ON data(c)"));
}

const QString &sessionLogWithoutKeys()
{
    static const QString sql =
        QStringLiteral("CREATE TABLE rz(id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT, btime TEXT, jtime TEXT)");
    return sql;
}

bool hasSessionKeys(const Connection &connection)
{
    Statement columns(connection, QStringLiteral("PRAGMA table_info(rz)"));
    while (columns.step())
        if (columns.value(1).toString() == QLatin1String("skey"))
            return true;
    return false;
}

void addSessionKeys(Connection &connection)
{
    // The engine appends the column to the stored CREATE text, which then reads as createSchema writes it.
    if (!hasSessionKeys(connection))
        connection.exec(QStringLiteral("ALTER TABLE rz ADD COLUMN skey INTEGER"));
}

} // namespace vadev
