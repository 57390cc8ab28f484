/*
 * Builds one INSERT from the first row's keys and runs it for each row inside a write transaction.
 * The identifiers are quoted and the values are bound. Any failure rolls the transaction back and
 * rethrows, so the table keeps none of the rows.
 */
#include "data/sqlite/AppendRows.h"

#include "data/sqlite/Connection.h"

#include <QStringList>

#include <optional>

namespace vadev {

namespace {
QString quoted(const QString &identifier)
{
    QString text = identifier;
    // Inner double quotes are doubled, so a column named a"b becomes "a""b".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

void appendRowsAtomically(Connection &connection, const QString &table, const std::vector<QVariantMap> &rows)
{
    if (rows.empty())
        return;
    // A key absent from a later row binds as a null QVariant, hence SQL NULL; keys found only in
    // later rows are ignored.
    const QStringList names = rows.front().keys();
    QStringList columns;
    QStringList marks;
    for (const QString &name : names) {
        columns << quoted(name);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // IMMEDIATE takes the write lock before the first row, so another desk cannot slip in halfway.
    connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        std::optional<Statement> insert;
        for (const QVariantMap &row : rows) {
            QVariantList values;
            values.reserve(names.size());
            for (const QString &name : names)
                values << row.value(name);
            // Prepared once on the first row; each run then resets it and rebinds the values.
            if (!insert)
                insert.emplace(connection, sql, values);
            insert->run(values);
        }
        insert.reset();
        connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        connection.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace vadev
