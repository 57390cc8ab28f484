#pragma once

#include "data/DbError.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vadev {

class Connection;

// A row as it was read: its table, key and the stored values by column name. Another copy of the program may
// change or delete the row after it was read; a write that went ahead regardless would lose that change.
struct ReadRow {
    QString table;
    QString keyColumn;
    QVariant key;
    QVariantMap values; // compared exactly: letter case counts, numbers as stored
};

// Refuses a write because the row no longer holds what was read; current is what it holds now, empty when the
// row is gone.
class RowChangedError : public DbError {
public:
    RowChangedError(const QString &message, QVariantMap current) : DbError(message), m_current(std::move(current)) {}
    const QVariantMap &current() const { return m_current; }
    bool gone() const { return m_current.isEmpty(); }

private:
    QVariantMap m_current;
};

// Writes values into the row, or deletes it, in one statement that finds the row only while it still holds every
// value read; otherwise nothing is written and RowChangedError says what the row holds now.
void updateIfUnchanged(Connection &connection, const ReadRow &read, const QVariantMap &values);
void deleteIfUnchanged(Connection &connection, const ReadRow &read);

// The row of that key as it is stored now; empty when there is none.
QVariantMap readStoredRow(const Connection &connection, const QString &table, const QString &keyColumn,
                          const QVariant &key);
// The names of the table's columns, for keeping the read values to those a statement can compare.
QStringList columnNames(const Connection &connection, const QString &table);

} // namespace vadev
