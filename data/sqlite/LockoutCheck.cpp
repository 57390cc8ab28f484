/*
 * Checks, by reading only, whether a ledger would leave the shop unable to work once restored: its
 * administrator account and name index, its id counters, and each line's amounts and dates.
 * lockoutProblem runs three checks in a fixed order and returns the first message one gives. Each
 * check asks for a single value through first, and an invalid result means no row was found. An
 * empty text comes back only when all three checks find nothing.
 */
#include "data/sqlite/LockoutCheck.h"

#include "data/AmountLimit.h"
#include "data/LedgerFile.h"
#include "data/sqlite/Connection.h"

#include <QStringList>

namespace vadev {

namespace {
// Far below the engine's 2^63 - 1, far above any count of sign-ins or lines a shop reaches.
constexpr qint64 highestId = qint64(1) << 53;

// Binds params, steps once and returns the first column of the first row, or an invalid QVariant
// when the query yields no row, so callers can test isValid to tell "an offending row exists" from
// "none".
QVariant first(const Connection &connection, const QString &sql, const QVariantList &params = {})
{
    Statement statement(connection, sql, params);
    return statement.step() ? statement.value(0) : QVariant();
}

QString administratorProblem(const Connection &connection)
{
    const QString administrator = QString::fromUtf8(administratorName);
    // The index is looked up by name in sqlite_master, so any count but one, including zero,
    // returns the message.
    if (first(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                         "name='userdb_username'"))
            .toInt() != 1)
        return QStringLiteral("缺少用户名的唯一索引，同一用户可能有两个账户而无法登录");
    // The name is compared under the username column's declared collation.
    const int administrators =
        first(connection, QStringLiteral("SELECT count(*) FROM userdb WHERE username=?"), {administrator}).toInt();
    if (administrators == 0)
        return QStringLiteral("其中没有“%1”账户，恢复后无人能管理用户").arg(administrator);
    return {};
}

QString counterProblem(const Connection &connection)
{
    // A counter stored as something other than an integer, or above highestId, names its table.
    const QVariant table = first(connection,
                                 QStringLiteral("SELECT name FROM sqlite_sequence WHERE typeof(seq)<>'integer' OR "
                                                "seq>? LIMIT 1"),
                                 {highestId});
    if (table.isValid())
        return QStringLiteral("数据表 %1 的编号计数已接近上限，恢复后将无法再添加记录").arg(table.toString());
    // max(id) on an empty table is NULL, NULL>? is NULL, and toInt gives 0, so an empty data or rz
    // table passes.
    for (const char *name : {"data", "rz"}) {
        const QString sql = QStringLiteral("SELECT max(id)>? FROM %1").arg(QString::fromLatin1(name));
        if (first(connection, sql, {highestId}).toInt() == 1)
            return QStringLiteral("数据表 %1 的编号已接近上限，恢复后将无法再添加记录").arg(QString::fromLatin1(name));
    }
    return {};
}

QString lineProblem(const Connection &connection)
{
    // The repeated :largest in the built query is one named parameter, so this single bound value
    // serves all six columns.
    const double largest = QString::fromLatin1(largestAmount).toDouble();
    QStringList amountChecks;
    // One term per amount column "1" to "6": text, blob or a magnitude above largest is flagged,
    // and NULL passes.
    for (int column = 1; column <= 6; ++column)
        amountChecks
            << QStringLiteral("(typeof(\"%1\") NOT IN ('integer','real','null') OR abs(\"%1\")>:largest)").arg(column);
    const QVariant badAmount =
        first(connection,
              QStringLiteral("SELECT id FROM data WHERE %1 LIMIT 1").arg(amountChecks.join(QStringLiteral(" OR "))),
              {largest});
    if (badAmount.isValid())
        return QStringLiteral("编号 %1 的账目金额不是数字或超过 %2")
            .arg(badAmount.toString(), QString::fromLatin1(largestAmount));
    // date() gives "2010-02-30" back as it is; through the day number it comes back as the day it stands for.
    const QVariant badDate =
        first(connection, QStringLiteral("SELECT id FROM data WHERE typeof(day1)<>'text' OR "
                                         "day1 NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' OR "
                                         "date(julianday(day1)) IS NOT day1 LIMIT 1"));
    // For example "2010-02-30" passes the GLOB but comes back through julianday as "2010-03-02",
    // so IS NOT holds and that line's id is reported.
    if (badDate.isValid())
        return QStringLiteral("编号 %1 的账目日期不是“年-月-日”格式的日期").arg(badDate.toString());
    return {};
}
} // namespace

// Later checks run only while the earlier ones found nothing, so the order decides which message
// is shown.
QString lockoutProblem(const Connection &connection)
{
    QString problem = administratorProblem(connection);
    if (problem.isEmpty())
        problem = counterProblem(connection);
    if (problem.isEmpty())
        problem = lineProblem(connection);
    return problem;
}

} // namespace vadev
