/*
 * Holds a query result as one Column per field, indexed by stored row. On top of that sit three
 * lists of stored-row numbers: the statement order, the load order copied from it after a fill,
 * and m_order, which is the rows shown. The current row is a position in m_order, and -1 means
 * there is none. fill clears the rows, runs the caller's read and opens the dataset; endLoad and
 * orderLoadBy set the statement order that sorting later starts from. post and deleteCurrent send
 * the current row's shown values to the RowWriter, which compares them with what is stored before
 * writing; the row is then read back. Views follow all of this through the reset, row and current
 * signals.
 */
#include "data/Dataset.h"

#include "data/DbError.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vadev {

namespace {
const QString closedError = QStringLiteral("Cannot perform this operation on a closed dataset");
const QString emptyError = QStringLiteral("Cannot perform this operation on an empty dataset");

// Kinds whose order here is the engine's order whatever the column's collation: numbers, and dates
// written yyyy-mm-dd, whose text order is their day order.
bool ordersAsEngine(Column::Kind kind)
{
    return kind == Column::Kind::Empty || kind == Column::Kind::Integer || kind == Column::Kind::Float ||
           kind == Column::Kind::Date;
}
} // namespace

Dataset::Dataset(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    setObjectName(m_name);
}

// writer() refuses every write while the table name is empty.
void Dataset::setUpdateTable(const QString &table, const QString &keyColumn)
{
    m_updateTable = table;
    m_keyColumn = keyColumn;
}

// Replaces the fields and gives each one an empty column, so any rows held before are lost.
void Dataset::setFields(std::vector<Field> fields)
{
    m_fields = std::move(fields);
    m_columns.clear();
    m_columns.resize(m_fields.size());
}

// Leaves the fields and the open flag alone; only rows, orders, sort, queries and totals are
// reset.
void Dataset::clearRows()
{
    for (Column &column : m_columns)
        column.clear();
    m_storedRows = 0;
    m_loadOrder.clear();
    m_statementOrder.clear();
    m_order.clear();
    m_current = -1;
    m_sortSpec.clear();
    m_loadedQuery.reset();
    m_shownQuery.reset();
    m_newestOnly = false;
    m_keptTotals.reset();
}

