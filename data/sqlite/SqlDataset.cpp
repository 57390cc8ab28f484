/*
 * Loads engine results into a Dataset column by column and offers a connection as datasets.
 * readStatement sets the fields from the declared column types and, for columns with no declared
 * type, from the first non-null value it meets. SqlDataset runs its stored statement and records
 * the connection's change stamp from before the read, so unchangedSinceLoad can tell whether any
 * write came later. Table loads only the fields of one table and appends rows by INSERT, then
 * reads each new row back. Writes to loaded rows go through an SqlRowWriter set as the dataset's
 * writer.
 */
#include "data/sqlite/SqlDataset.h"

#include "data/DbError.h"
#include "data/sqlite/Connection.h"

#include <sqlcipher/sqlite3.h>

#include <string_view>

namespace vadev {

namespace {
// Callers pass the text upper-cased, and INT is tested first: "BIGINT" gives Integer, "DOUBLE"
// Float, "VARCHAR" Text, and "FLOATING POINT" Integer, because it contains INT.
FieldType typeFromDeclaration(const QString &declared)
{
    if (declared.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (declared.contains(QLatin1String("REAL")) || declared.contains(QLatin1String("FLOA")) ||
        declared.contains(QLatin1String("DOUB")) || declared.contains(QLatin1String("NUM")))
        return FieldType::Float;
    if (declared.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::Text;
}

// Used only for columns without a declared type; NULL and text both give Text.
FieldType typeFromValue(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return FieldType::Integer;
    case SQLITE_FLOAT:
        return FieldType::Float;
    case SQLITE_BLOB:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}

// Negated when set, since a negative cache_size is read as KiB rather than pages.
constexpr int wholeTableCacheKiB = 2048;

// Sets the cache for its lifetime and writes back the earlier value in its destructor, also when a
// read throws.
class CacheSize {
public:
    CacheSize(Connection &connection, int kib) : m_connection(connection)
    {
        Statement current(connection, QStringLiteral("PRAGMA cache_size"));
        // The earlier value is stored as read, whether a page count or negative KiB, and restored
        // unchanged.
        m_before = current.step() ? current.value(0).toInt() : 0;
        connection.exec(QStringLiteral("PRAGMA cache_size=%1").arg(-kib));
    }
    ~CacheSize()
    {
        try {
            m_connection.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_before));
        } catch (const DbError &) {
            // The connection is gone; the next one starts with its own setting.
        }
    }
    CacheSize(const CacheSize &) = delete;
    CacheSize &operator=(const CacheSize &) = delete;

private:
    Connection &m_connection;
    int m_before = 0;
};
} // namespace

QString quotedIdentifier(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void readStatement(Statement &statement, Dataset &into)
{
    sqlite3_stmt *handle = statement.handle();
    const int count = sqlite3_column_count(handle);
    std::vector<Field> fields;
    // Stays false for expression columns with no declared type until a value of theirs is seen.
    std::vector<bool> typeKnown(static_cast<size_t>(count));
    fields.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char *declared = sqlite3_column_decltype(handle, i);
        fields.push_back({QString::fromUtf8(sqlite3_column_name(handle, i)),
                          declared ? typeFromDeclaration(QString::fromLatin1(declared).toUpper()) : FieldType::Text});
        typeKnown[static_cast<size_t>(i)] = declared != nullptr;
    }
    into.setFields(std::move(fields));
    const size_t columns = static_cast<size_t>(count);
    // Column targets are fetched once, not looked up for each cell.
    std::vector<Column *> targets(columns);
    for (size_t c = 0; c < columns; ++c)
        targets[c] = &into.columnForLoad(static_cast<int>(c));
    int rows = 0;
    while (statement.step()) {
        for (size_t c = 0; c < columns; ++c) {
            // One call into the engine per cell; the value's accessors need no further locking.
            sqlite3_value *cell = sqlite3_column_value(handle, static_cast<int>(c));
            Column &column = *targets[c];
            const int type = sqlite3_value_type(cell);
            switch (type) {
            case SQLITE_INTEGER:
                column.appendInteger(sqlite3_value_int64(cell));
                break;
            case SQLITE_FLOAT:
                column.appendFloat(sqlite3_value_double(cell));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(cell));
                column.appendText(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(cell))));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_value_blob(cell));
                column.appendBlob(QByteArray(bytes, sqlite3_value_bytes(cell)));
                break;
            }
            // NULL does not fix an undeclared column's type: continue skips the step below, so the
            // next non-null value decides.
            default:
                column.appendNull();
                continue;
            }
            // Only the first non-null value sets the type; later values of other types are still
            // appended as their own type.
            if (!typeKnown[c]) {
                into.fieldForLoad(static_cast<int>(c)).type = typeFromValue(type);
                typeKnown[c] = true;
            }
        }
        ++rows;
    }
    into.endLoad(rows);
}

