#include "data/sqlite/SqliteLedgerStore.h"
#include "data/sqlite/AppendRows.h"

#include "data/Dataset.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/SqlDataset.h"
#include "data/sqlite/SqliteKeptTotals.h"
#include "platform/Text.h"

#include <QStringList>

namespace vadev {

namespace {
const QString ledgerTable = QStringLiteral("data");
const QString keyColumn = QStringLiteral("id");
const QString dateColumn = QStringLiteral("day1");

struct Selection {
    QString where;
    QVariantList params;
};

// The query's conditions with every text bound; dates as their yyyy-mm-dd texts, whose text order is their day
// order, the end inclusive as "before the next day".
Selection selection(const LedgerQuery &query)
{
    QStringList terms;
    Selection s;
    const auto contains = [&](const char *column, const QString &wanted) {
        terms << QStringLiteral("contains_folding_ascii(%1, ?)").arg(QLatin1String(column));
        s.params << wanted;
    };
    if (query.flaggedOnly)
        terms << QStringLiteral("o='1'");
    if (!query.summaryContains.isEmpty())
        contains("b", query.summaryContains);
    if (!query.unitContains.isEmpty()) {
        contains("c", query.unitContains);
        // Holding the wanted text and as long as it: the whole name, by the same matching rule.
        if (query.unitWhole) {
            terms << QStringLiteral("length(c)=length(?)");
            s.params << query.unitContains;
        }
    }
    if (query.category & LedgerQuery::Income)
        contains("a", categoryWord(LedgerQuery::Income));
    if (query.category & LedgerQuery::Expense)
        contains("a", categoryWord(LedgerQuery::Expense));
    if (query.from) {
        terms << QStringLiteral("day1>=?");
        s.params << dateText(*query.from);
    }
    if (query.to) {
        terms << QStringLiteral("day1<?");
        s.params << dateText(query.to->addDays(1));
    }
    if (!terms.isEmpty())
        s.where = QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    return s;
}
} // namespace

SqliteLedgerStore::SqliteLedgerStore(Connection &connection, Table &appendTable)
    : m_connection(connection), m_appendTable(appendTable), m_rows(connection)
{
}

namespace {
// Every line the query finds into the dataset (inside Dataset::fill); returns the statement that read them.
QString readLines(Connection &connection, Dataset &into, const LedgerQuery &query, quint64 stamp)
{
    const Selection s = selection(query);
    QString readBy;
    // Without a date range the rows are read straight through the file and put in date order here (ties in
    // key order, as they lie in the file); a date range walks the date index, which holds the same order.
    if (s.where.isEmpty() && readWholeTableOrdered(connection, into, ledgerTable, dateColumn)) {
        readBy = QStringLiteral("select * from data");
    } else {
        readBy = QStringLiteral("select * from data") + s.where + QStringLiteral(" order by day1, id");
        Statement statement(connection, readBy, s.params);
        readStatement(statement, into);
    }
    into.setLoadedQuery(query, stamp);
    return readBy;
}
} // namespace

void SqliteLedgerStore::load(Dataset &view, const LedgerQuery &query)
{
    view.setUpdateTable(ledgerTable, keyColumn);
    view.setWriter(this);
    auto *sqlView = qobject_cast<SqlDataset *>(&view);
    view.fill([&] {
        // Taken before the rows are read: a write that lands meanwhile makes the rows look older, never newer.
        const QString readBy = readLines(m_connection, view, query, changeStamp());
        if (sqlView)
            sqlView->setLoadedBy(readBy);
    });
}

void SqliteLedgerStore::loadNewest(Dataset &view, const LedgerQuery &query, int lines)
{
    view.setUpdateTable(ledgerTable, keyColumn);
    view.setWriter(this);
    auto *sqlView = qobject_cast<SqlDataset *>(&view);
    view.fill([&] {
        const quint64 stamp = changeStamp();
        Selection s = selection(query);
        // The date index walked back from its end finds them at once at any size; one more than asked tells
        // whether there are more. Those few are then put in date order.
        const QString readBy = QStringLiteral("select * from (select * from data") + s.where +
                               QStringLiteral(" order by day1 desc, id desc limit ?) order by day1, id");
        s.params << lines + 1;
        Statement statement(m_connection, readBy, s.params);
        readStatement(statement, view);
        view.setLoadedQuery(query, stamp, view.storedRowCount() > lines);
        if (sqlView)
            sqlView->setLoadedBy(readBy);
    });
}

std::function<void(Dataset &into)> SqliteLedgerStore::readerApart(const LedgerQuery &query)
{
    const QString path = m_connection.path();
    const QByteArray key = m_connection.key();
    if (!m_connection.isOpen() || path.isEmpty() || path == QLatin1String(":memory:"))
        return {};
    const quint64 stamp = changeStamp();
    return [path, key, query, stamp](Dataset &into) {
        Connection connection;
        connection.openReadOnly(path, key);
        into.setUpdateTable(ledgerTable, keyColumn);
        into.fill([&] { readLines(connection, into, query, stamp); });
    };
}

qint64 SqliteLedgerStore::append(const QVariantMap &values)
{
    return m_appendTable.append(values);
}

void SqliteLedgerStore::appendAll(const std::vector<QVariantMap> &lines)
{
    appendRowsAtomically(m_connection, QStringLiteral("data"), lines);
}

QStringList SqliteLedgerStore::distinctTexts(const char *column)
{
    Statement statement(m_connection,
                        QStringLiteral("select %1 from data group by %1 order by %1").arg(QLatin1String(column)));
    QStringList texts;
    while (statement.step()) {
        const QVariant value = statement.value(0);
        texts << (value.isNull() ? QString() : value.toString());
    }
    return texts;
}

QStringList SqliteLedgerStore::summaries()
{
    return distinctTexts("b");
}

QStringList SqliteLedgerStore::units()
{
    return distinctTexts("c");
}

std::optional<KeptTotals> SqliteLedgerStore::keptTotals()
{
    return readKeptTotals(m_connection);
}

quint64 SqliteLedgerStore::changeStamp() const
{
    return m_connection.changeStamp();
}

void SqliteLedgerStore::updateIfUnchanged(const ReadRow &read, const QVariantMap &values)
{
    m_rows.updateIfUnchanged(read, values);
}

void SqliteLedgerStore::deleteIfUnchanged(const ReadRow &read)
{
    m_rows.deleteIfUnchanged(read);
}

QVariantMap SqliteLedgerStore::storedRow(const ReadRow &read)
{
    return m_rows.storedRow(read);
}

QStringList SqliteLedgerStore::fieldsOf(const QString &table)
{
    return m_rows.fieldsOf(table);
}

} // namespace vadev