void Dataset::fill(const std::function<void()> &read)
{
    // Closed first, as close() does, but quietly: a view hears of the new rows once, or of the closed
    // dataset when the read fails.
    const bool wasOpen = m_open;
    m_open = false;
    clearRows();
    try {
        read();
    } catch (...) {
        // A read that fails part way leaves no rows behind. The exception still reaches the
        // caller.
        clearRows();
        if (wasOpen) {
            Q_EMIT reset();
            Q_EMIT currentChanged(-1);
        }
        throw;
    }
    // The load order is whatever statement order the read left, for example the one set by endLoad
    // or orderLoadBy.
    m_loadOrder = m_statementOrder;
    m_open = true;
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

// Ends every column's fetch, dropping the text indexes, and shows the stored rows 0 to rows-1 in
// stored order. rows should equal the number of rows appended.
void Dataset::endLoad(int rows)
{
    for (Column &column : m_columns)
        column.endFetch();
    m_storedRows = rows;
    showAllStored();
}

// Only Empty, Integer, Float and Date columns qualify, since only their order here is the
// engine's. The ascending result becomes the statement order, which later sorts start from. It
// returns false for a bad index and for Text or Variant columns.
bool Dataset::orderLoadBy(int field)
{
    if (field < 0 || field >= fieldCount() || !ordersAsEngine(m_columns[static_cast<size_t>(field)].kind()))
        return false;
    orderBy(field, false);
    m_statementOrder = m_order;
    return true;
}

void Dataset::setLoadedQuery(const LedgerQuery &query, quint64 stamp, bool newestOnly)
{
    m_loadedQuery = query;
    m_shownQuery = query;
    m_loadStamp = stamp;
    m_newestOnly = newestOnly;
}

// Moves every row, order and query from the other dataset. The current row becomes the last shown
// row, and the sort is cleared. The other dataset's writer and update table are not moved. It is
// left closed and empty, and it emits no signals of its own.
void Dataset::takeRows(Dataset &from)
{
    m_fields = std::move(from.m_fields);
    m_columns = std::move(from.m_columns);
    m_storedRows = from.m_storedRows;
    m_loadedQuery = from.m_loadedQuery;
    m_shownQuery = from.m_shownQuery;
    m_loadStamp = from.m_loadStamp;
    m_newestOnly = from.m_newestOnly;
    m_keptTotals = from.m_keptTotals;
    m_loadOrder = std::move(from.m_loadOrder);
    m_statementOrder = std::move(from.m_statementOrder);
    m_order = std::move(from.m_order);
    m_sortSpec.clear();
    m_open = from.m_open;
    m_current = m_order.empty() ? -1 : recordCount() - 1;
    from.m_open = false;
    from.m_fields.clear();
    from.m_columns.clear();
    from.clearRows();
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

// keptTotalsChanged is emitted only when the totals really change.
void Dataset::setKeptTotals(const std::optional<KeptTotals> &totals)
{
    if (m_keptTotals == totals)
        return;
    m_keptTotals = totals;
    Q_EMIT keptTotalsChanged();
}

void Dataset::forgetKeptTotals()
{
    m_keptTotals.reset(); // whoever hears of the row's change counts again
}

// Shows stored rows in stored order: 3 rows give 0, 1, 2 for both the statement order and the
// shown order.
void Dataset::showAllStored()
{
    m_statementOrder.resize(static_cast<size_t>(m_storedRows));
    std::iota(m_statementOrder.begin(), m_statementOrder.end(), 0);
    m_order = m_statementOrder;
}

// Views hear of it only when the dataset was open.
void Dataset::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    clearRows();
    if (wasOpen) {
        Q_EMIT reset();
        Q_EMIT currentChanged(-1);
    }
}

// The given stored rows become both the statement order and the shown rows, so a later sort
// filters and reorders these rows only. Any sort is cleared and the first row becomes current.
void Dataset::showStoredRows(std::vector<int> rows, const LedgerQuery &query)
{
    requireOpen();
    forgetKeptTotals();
    m_shownQuery = query;
    m_statementOrder = std::move(rows);
    m_order = m_statementOrder;
    m_sortSpec.clear();
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

// Case-insensitive; the first matching field wins, and -1 means none.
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

RowWriter &Dataset::writer() const
{
    if (!m_writer || m_updateTable.isEmpty())
        throw DbError(QStringLiteral("%1: the dataset cannot be updated").arg(m_name));
    return *m_writer;
}

void Dataset::requireRow() const
{
    requireOpen();
    if (m_order.empty() || m_current < 0)
        throw DbError(emptyError);
}

// The current row is a shown position; value() maps it to its stored row.
QVariant Dataset::fieldValue(const QString &fieldName) const
{
    requireRow();
    const int column = fieldIndex(fieldName);
    if (column < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, fieldName));
    return value(m_current, column);
}

// Out-of-range rows are clamped: with 5 rows, 9 gives 4 and -2 gives 0. A closed or empty dataset
// ignores the call, and an unchanged row emits nothing.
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

// A linear search in shown order that returns a shown position. Integer keys are compared exactly;
// other kinds are compared as doubles.
int Dataset::findKey(const QVariant &key) const
{
    const int column = fieldIndex(m_keyColumn);
    if (column < 0 || key.isNull())
        return -1;
    const double wanted = static_cast<double>(key.toLongLong());
    const Column &keys = m_columns[static_cast<size_t>(column)];
    for (int row = 0; row < recordCount(); ++row) {
        const size_t stored = storedRow(row);
        if (keys.kind() == Column::Kind::Integer ? keys.integerAt(stored) == key.toLongLong()
                                                 : keys.number(stored) == wanted)
            return row;
    }
    return -1;
}

// Orders the shown rows by a small whole number per stored row, keeping the present order among equals.
void Dataset::sortByKeys(const std::vector<quint32> &keys, quint32 maxKey)
{
    // Counting is used while the largest key is at most 4 times the rows plus 1024: 1000 rows
    // allow keys up to 5024. Above that, a stable sort is used. keys is indexed by stored row and
    // needs entries only for the shown rows.
    if (maxKey <= 4 * m_order.size() + 1024) {
        // Few distinct keys (days, distinct texts): counting the rows of each key is stable and linear.
        std::vector<int> starts(static_cast<size_t>(maxKey) + 2, 0);
        for (int stored : m_order)
            ++starts[keys[static_cast<size_t>(stored)] + 1];
        // starts[k+1] counted key k; after the sums, starts[k] is the first slot for key k. Keys
        // 2, 0, 2 give counts [0,1,0,2], then [0,1,1,3]: the key-0 row goes to slot 0 and the
        // key-2 rows go to slots 1 and 2 in their present order.
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        std::vector<int> sorted(m_order.size());
        for (int stored : m_order)
            sorted[static_cast<size_t>(starts[keys[static_cast<size_t>(stored)]]++)] = stored;
        m_order = std::move(sorted);
        return;
    }
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int x, int y) { return keys[static_cast<size_t>(x)] < keys[static_cast<size_t>(y)]; });
}

