/*
 * Writes back rows read earlier without overwriting another writer's change: each UPDATE or DELETE
 * carries a WHERE clause that matches the key and every value the read saw, so a changed row
 * matches nothing. When nothing matches, the row is read again by its key and thrown as
 * rowChangedError. Identifiers are double-quoted and values always go as bound parameters.
 * SqlRowWriter forwards the RowWriter calls to these functions on a connection it refers to but
 * does not own.
 */
#include "data/sqlite/RowMatch.h"

#include "data/sqlite/Connection.h"

#include <QStringList>

namespace vadev {

namespace {
QString quoted(const QString &identifier)
{
    // Doubles inner quotes: my"col becomes "my""col".
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// "key=? AND col IS ? COLLATE BINARY AND ...": IS matches a missing value too, and BINARY keeps a change of
// letter case from passing for no change under the columns' NOCASE.
QString unchangedCondition(const ReadRow &read, QVariantList &params)
{
    // The key term and its value come first, so the placeholders and params stay in the same
    // order.
    QStringList terms{quoted(read.keyColumn) + QStringLiteral("=?")};
    params << read.key;
    for (auto it = read.values.constBegin(); it != read.values.constEnd(); ++it) {
        terms << quoted(it.key()) + QStringLiteral(" IS ? COLLATE BINARY");
        params << it.value();
    }
    return terms.join(QStringLiteral(" AND "));
}

[[noreturn]] void refuse(const Connection &connection, const ReadRow &read)
{
    // If the row was deleted meanwhile, readStoredRow gives an empty map to the error.
    throw rowChangedError(readStoredRow(connection, read.table, read.keyColumn, read.key));
}
} // namespace

void updateIfUnchanged(Connection &connection, const ReadRow &read, const QVariantMap &values)
{
    QStringList assignments;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        assignments << quoted(it.key()) + QStringLiteral("=?");
        params << it.value();
    }
    // The SET values are already in params, and unchangedCondition appends after them, matching
    // the order of the ? marks in the statement.
    const QString condition = unchangedCondition(read, params);
    connection.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                        .arg(quoted(read.table), assignments.join(QLatin1Char(',')), condition),
                    params);
    // changes() counts the rows of this statement, so zero means no row still held the key and all
    // the read values.
    if (connection.changes() == 0)
        refuse(connection, read);
}

void deleteIfUnchanged(Connection &connection, const ReadRow &read)
{
    QVariantList params;
    const QString condition = unchangedCondition(read, params);
    connection.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(read.table), condition), params);
    if (connection.changes() == 0)
        refuse(connection, read);
}

QVariantMap readStoredRow(const Connection &connection, const QString &table, const QString &keyColumn,
                          const QVariant &key)
{
    Statement statement(connection, QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(quoted(table), quoted(keyColumn)),
                        {key});
    QVariantMap row;
    // Only the first matching row is read; no row leaves the map empty.
    if (statement.step())
        for (int c = 0; c < statement.columnCount(); ++c)
            row.insert(statement.columnName(c), statement.value(c));
    return row;
}

QStringList columnNames(const Connection &connection, const QString &table)
{
    Statement statement(connection, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList names;
    // Column 1 of table_info is the column's name.
    while (statement.step())
        names << statement.value(1).toString();
    return names;
}

} // namespace vadev

namespace vadev {

void SqlRowWriter::updateIfUnchanged(const ReadRow &read, const QVariantMap &values)
{
    // Qualified, so the free function is called rather than this member again.
    vadev::updateIfUnchanged(m_connection, read, values);
}

void SqlRowWriter::deleteIfUnchanged(const ReadRow &read)
{
    vadev::deleteIfUnchanged(m_connection, read);
}

QVariantMap SqlRowWriter::storedRow(const ReadRow &read)
{
    return readStoredRow(m_connection, read.table, read.keyColumn, read.key);
}

QStringList SqlRowWriter::fieldsOf(const QString &table)
{
    return columnNames(m_connection, table);
}

} // namespace vadev
