#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace vadev {

class Connection;
class Statement;

enum class FieldType { Integer, Float, Text, Blob };

// The cells of a result in blocks of fixed size: growing never moves the cells already fetched, so a
// large result needs no second copy of itself while it is read. Cleared blocks are kept for the next result.
class CellStore {
public:
    static constexpr size_t blockBits = 14;
    static constexpr size_t blockSize = size_t(1) << blockBits;

    const QVariant &operator[](size_t i) const { return m_blocks[i >> blockBits][i & (blockSize - 1)]; }
    QVariant &operator[](size_t i) { return m_blocks[i >> blockBits][i & (blockSize - 1)]; }
    size_t size() const { return m_size; }
    QVariant &back() { return (*this)[m_size - 1]; }
    template <typename... Args> void emplace_back(Args &&...args)
    {
        const size_t block = m_size >> blockBits;
        if (block == m_blocks.size()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(blockSize);
        }
        m_blocks[block].emplace_back(std::forward<Args>(args)...);
        ++m_size;
    }
    void clear()
    {
        for (std::vector<QVariant> &block : m_blocks)
            block.clear();
        m_size = 0;
    }

private:
    std::vector<std::vector<QVariant>> m_blocks;
    size_t m_size = 0;
};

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
    const QVariant &value(int row, int column) const
    {
        return m_cells[static_cast<size_t>(m_order[static_cast<size_t>(row)]) * m_fields.size() +
                       static_cast<size_t>(column)];
    }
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

    // Stores the given column values into the current row.
    void post(const QVariantMap &values);
    void deleteCurrent();

Q_SIGNALS:
    void reset();                 // opened, closed or sorted
    void rowChanged(int row);     // values of one row changed
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAppended(int row);
    void currentChanged(int row);

protected:
    void requireOpen() const;
    void requireRow() const;
    void readFields(void *statement);
    void fetch(Statement &statement); // appends every row of the statement
    void appendRow(const std::vector<QVariant> &cells);
    void refetchRow(int row);
    static QString quoted(const QString &identifier);

    Connection &m_connection;
    QString m_name;
    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    QString m_keyColumn;
    bool m_open = false;
    std::vector<Field> m_fields;
    CellStore m_cells; // row-major, in the statement's order
    std::vector<int> m_order;      // shown position -> stored row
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