// Sorts a text column by Chinese collation with numeric mode off. Rank 0 is kept for missing
// texts, so ranks start at 1.
void Dataset::sortTexts(int c)
{
    // One collation key per distinct text, not per row: the texts are ranked once and the rows sorted by rank.
    const Column &column = m_columns[static_cast<size_t>(c)];
    const TextArena &texts = column.texts();
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(false);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    for (quint32 id = 0; id < texts.size(); ++id)
        sortKeys.push_back(collator.sortKey(texts.text(id)));
    std::vector<quint32> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](quint32 x, quint32 y) { return sortKeys[x].compare(sortKeys[y]) < 0; });
    // Equal keys share a rank; a missing text ranks before every text.
    std::vector<quint32> rankOfText(texts.size());
    quint32 rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && sortKeys[byKey[i - 1]].compare(sortKeys[byKey[i]]) != 0)
            ++rank;
        // Equal texts held under different ids share a rank. Ids 0 "b", 1 "a" and 2 "a" give id 1
        // rank 1, id 2 rank 1 and id 0 rank 2, so std::sort's order among ties does not matter.
        rankOfText[byKey[i]] = rank + 1;
    }
    std::vector<quint32> keys(static_cast<size_t>(m_storedRows));
    for (int stored : m_order) {
        const quint32 id = column.textIdAt(static_cast<size_t>(stored));
        keys[static_cast<size_t>(stored)] = id == Column::nullText ? 0 : rankOfText[id];
    }
    sortByKeys(keys, rank + 1);
}

// Handles Variant columns, Text columns of a non-Text field, and Integer and Float columns. Text
// fields put missing values first in their present order, followed by the collated texts.
void Dataset::sortGeneric(int c)
{
    const Column &column = m_columns[static_cast<size_t>(c)];
    const auto cell = [&](int stored) { return column.value(static_cast<size_t>(stored)); };
    if (m_fields[static_cast<size_t>(c)].type == FieldType::Text) {
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        collator.setNumericMode(false);
        std::vector<std::pair<QCollatorSortKey, int>> keys;
        std::vector<int> nulls;
        keys.reserve(m_order.size());
        for (int stored : m_order) {
            const QVariant v = cell(stored);
            if (v.isNull())
                nulls.push_back(stored);
            else
                keys.emplace_back(collator.sortKey(v.toString()), stored);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &x, const auto &y) { return x.first.compare(y.first) < 0; });
        m_order = nulls;
        for (const auto &k : keys)
            m_order.push_back(k.second);
        return;
    }
    // Numbers, missing ones first.
    std::vector<std::pair<double, int>> keys;
    keys.reserve(m_order.size());
    for (int stored : m_order) {
        const double v = column.number(static_cast<size_t>(stored));
        keys.emplace_back(v, stored);
    }
    // A NaN comes before every number and is equal to another NaN, which keeps the ordering
    // consistent for stable_sort.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &x, const auto &y) {
        const bool xNull = std::isnan(x.first);
        const bool yNull = std::isnan(y.first);
        if (xNull || yNull)
            return xNull && !yNull;
        return x.first < y.first;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        m_order[i] = keys[i].second;
}

// With a negative column the shown rows simply return to statement order. An Empty column keeps
// that order too.
void Dataset::orderBy(int c, bool descending)
{
    // Back to the statement's order first, so that equal keys keep it; deleted rows stay out.
    std::vector<bool> shown(static_cast<size_t>(m_storedRows));
    for (int stored : m_order)
        shown[static_cast<size_t>(stored)] = true;
    m_order.clear();
    for (int stored : m_statementOrder)
        if (shown[static_cast<size_t>(stored)])
            m_order.push_back(stored);
    if (c >= 0) {
        const Column &data = m_columns[static_cast<size_t>(c)];
        const FieldType type = m_fields[static_cast<size_t>(c)].type;
        if (data.kind() == Column::Kind::Text && type == FieldType::Text) {
            sortTexts(c);
        } else if (data.kind() == Column::Kind::Date) {
            // Days in the order of their yyyy-mm-dd texts; a missing one first.
            std::vector<quint32> keys(static_cast<size_t>(m_storedRows));
            qint32 low = std::numeric_limits<qint32>::max();
            for (int stored : m_order)
                if (const qint32 day = data.dayAt(static_cast<size_t>(stored)); day != Column::nullDate)
                    low = std::min(low, day);
            quint32 maxKey = 0;
            for (int stored : m_order) {
                const qint32 day = data.dayAt(static_cast<size_t>(stored));
                // Days become keys counted from the earliest shown day: with low 100, day 103 gets
                // key 4 and a missing day gets key 0. The largest key is then the span of the days
                // plus one.
                const quint32 key = day == Column::nullDate ? 0 : static_cast<quint32>(day - low) + 1;
                keys[static_cast<size_t>(stored)] = key;
                maxKey = std::max(maxKey, key);
            }
            sortByKeys(keys, maxKey);
        } else if (data.kind() != Column::Kind::Empty) {
            sortGeneric(c);
        }
        if (descending) {
            // Reverse while keeping equal keys in their ascending-pass order, as a stable descending sort does.
            std::reverse(m_order.begin(), m_order.end());
        }
    }
}

