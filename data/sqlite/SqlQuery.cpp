#include "data/sqlite/SqlQuery.h"

#include "data/DbError.h"
#include "data/sqlite/SqlDataset.h"

#include <QRegularExpression>

namespace vadev {

namespace {
// Only the program's own column and table names reach OpenGroupedQuery; refuse anything else
// rather than joining it into a statement.
QString identifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid column or table name: %1").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

void OpenQuery(SqlDataset &query, const QString &sql, const QVariantList &params)
{
    // open() closes the query before the statement runs, so a failing statement leaves it closed; the
    // grid then redraws once for the new rows instead of once for the closed query and once more.
    query.setSql(QString());
    query.setSql(sql, params);
    query.open();
}

void ExecQuery(SqlDataset &query, const QString &sql, const QVariantList &params)
{
    query.close();
    query.setSql(QString());
    query.setSql(sql, params);
    query.execute();
}

void OpenGroupedQuery(SqlDataset &query, const QString &column, const QString &table)
{
    const QString c = identifier(column);
    OpenQuery(query, QStringLiteral("select %1 from %2 group by %1 order by %1").arg(c, identifier(table)));
}

QStringList columnValues(SqlDataset &query, const QString &column, const QString &table)
{
    OpenGroupedQuery(query, column, table);
    const int count = query.recordCount();
    QStringList items;
    items.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QVariant &value = query.value(row, 0);
        items << (value.isNull() ? QString() : value.toString());
    }
    query.last();
    return items;
}

} // namespace vadev
