#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "data/Column.h"
#include "data/RowMatch.h"

#include <utility>
#include <vector>

namespace vadev {

class Connection;
class Statement;

enum class FieldType { Integer, Float, Text, Blob };

struct Field {
    QString name;
    FieldType type = FieldType::Text;
};

// A statement with every row fetched into memory: record count, a current row, moves, an in-memory
// sort, and edit / delete of the current row through the table and key named by setUpdateTable.
class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Connection &connection, QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    void setSql(const QString &sql, const QVariantList &params = {});
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }

    virtual void open();
    void close();
    // Runs the statement without a result; the dataset stays closed.
    void execute();
    bool isOpen() const { return m_open; }

    // The table and key column that row edits and deletes address (for "select *" statements).
    void setUpdateTable(const QString &table, const QString &keyColumn);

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
    // The statement that read the stored rows, and whether the file is still as it was then.
    const QString &loadedBy() const { return m_loadedBy; }
    bool unchangedSinceLoad() const;
    // Shows some of the stored rows, in the given order, as the result of the given statement, without
    // running it: the caller has found exactly the rows the statement would give.
    void showStoredRows(std::vector<int> rows, const QString &sql, const QVariantList &params);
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

protected:
    void requireOpen() const;
    void requireRow() const;
    void readFields(void *statement);
    void fetch(Statement &statement); // appends every row of the statement
    void load(const QString &sql);
    void clearRows();
    void showAllStored();
    void appendRow(const std::vector<QVariant> &cells);
    void orderBy(int column, bool descending); // -1: the statement's order
    void sortByKeys(const std::vector<quint32> &keys, quint32 maxKey);
    void sortGeneric(int column);
    void sortTexts(int column);
    void refetchRow(int row);
    void removeCurrentRow();
    static QString quoted(const QString &identifier);

    Connection &m_connection;
    QString m_name;
    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    QString m_keyColumn;
    bool m_open = false;
    std::vector<Field> m_fields;
    std::vector<Column> m_columns; // one per field, in the order the rows were read
    int m_storedRows = 0;
    QString m_loadedBy;
    quint64 m_loadStamp = 0;
    std::vector<int> m_statementOrder; // stored rows in the order of the statement shown
    std::vector<int> m_order;          // shown position -> stored row
    int m_current = -1;
    QString m_sortSpec;
};

// A table dataset: knows its fields and appends rows; it never loads the table's rows.
class Table : public Dataset {
    Q_OBJECT
public:
    Table(Connection &connection, QString name, const QString &tableName, const QString &keyColumn,
          QObject *parent = nullptr);
    void open() override;
    // Appends one row with the given column values and stores it; returns its key.
    qint64 append(const QVariantMap &values);

private:
    QString m_table;
};

} // namespace vadev
