#pragma once

#include "data/Dataset.h"
#include "data/sqlite/RowMatch.h"

#include <QString>
#include <QVariantList>

namespace vadev {

class Connection;
class Statement;

// Fields and every row of the statement into the dataset (inside Dataset::fill).
void readStatement(Statement &statement, Dataset &into);

// Reads a whole table straight through the file and orders its rows by one column here: walking the column's
// index fetches the rows out of their place in the file, and ordering here is several times less work at a million
// lines, with ties in key order as the index has them. Inside Dataset::fill; false (nothing read) when the column's
// values do not order here as the engine orders them: the caller then lets the engine order.
bool readWholeTableOrdered(Connection &connection, Dataset &into, const QString &table, const QString &column);

// A dataset on a statement of the SQLCipher connection: what the engine's own code and the tests read with.
class SqlDataset : public Dataset {
    Q_OBJECT
public:
    SqlDataset(Connection &connection, QString name, QObject *parent = nullptr);

    void setSql(const QString &sql, const QVariantList &params = {});
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }
    virtual void open();
    // Runs the statement without a result; the dataset stays closed.
    void execute();
    // The statement that read the stored rows (empty when a store read them another way).
    const QString &loadedBy() const { return m_loadedBy; }
    void setLoadedBy(const QString &sql) { m_loadedBy = sql; }
    // Whether the file is still as it was when the stored rows were read.
    bool unchangedSinceLoad() const;

protected:
    Connection &m_connection;

private:
    SqlRowWriter m_writer;
    QString m_sql;
    QVariantList m_params;
    QString m_loadedBy;
};

// A table dataset: knows its fields and appends rows; it never loads the table's rows.
class Table : public SqlDataset {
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

// An identifier of the program's own as SQL text, quoted.
QString quotedIdentifier(const QString &identifier);

} // namespace vadev
