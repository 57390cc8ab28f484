#include "data/Dataset.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <sqlcipher/sqlite3.h>

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vadev {

namespace {
const QString closedError = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString emptyError = QStringLiteral("Cannot perform this operation on an empty dataset");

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

// Ledger columns repeat a few texts (categories, dates, summaries, units) on many rows: one shared string
// per distinct text saves a conversion and an allocation per cell and most of the memory.
class TextPool {
public:
    QString text(const unsigned char *utf8, int size)
    {
        const std::string_view key(reinterpret_cast<const char *>(utf8), static_cast<size_t>(size));
        // Neighbouring rows often repeat a text (the same day, the flag): try the last one first.
        if (key == m_lastKey)
            return m_last;
        if (const auto it = m_texts.find(key); it != m_texts.end())
            return remember(it->first, it->second);
        QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        // A column of texts that hardly repeat is not worth remembering beyond a point.
        if (m_texts.size() < maxTexts && key.size() <= maxLength) {
            const auto inserted = m_texts.emplace(std::string(key), text).first;
            return remember(inserted->first, inserted->second);
        }
        return text;
    }

private:
    const QString &remember(const std::string &key, const QString &text)
    {
        m_lastKey = key; // the map's nodes stay where they are, so the view stays valid
        m_last = text;
        return m_last;
    }

    static constexpr size_t maxTexts = 16384;
    static constexpr size_t maxLength = 256;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const
        {
            size_t h = 14695981039346656037ull; // FNV-1a: short texts, no call
            for (const char c : s)
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return h;
        }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
    std::string_view m_lastKey{"\xff\xfe", 2}; // no UTF-8 text
    QString m_last;
};

FieldType typeFromValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}
} // namespace

Dataset::Dataset(Connection &connection, QString name, QObject *parent)
    : QObject(parent), m_connection(connection), m_name(std::move(name))
{
    setObjectName(m_name);
}

void Dataset::setSql(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
}

void Dataset::setUpdateTable(const QString &table, const QString &keyColumn)
{
    m_updateTable = table;
    m_keyColumn = keyColumn;
}

QString Dataset::quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void Dataset::readFields(void *handle)
{
    auto *statement = static_cast<sqlite3_stmt *>(handle);
    const int count = sqlite3_column_count(statement);
    m_fields.clear();
    m_fields.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char *declared = sqlite3_column_decltype(statement, i);
        Field field{QString::fromUtf8(sqlite3_column_name(statement, i)), FieldType::Text};
        field.type = declared ? typeFromDeclaration(QString::fromLatin1(declared).toUpper()) : FieldType::Text;
        m_fields.push_back(field);
    }
}

void Dataset::open()
{
    // Closed first, as close() does, but quietly: a view hears of the new rows once, or of the closed
    // dataset when the statement fails.
    const bool wasOpen = m_open;
    m_open = false;
    m_cells.clear(); // keeps the blocks of the last result: a refresh of about as many rows allocates nothing
    m_order.clear();
    m_current = -1;
    m_sortSpec.clear();
    try {
        Statement statement(m_connection, m_sql, m_params);
        readFields(statement.handle());
        fetch(statement);
    } catch (...) {
        m_cells.clear();
        if (wasOpen) {
            Q_EMIT reset();
            Q_EMIT currentChanged(-1);
        }
        throw;
    }
    const size_t columns = m_fields.size();
    const int rows = columns ? static_cast<int>(m_cells.size() / columns) : 0;
    m_order.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        m_order[static_cast<size_t>(i)] = i;
    m_open = true;
    m_current = rows > 0 ? 0 : -1;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

void Dataset::fetch(Statement &statement)
{
    sqlite3_stmt *handle = statement.handle();
    const size_t columns = m_fields.size();
    std::vector<bool> typeKnown(columns);
    for (size_t c = 0; c < columns; ++c)
        typeKnown[c] = sqlite3_column_decltype(handle, static_cast<int>(c)) != nullptr;
    std::vector<TextPool> pools(columns);
    while (statement.step()) {
        for (size_t c = 0; c < columns; ++c) {
            // One call into the engine per cell; the value's accessors need no further locking.
            sqlite3_value *cell = sqlite3_column_value(handle, static_cast<int>(c));
            switch (sqlite3_value_type(cell)) {
            case SQLITE_INTEGER:
                m_cells.emplace_back(static_cast<qlonglong>(sqlite3_value_int64(cell)));
                break;
            case SQLITE_FLOAT:
                m_cells.emplace_back(sqlite3_value_double(cell));
                break;
            case SQLITE_TEXT: {
                const unsigned char *text = sqlite3_value_text(cell);
                m_cells.emplace_back(pools[c].text(text, sqlite3_value_bytes(cell)));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_value_blob(cell));
                m_cells.emplace_back(QByteArray(bytes, sqlite3_value_bytes(cell)));
                break;
            }
            default:
                m_cells.emplace_back();
                continue;
            }
            if (!typeKnown[c]) {
                m_fields[c].type = typeFromValue(m_cells.back());
                typeKnown[c] = true;
            }
        }
    }
}

