#pragma once

#include "data/ReadRow.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace vadev {

class Connection;

// Writes values into the row, or deletes it, in one statement that finds the row only while it still holds every
// value read; otherwise nothing is written and RowChangedError says what the row holds now.
void updateIfUnchanged(Connection &connection, const ReadRow &read, const QVariantMap &values);
void deleteIfUnchanged(Connection &connection, const ReadRow &read);

// The row of that key as it is stored now; empty when there is none.
QVariantMap readStoredRow(const Connection &connection, const QString &table, const QString &keyColumn,
                          const QVariant &key);
// The names of the table's columns, for keeping the read values to those a statement can compare.
QStringList columnNames(const Connection &connection, const QString &table);

// The rows of any table of one connection, written back by the statements above.
class SqlRowWriter : public RowWriter {
public:
    explicit SqlRowWriter(Connection &connection) : m_connection(connection) {}
    void updateIfUnchanged(const ReadRow &read, const QVariantMap &values) override;
    void deleteIfUnchanged(const ReadRow &read) override;
    QVariantMap storedRow(const ReadRow &read) override;
    QStringList fieldsOf(const QString &table) override;

private:
    Connection &m_connection;
};

} // namespace vadev