bool readWholeTableOrdered(Connection &connection, Dataset &into, const QString &table, const QString &column)
{
    {
        // The whole table passes through a small page cache: its rows end up here, and holding them twice
        // would double the memory of a large ledger. The cache is as large as before for the statements that
        // follow.
        const CacheSize small(connection, wholeTableCacheKiB);
        Statement statement(connection, QStringLiteral("select * from ") + quotedIdentifier(table));
        readStatement(statement, into);
    }
    // Ordering runs after the cache size is restored; the result of orderLoadBy is returned as it
    // is.
    return into.orderLoadBy(into.fieldIndex(column));
}

SqlDataset::SqlDataset(Connection &connection, QString name, QObject *parent)
    : Dataset(std::move(name), parent), m_connection(connection), m_writer(connection)
{
    // The writer is this object's own member, so it lives exactly as long as the dataset.
    setWriter(&m_writer);
}

void SqlDataset::setSql(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
}

void SqlDataset::open()
{
    // Cleared before the fill, so a load that throws leaves no statement recorded as the source of
    // the rows.
    m_loadedBy.clear();
    fill([this] {
        // Taken before the rows are read: a write that lands meanwhile makes the rows look older, never newer.
        const quint64 stamp = m_connection.changeStamp();
        Statement statement(m_connection, m_sql, m_params);
        readStatement(statement, *this);
        m_loadedBy = m_sql;
        m_loadStamp = stamp;
    });
}

void SqlDataset::execute()
{
    // Closed first, so after a statement that writes, no rows from before it stay shown.
    close();
    m_loadedBy.clear();
    m_connection.exec(m_sql, m_params);
}

bool SqlDataset::unchangedSinceLoad() const
{
    // False when either side is closed or any change stamp has been taken since the load,
    // including one from a write during the read.
    return isOpen() && m_connection.isOpen() && m_connection.changeStamp() == m_loadStamp;
}

Table::Table(Connection &connection, QString name, const QString &tableName, const QString &keyColumn, QObject *parent)
    : SqlDataset(connection, std::move(name), parent), m_table(tableName)
{
    setSql(QStringLiteral("SELECT * FROM %1").arg(quotedIdentifier(tableName)));
    setUpdateTable(tableName, keyColumn);
}

void Table::open()
{
    // Only the fields: appending never needs the table's rows in memory.
    fill([this] {
        // WHERE 0 yields no rows, but the statement still carries the columns and their declared
        // types for the fields.
        Statement statement(m_connection, QStringLiteral("SELECT * FROM %1 WHERE 0").arg(quotedIdentifier(m_table)));
        readStatement(statement, *this);
    });
}

qint64 Table::append(const QVariantMap &values)
{
    requireOpen();
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Only the given columns are named, so the others take their defaults, such as a new id.
        columns << quotedIdentifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    m_connection.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quotedIdentifier(m_table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      params);
    // The row is read back by rowid, so values the engine filled in also reach the dataset.
    const qint64 key = m_connection.lastInsertId();
    Statement statement(m_connection, QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quotedIdentifier(m_table)),
                        {key});
    // If the row is not found, the dataset is left as it was and the key is still returned.
    if (statement.step()) {
        std::vector<QVariant> cells;
        cells.reserve(size_t(statement.columnCount()));
        for (int c = 0; c < statement.columnCount(); ++c)
            cells.push_back(statement.value(c));
        appendRow(cells);
    }
    return key;
}

} // namespace vadev