void Dataset::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    // The buffers keep their capacity for the next open of this dataset.
    m_cells.clear();
    m_order.clear();
    m_current = -1;
    m_sortSpec.clear();
    if (wasOpen) {
        Q_EMIT reset();
        Q_EMIT currentChanged(-1);
    }
}

void Dataset::execute()
{
    close();
    m_connection.exec(m_sql, m_params);
}

int Dataset::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void Dataset::requireOpen() const
{
    if (!m_open)
        throw DbError(closedError);
}

void Dataset::requireRow() const
{
    requireOpen();
    if (m_order.empty() || m_current < 0)
        throw DbError(emptyError);
}

QVariant Dataset::fieldValue(const QString &fieldName) const
{
    requireRow();
    const int column = fieldIndex(fieldName);
    if (column < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, fieldName));
    return value(m_current, column);
}

void Dataset::setRecNo(int row)
{
    if (!m_open || m_order.empty())
        return;
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentChanged(m_current);
}

int Dataset::findKey(const QVariant &key) const
{
    const int column = fieldIndex(m_keyColumn);
    if (column < 0 || key.isNull())
        return -1;
    const qlonglong wanted = key.toLongLong();
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant &v = value(row, column);
        if (!v.isNull() && v.toLongLong() == wanted)
            return row;
    }
    return -1;
}

void Dataset::sort(const QString &order)
{
    requireOpen();
    QString column = order.trimmed();
    bool descending = false;
    if (column.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
        descending = true;
        column.chop(5);
        column = column.trimmed();
    } else if (column.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
        column.chop(4);
        column = column.trimmed();
    }
    const int keepRow = m_current >= 0 ? m_order[static_cast<size_t>(m_current)] : -1;
    const size_t width = m_fields.size();
    // Back to the statement's order first, so that equal keys keep it; deleted rows stay out.
    std::sort(m_order.begin(), m_order.end());
    if (column.isEmpty()) {
        m_sortSpec.clear();
    } else {
        const int c = fieldIndex(column);
        if (c < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
        const auto cell = [&](int stored) -> const QVariant & {
            return m_cells[static_cast<size_t>(stored) * width + static_cast<size_t>(c)];
        };
        const FieldType type = m_fields[static_cast<size_t>(c)].type;
        if (type == FieldType::Text) {
            QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
            collator.setNumericMode(false);
            std::vector<std::pair<QCollatorSortKey, int>> keys;
            std::vector<int> nulls;
            keys.reserve(m_order.size());
            for (int stored : m_order) {
                const QVariant &v = cell(stored);
                if (v.isNull())
                    nulls.push_back(stored);
                else
                    keys.emplace_back(collator.sortKey(v.toString()), stored);
            }
            std::stable_sort(keys.begin(), keys.end(), [](const auto &x, const auto &y) {
                return x.first.compare(y.first) < 0;
            });
            m_order = nulls;
            for (const auto &k : keys)
                m_order.push_back(k.second);
        } else {
            std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
                const QVariant &a = cell(x);
                const QVariant &b = cell(y);
                if (a.isNull() || b.isNull())
                    return a.isNull() && !b.isNull();
                return a.toDouble() < b.toDouble();
            });
        }
        if (descending) {
            // Reverse while keeping equal keys in their ascending-pass order, as a stable descending sort does.
            std::vector<int> reversed(m_order.rbegin(), m_order.rend());
            m_order = std::move(reversed);
        }
        m_sortSpec = column + (descending ? QStringLiteral(" DESC") : QString());
    }
    m_current = -1;
    if (keepRow >= 0) {
        const auto it = std::find(m_order.begin(), m_order.end(), keepRow);
        m_current = it != m_order.end() ? static_cast<int>(it - m_order.begin()) : 0;
    }
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