// Accepts "name", "name ASC" or "name DESC", in any letter case. An empty order returns to the
// statement order, and an unknown field throws.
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
    const int c = column.isEmpty() ? -1 : fieldIndex(column);
    if (!column.isEmpty() && c < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
    // The stored row under the cursor; after sorting, the cursor follows that row to its new
    // position.
    const int keepRow = m_current >= 0 ? m_order[static_cast<size_t>(m_current)] : -1;
    orderBy(c, descending);
    m_sortSpec = c < 0 ? QString() : column + (descending ? QStringLiteral(" DESC") : QString());
    m_current = -1;
    if (keepRow >= 0) {
        const auto it = std::find(m_order.begin(), m_order.end(), keepRow);
        m_current = it != m_order.end() ? static_cast<int>(it - m_order.begin()) : 0;
    }
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

// Fetches the stored row by its key and writes each returned value whose name matches a field into
// the column in place. Column::set may change the column's kind, and names with no matching field
// are ignored.
void Dataset::refetchRow(int row)
{
    const QVariantMap now =
        writer().storedRow(ReadRow{m_updateTable, m_keyColumn, value(row, fieldIndex(m_keyColumn)), {}});
    const size_t stored = storedRow(row);
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        const int target = fieldIndex(it.key());
        if (target >= 0)
            m_columns[static_cast<size_t>(target)].set(stored, it.value());
    }
}

// A snapshot of the current row: the key, plus each other field whose exact name the update table
// has, as now shown. The writer compares these values with the stored ones.
ReadRow Dataset::currentRead() const
{
    requireRow();
    const int keyColumn = fieldIndex(m_keyColumn);
    if (keyColumn < 0)
        throw DbError(QStringLiteral("%1: the dataset cannot be updated").arg(m_name));
    ReadRow read{m_updateTable, m_keyColumn, value(m_current, keyColumn), {}};
    const QStringList columns = writer().fieldsOf(m_updateTable);
    for (int c = 0; c < fieldCount(); ++c)
        if (c != keyColumn && columns.contains(field(c).name))
            read.values.insert(field(c).name, value(m_current, c));
    return read;
}

// After a successful write the row is read back, so it shows what is really stored. Errors other
// than a changed row pass through without a reload.
void Dataset::post(const QVariantMap &values)
{
    try {
        writer().updateIfUnchanged(currentRead(), values);
    } catch (const RowChangedError &) {
        // The row shows what is stored now, so the user sees the change that stopped the write.
        reloadRow(m_current);
        throw;
    }
    reloadRow(m_current);
}

void Dataset::reloadRow(int row)
{
    refetchRow(row);
    forgetKeptTotals();
    Q_EMIT rowChanged(row);
}

// A changed row that still exists is reloaded, and the error goes on to the caller.
void Dataset::deleteCurrent()
{
    try {
        writer().deleteIfUnchanged(currentRead());
    } catch (const RowChangedError &e) {
        if (!e.gone()) {
            reloadRow(m_current);
            throw;
        }
        // Gone already: the row leaves the view all the same, and the caller still hears of it.
        removeCurrentRow();
        throw;
    }
    removeCurrentRow();
}

// Only m_order loses the row: the columns and the statement order keep it, and orderBy later skips
// it because it is not shown. The cursor stays at the same position, or moves to the new last row:
// with 3 rows, removing row 2 makes row 1 current.
void Dataset::removeCurrentRow()
{
    const int row = m_current;
    forgetKeptTotals();
    Q_EMIT rowAboutToBeRemoved(row);
    m_order.erase(m_order.begin() + row);
    m_current = m_order.empty() ? -1 : std::min(row, recordCount() - 1);
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_current);
}

// Missing cells are stored as nulls and extra cells are ignored. The new row goes to the end of
// both orders without any re-sort, and it becomes current.
void Dataset::appendRow(const std::vector<QVariant> &cells)
{
    const int stored = m_storedRows;
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].append(c < cells.size() ? cells[c] : QVariant());
    ++m_storedRows;
    forgetKeptTotals();
    m_statementOrder.push_back(stored);
    m_order.push_back(stored);
    const int row = recordCount() - 1;
    Q_EMIT rowAppended(row);
    m_current = row;
    Q_EMIT currentChanged(m_current);
}

} // namespace vadev
