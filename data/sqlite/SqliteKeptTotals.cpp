#include "data/sqlite/SqliteKeptTotals.h"

#include "data/sqlite/Connection.h"

#include <QStringList>

#include <functional>

namespace vadev {

namespace {
const QString totalsTable = QStringLiteral("ledger_totals");
// Beyond this a value's ten-thousandths may not fit a 64-bit integer; the program takes far smaller amounts.
const QString plainLimit = QStringLiteral("9e14");

// A value as plain amount: a number (NULL is none) of a size whose ten-thousandths fit an integer.
QString isOdd(const QString &v)
{
    return QStringLiteral("(%1 IS NOT NULL AND NOT (typeof(%1) IN ('integer','real') AND abs(%1) < %2))")
        .arg(v, plainLimit);
}

// The value's ten-thousandths rounded to the nearest, ties to even, exactly as the footer adds a double: the
// product is a double, its whole part is cut off, and what is left (exact below 2^53) decides.
QString tenThousandths(const QString &v)
{
    const QString x = QStringLiteral("(%1*10000.0)").arg(v);
    const QString whole = QStringLiteral("CAST(%1 AS INTEGER)").arg(x);
    const QString rest = QStringLiteral("(%1-%2)").arg(x, whole);
    return QStringLiteral("(CASE WHEN %1 IS NULL OR %2 THEN 0 ELSE %3+CASE WHEN %4>0.5 THEN 1 WHEN %4<-0.5 THEN -1 "
                          "WHEN %4=0.5 THEN (%3&1) WHEN %4=-0.5 THEN -(%3&1) ELSE 0 END END)")
        .arg(v, isOdd(v), whole, rest);
}

QString amountField(int i)
{
    return QStringLiteral("\"%1\"").arg(i + 1);
}

// "lines=lines+1, s1=s1+(...), ..., odd=odd+..." for one line (of NEW or OLD), added (sign "+") or taken away.
QString changeBy(const QString &line, const QString &sign)
{
    QStringList sets{QStringLiteral("lines=lines%1 1").arg(sign)};
    QStringList odd;
    for (int i = 0; i < KeptTotals::amounts; ++i) {
        const QString v = line + QLatin1Char('.') + amountField(i);
        sets << QStringLiteral("s%1=s%1%2%3").arg(i + 1).arg(sign, tenThousandths(v));
        odd << isOdd(v);
    }
    sets << QStringLiteral("odd=odd%1(%2)").arg(sign, odd.join(QLatin1Char('+')));
    return sets.join(QStringLiteral(", "));
}

void fill(Connection &connection)
{
    QStringList sums{QStringLiteral("count(*)")};
    QStringList odd;
    for (int i = 0; i < KeptTotals::amounts; ++i) {
        sums << QStringLiteral("coalesce(sum(%1),0)").arg(tenThousandths(amountField(i)));
        odd << isOdd(amountField(i));
    }
    sums << QStringLiteral("coalesce(sum(%1),0)").arg(odd.join(QLatin1Char('+')));
    connection.exec(QStringLiteral("DELETE FROM ledger_totals"));
    connection.exec(QStringLiteral("INSERT INTO ledger_totals SELECT 1,%1 ").arg(sums.join(QLatin1Char(','))) +
                    QStringLiteral("FROM data"));
}

const QStringList &triggers()
{
    static const QStringList names{QStringLiteral("data_totals_insert"), QStringLiteral("data_totals_delete"),
                                   QStringLiteral("data_totals_update")};
    return names;
}

bool hasTable(const Connection &connection)
{
    Statement found(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"),
                    {totalsTable});
    return found.step() && found.value(0).toInt() == 1;
}

// The table and all its triggers: without one of them the totals would drift from the lines.
bool hasAll(const Connection &connection)
{
    Statement found(connection,
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type='table' AND name=?) OR "
                                   "(type='trigger' AND tbl_name='data' AND name IN (?,?,?))"),
                    {totalsTable, triggers()[0], triggers()[1], triggers()[2]});
    return found.step() && found.value(0).toInt() == 1 + int(triggers().size());
}

void dropKeptTotals(Connection &connection)
{
    for (const QString &trigger : triggers())
        connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(trigger));
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS ledger_totals"));
}

void underWriteLock(Connection &connection, const std::function<void()> &work)
{
    connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        connection.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
} // namespace

void createKeptTotals(Connection &connection)
{
    // A sum that leaves the integers (only amounts far beyond what the program takes) turns real and is no
    // longer read; "odd" counts the values that are no plain amounts, which the footer sums in its own way.
    connection.exec(QStringLiteral("CREATE TABLE ledger_totals(one INTEGER PRIMARY KEY CHECK (one=1), lines INTEGER, "
                                   "s1 INTEGER, s2 INTEGER, s3 INTEGER, s4 INTEGER, s5 INTEGER, s6 INTEGER, "
                                   "odd INTEGER)"));
    connection.exec(QStringLiteral("CREATE TRIGGER data_totals_insert AFTER INSERT ON data BEGIN UPDATE ledger_totals "
                                   "SET %1; END")
                        .arg(changeBy(QStringLiteral("NEW"), QStringLiteral("+"))));
    connection.exec(QStringLiteral("CREATE TRIGGER data_totals_delete AFTER DELETE ON data BEGIN UPDATE ledger_totals "
                                   "SET %1; END")
                        .arg(changeBy(QStringLiteral("OLD"), QStringLiteral("-"))));
    connection.exec(QStringLiteral("CREATE TRIGGER data_totals_update AFTER UPDATE OF \"1\",\"2\",\"3\",\"4\",\"5\","
                                   "\"6\" ON data BEGIN UPDATE ledger_totals SET %1; UPDATE ledger_totals SET %2; END")
                        .arg(changeBy(QStringLiteral("OLD"), QStringLiteral("-")),
                             changeBy(QStringLiteral("NEW"), QStringLiteral("+"))));
    fill(connection);
}

void addMissingKeptTotals(Connection &connection)
{
    if (hasAll(connection))
        return;
    underWriteLock(connection, [&] {
        if (hasAll(connection)) // another copy may have made them while this one waited for the lock
            return;
        dropKeptTotals(connection);
        createKeptTotals(connection);
    });
}

void rebuildKeptTotals(Connection &connection)
{
    underWriteLock(connection, [&] {
        dropKeptTotals(connection);
        createKeptTotals(connection);
    });
}

bool isKeptTotalsObject(const QString &name)
{
    return name == totalsTable || triggers().contains(name);
}

std::optional<KeptTotals> readKeptTotals(const Connection &connection)
{
    if (!hasTable(connection))
        return std::nullopt;
    Statement read(connection,
                   QStringLiteral("SELECT odd=0 AND typeof(lines)='integer' AND typeof(s1)='integer' AND "
                                  "typeof(s2)='integer' AND typeof(s3)='integer' AND typeof(s4)='integer' AND "
                                  "typeof(s5)='integer' AND typeof(s6)='integer', lines, s1, s2, s3, s4, s5, s6 "
                                  "FROM ledger_totals"));
    if (!read.step() || read.value(0).toInt() != 1)
        return std::nullopt;
    KeptTotals totals;
    totals.lines = read.value(1).toLongLong();
    for (int i = 0; i < KeptTotals::amounts; ++i)
        totals.tenThousandths[static_cast<size_t>(i)] = read.value(i + 2).toLongLong();
    return totals;
}

} // namespace vadev