void Dataset::refetchRow(int row)
{
    const int keyColumn = fieldIndex(m_keyColumn);
    const QVariant key = value(row, keyColumn);
    Statement statement(m_connection,
                        QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(quoted(m_updateTable), quoted(m_keyColumn)),
                        {key});
    if (!statement.step())
        return;
    const size_t base = static_cast<size_t>(m_order[static_cast<size_t>(row)]) * m_fields.size();
    for (int c = 0; c < statement.columnCount(); ++c) {
        const int target = fieldIndex(statement.columnName(c));
        if (target >= 0)
            m_cells[base + static_cast<size_t>(target)] = statement.value(c);
    }
}

void Dataset::post(const QVariantMap &values)
{
    requireRow();
    const int keyColumn = fieldIndex(m_keyColumn);
    if (m_updateTable.isEmpty() || keyColumn < 0)
        throw DbError(QStringLiteral("%1: the dataset cannot be updated").arg(m_name));
    QStringList assignments;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        assignments << quoted(it.key()) + QStringLiteral("=?");
        params << it.value();
    }
    const QVariant key = value(m_current, keyColumn);
    params << key;
    m_connection.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                          .arg(quoted(m_updateTable), assignments.join(QLatin1Char(',')), quoted(m_keyColumn)),
                      params);
    if (m_connection.changes() == 0)
        throw DbError(QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                     "since it was last read."));
    refetchRow(m_current);
    Q_EMIT rowChanged(m_current);
}

void Dataset::deleteCurrent()
{
    requireRow();
    const int keyColumn = fieldIndex(m_keyColumn);
    if (m_updateTable.isEmpty() || keyColumn < 0)
        throw DbError(QStringLiteral("%1: the dataset cannot be updated").arg(m_name));
    m_connection.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quoted(m_updateTable), quoted(m_keyColumn)),
                      {value(m_current, keyColumn)});
    const int row = m_current;
    Q_EMIT rowAboutToBeRemoved(row);
    m_order.erase(m_order.begin() + row);
    m_current = m_order.empty() ? -1 : std::min(row, recordCount() - 1);
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_current);
}

void Dataset::appendRow(const std::vector<QVariant> &cells)
{
    const int stored = m_fields.empty() ? 0 : static_cast<int>(m_cells.size() / m_fields.size());
    for (const QVariant &cell : cells)
        m_cells.emplace_back(cell);
    m_order.push_back(stored);
    const int row = recordCount() - 1;
    Q_EMIT rowAppended(row);
    m_current = row;
    Q_EMIT currentChanged(m_current);
}

Table::Table(Connection &connection, QString name, const QString &tableName, const QString &keyColumn,
             QObject *parent)
    : Dataset(connection, std::move(name), parent), m_table(tableName)
{
    setSql(QStringLiteral("SELECT * FROM %1").arg(quoted(tableName)));
    setUpdateTable(tableName, keyColumn);
}

void Table::open()
{
    close();
    // Only the fields: appending never needs the table's rows in memory.
    Statement statement(m_connection, QStringLiteral("SELECT * FROM %1 WHERE 0").arg(quoted(m_table)));
    readFields(statement.handle());
    m_open = true;
    Q_EMIT reset();
}

qint64 Table::append(const QVariantMap &values)
{
    requireOpen();
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        columns << quoted(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    m_connection.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(m_table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      params);
    const qint64 key = m_connection.lastInsertId();
    Statement statement(m_connection,
                        QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quoted(m_table)), {key});
    if (statement.step()) {
        std::vector<QVariant> cells;
        for (int c = 0; c < statement.columnCount(); ++c)
            cells.push_back(statement.value(c));
        appendRow(cells);
    }
    return key;
}

} // namespace vadev
