/*
 * Lays down the ledger's tables, creates a new keyed file with the administrator account, writes
 * reproducible demo lines, and tests whether a file is one of the program's databases. The test
 * reports through its return value and reason text rather than by throwing.
 */
#include "data/Schema.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "platform/Text.h"
#include "users/PasswordHash.h"

#include <QDate>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <random>

namespace vadev {

void createSchema(Connection &connection)
{
    // Category, summary and unit compare without ASCII letter case; the amounts are REAL, and id,
    // an INTEGER PRIMARY KEY, is given by the engine when an insert leaves it out.
    connection.exec(QStringLiteral(
        "CREATE TABLE data(a TEXT COLLATE NOCASE, day1 TEXT, b TEXT COLLATE NOCASE, c TEXT COLLATE NOCASE, "
        "\"1\" REAL, \"2\" REAL, \"3\" REAL, \"4\" REAL, \"5\" REAL, \"6\" REAL, o TEXT, id INTEGER PRIMARY KEY)"));
    connection.exec(QStringLiteral("CREATE INDEX data_day1 ON data(day1)"));
    connection.exec(QStringLiteral("CREATE TABLE userdb(username TEXT COLLATE NOCASE, passwd TEXT)"));
    // One account per name, letter case ignored: two rows of one name could never sign in.
    connection.exec(QStringLiteral("CREATE UNIQUE INDEX userdb_username ON userdb(username)"));
    connection.exec(QStringLiteral(
        "CREATE TABLE rz(id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT, btime TEXT, jtime TEXT)"));
}

void createDatabase(const QString &path, const QByteArray &key)
{
    // Checked before the connection creates the file, so an existing file is never overwritten.
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("“%1”已存在，不会覆盖").arg(path));
    Connection connection;
    connection.create(path, key);
    createSchema(connection);
    connection.exec(QStringLiteral("INSERT INTO userdb VALUES (?, ?)"),
                    {QString::fromUtf8(administratorName), hashPassword(QString::fromUtf8(defaultPassword))});
}

void addDemoLines(Connection &connection, int count, unsigned seed)
{
    static const QStringList incomeSummaries = {
        QStringLiteral("销售货款"), QStringLiteral("服务收入"), QStringLiteral("维修收入"),
        QStringLiteral("租金收入"), QStringLiteral("利息收入"), QStringLiteral("零售收入"),
        QStringLiteral("加工费"),   QStringLiteral("咨询费")};
    static const QStringList expenseSummaries = {
        QStringLiteral("采购原料"), QStringLiteral("支付工资"), QStringLiteral("房租"),
        QStringLiteral("水电费"),   QStringLiteral("运输费"),   QStringLiteral("办公用品"),
        QStringLiteral("电话费"),   QStringLiteral("广告费"),   QStringLiteral("设备维修")};
    static const QStringList units = {
        QStringLiteral("华兴商贸有限公司"), QStringLiteral("东方电器"),     QStringLiteral("宏达物流"),
        QStringLiteral("新华书店"),         QStringLiteral("市供电局"),     QStringLiteral("自来水公司"),
        QStringLiteral("金穗粮油"),         QStringLiteral("恒通五金"),     QStringLiteral("光明乳业"),
        QStringLiteral("张记餐馆"),         QStringLiteral("李氏装饰"),     QStringLiteral("")};
    // A fixed seed gives the same lines on every run.
    std::mt19937 random(seed);
    const QDate first(2019, 1, 1);
    // The number of days from the first day to the last, so adding 0 to span days covers both
    // ends.
    const int span = static_cast<int>(first.daysTo(QDate(2026, 12, 31)));
    connection.exec(QStringLiteral("BEGIN"));
    try {
        for (int i = 0; i < count; ++i) {
            // Three of five remainders, so about 60% of the lines are income.
            const bool income = random() % 5 < 3;
            const QString day = first.addDays(static_cast<qint64>(random() % (span + 1))).toString(Qt::ISODate);
            const QStringList &summaries = income ? incomeSummaries : expenseSummaries;
            const QString summary = summaries.at(static_cast<qsizetype>(random() % summaries.size()));
            const QString unit = units.at(static_cast<qsizetype>(random() % units.size()));
            // Whole cents from 1.00 to 5000.99.
            const double total = static_cast<double>(random() % 500000) / 100.0 + 1.0;
            // One line in four is settled at 0 to 99 percent of its total, rounded to cents: a
            // total of 200.50 at 37% gives 7418.5, rounded to 7419, stored as 74.19. The other
            // lines are settled in full.
            const double settled =
                random() % 4 == 0 ? std::round(static_cast<double>(random() % 100) * total) / 100.0 : total;
            // The rest passes through formatGeneral's text, so it is stored as that text reads
            // rather than with the subtraction's binary remainder.
            const double rest = formatGeneral(total - settled).toDouble();
            QVariantList values{income ? QStringLiteral("收入") : QStringLiteral("支出"), day, summary, unit};
            if (income)
                values << total << settled << rest << 0.0 << 0.0 << 0.0;
            else
                values << 0.0 << 0.0 << 0.0 << total << settled << rest;
            connection.exec(QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",o) "
                                           "VALUES (?,?,?,?,?,?,?,?,?,?,'1')"),
                            values);
        }
        connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Any failure undoes every line of this call before the error goes on.
        connection.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

bool isProgramDatabase(const QString &path, const QByteArray &key, QString *reason)
{
    try {
        Connection connection;
        connection.open(path, key);
        // Each of the three tables must appear exactly once in sqlite_master.
        for (const char *table : {"data", "userdb", "rz"}) {
            Statement statement(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                                           "AND name=?"),
                                {QString::fromLatin1(table)});
            if (!statement.step() || statement.value(0).toInt() != 1)
                throw DbError(QStringLiteral("缺少数据表 %1").arg(QString::fromLatin1(table)));
        }
        // The first row of quick_check must read ok; anything else counts as a damaged file.
        Statement check(connection, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
            throw DbError(QStringLiteral("数据库文件已损坏"));
        return true;
    } catch (const Error &e) {
        if (reason)
            *reason = e.message();
        return false;
    }
}

} // namespace vadev
