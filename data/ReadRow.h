#pragma once

#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace vadev {

// A row as it was read: its table, key and the stored values by field name. Another copy of the program may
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

// The refusal of a write to a row that holds current now (empty: it was deleted), in every engine's words alike.
inline RowChangedError rowChangedError(QVariantMap current)
{
    const bool gone = current.isEmpty();
    return RowChangedError(gone ? QStringLiteral("The row has been deleted by another user.")
                                : QStringLiteral("The row has been changed by another user."),
                           std::move(current));
}

// Where a dataset's rows are written back: the engine's half of editing and deleting the row a dataset shows.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Writes values into the row, or deletes it, only while it still holds every value read; otherwise nothing
    // is written and RowChangedError says what the row holds now.
    virtual void updateIfUnchanged(const ReadRow &read, const QVariantMap &values) = 0;
    virtual void deleteIfUnchanged(const ReadRow &read) = 0;
    // The row of read's key as it is stored now; empty when there is none.
    virtual QVariantMap storedRow(const ReadRow &read) = 0;
    // The fields of a table that a write can compare.
    virtual QStringList fieldsOf(const QString &table) = 0;
};

} // namespace vadev
