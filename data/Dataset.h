#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "data/Column.h"
#include "data/KeptTotals.h"
#include "data/LedgerQuery.h"
#include "data/ReadRow.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vadev {

enum class FieldType { Integer, Float, Text, Blob };

struct Field {
    QString name;
    FieldType type = FieldType::Text;
};

// Rows read by a store, every one held in memory in columns: record count, a current row, moves, an in-memory
// sort, and edit / delete of the current row through the table and key named by setUpdateTable, written back
// by the store's RowWriter. It knows no engine: a store fills it through fill().
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    void close();
    bool isOpen() const { return m_open; }

    // The table and key column that row edits and deletes address, and where they are written.
    void setUpdateTable(const QString &table, const QString &keyColumn);
    void setWriter(RowWriter *writer) { m_writer = writer; }

    // How a store fills the dataset: the dataset is closed quietly, then read runs; it calls setFields, appends
    // every row to the columns (columnForLoad) and ends with endLoad. Afterwards the dataset shows the rows in
    // the order they were read, first row current; when read throws, it stays closed and the error goes on.
    void fill(const std::function<void()> &read);
    void setFields(std::vector<Field> fields);
    Field &fieldForLoad(int field) { return m_fields.at(static_cast<size_t>(field)); }
    Column &columnForLoad(int field) { return m_columns.at(static_cast<size_t>(field)); }
    void endLoad(int rows);
    // Inside fill(): the rows as read are put in the order of one field whose kind orders as the engine orders
    // (numbers, yyyy-mm-dd dates), ties kept in the order read. False (and nothing changed) for any other field.
    bool orderLoadBy(int field);
    // Inside fill(): the ledger query the rows answer and the store's change stamp taken before they were read;
    // newestOnly: the rows are only the newest lines the query finds (the first screen), not all of them.
    void setLoadedQuery(const LedgerQuery &query, quint64 stamp, bool newestOnly = false);
    // Whether the rows are only the newest lines of the loaded query, the rest still to come.
    bool newestOnly() const { return m_newestOnly; }
    // The totals of every line the loaded query finds, as the store keeps them, while only the newest are here.
    // Forgotten at the next load and at any change of a row here: they are of the lines as they were read.
    const std::optional<KeptTotals> &keptTotals() const { return m_keptTotals; }
    void setKeptTotals(const std::optional<KeptTotals> &totals);
    // Takes every row, field and load fact of another dataset (filled on another thread, say), which is left
    // closed; this one keeps its name, writer and update table, and shows the rows from the last one current.
    void takeRows(Dataset &from);
    const QString &keyColumn() const { return m_keyColumn; }
    // The ledger query the stored rows answer, when a ledger store read them, and its change stamp then.
    const std::optional<LedgerQuery> &loadedQuery() const { return m_loadedQuery; }
    quint64 loadStamp() const { return m_loadStamp; }
    // The stored rows in the order the load gave them, whatever has been shown since.
    const std::vector<int> &loadOrder() const { return m_loadOrder; }

    int recordCount() const { return static_cast<int>(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const Field &field(int column) const { return m_fields.at(static_cast<size_t>(column)); }
    int fieldIndex(const QString &name) const; // -1 when there is no such field

    // Rows are numbered in the current (possibly sorted) order.
    QVariant value(int row, int column) const { return m_columns[static_cast<size_t>(column)].value(storedRow(row)); }
    // The value as a number, NaN when it is missing (what sums read without making a variant).
    double number(int row, int column) const { return m_columns[static_cast<size_t>(column)].number(storedRow(row)); }

    // The rows as they were read, before any sort or narrowing: what filters and writers of many rows use.
    size_t storedRow(int row) const { return static_cast<size_t>(m_order[static_cast<size_t>(row)]); }
    int storedRowCount() const { return m_storedRows; }
    const Column &column(int field) const { return m_columns.at(static_cast<size_t>(field)); }
    // Shows some of the stored rows, in the given order, as the answer to the query, without asking the store:
    // the caller has found exactly the rows the store would give.
    void showStoredRows(std::vector<int> rows, const LedgerQuery &query);
    // The query whose answer is shown (the loaded one, or the one showStoredRows answered).
    const std::optional<LedgerQuery> &shownQuery() const { return m_shownQuery; }
    QVariant fieldValue(const QString &fieldName) const; // of the current row; throws when closed or empty

    int recNo() const { return m_current; } // -1 when closed or empty
    void setRecNo(int row);
    void first() { setRecNo(0); }
    void last() { setRecNo(recordCount() - 1); }
    void next() { setRecNo(m_current + 1); }
    void prior() { setRecNo(m_current - 1); }
    int findKey(const QVariant &key) const; // row holding that key, or -1

    // "col" or "col DESC"; an empty text restores the statement's order. Runs no statement.
    void sort(const QString &order);
    const QString &sortSpec() const { return m_sortSpec; }

    // Store the given column values into the current row, or delete it, only while the row still holds what
    // this dataset read; otherwise nothing is written, the row is read again and RowChangedError is thrown.
    void post(const QVariantMap &values);
    void deleteCurrent();
    // The current row as this dataset read it, for a write that checks it later.
    ReadRow currentRead() const;
    // Reads one row again from its table by its key.
    void reloadRow(int row);

Q_SIGNALS:
    void reset();             // opened, closed or sorted
    void rowChanged(int row); // values of one row changed
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAppended(int row);
    void currentChanged(int row);
    void keptTotalsChanged();

protected:
    void requireOpen() const;
    void requireRow() const;
    RowWriter &writer() const;
    void clearRows();
    void showAllStored();
    void appendRow(const std::vector<QVariant> &cells);
    void orderBy(int column, bool descending); // -1: the statement's order
    void sortByKeys(const std::vector<quint32> &keys, quint32 maxKey);
    void sortGeneric(int column);
    void sortTexts(int column);
    void refetchRow(int row);
    void removeCurrentRow();
    void forgetKeptTotals();

    QString m_name;
    RowWriter *m_writer = nullptr;
    QString m_updateTable;
    QString m_keyColumn;
    bool m_open = false;
    std::vector<Field> m_fields;
    std::vector<Column> m_columns; // one per field, in the order the rows were read
    int m_storedRows = 0;
    std::optional<LedgerQuery> m_loadedQuery;
    std::optional<LedgerQuery> m_shownQuery;
    quint64 m_loadStamp = 0;
    bool m_newestOnly = false;
    std::optional<KeptTotals> m_keptTotals;
    std::vector<int> m_loadOrder;      // stored rows in the order of the load
    std::vector<int> m_statementOrder; // stored rows in the order of the query shown
    std::vector<int> m_order;          // shown position -> stored row
    int m_current = -1;
    QString m_sortSpec;
};

} // namespace vadev
