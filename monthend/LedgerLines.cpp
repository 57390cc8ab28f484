/*
 * Gives typed access to a ledger dataset's stored rows. The constructor looks up the day, unit and
 * six amount columns once and throws if any is missing. The accessors then read a stored row
 * straight from those column indexes. Lines are stored positions from 0 to count() - 1, and the
 * accessors do not check the range.
 */
#include "monthend/LedgerLines.h"

#include "data/Column.h"
#include "data/Dataset.h"
#include "platform/Error.h"

namespace vadev {

namespace {
int requiredField(const Dataset &data, const char *name)
{
    const int field = data.fieldIndex(QString::fromLatin1(name));
    if (field < 0)
        throw Error(QStringLiteral("账本缺少“%1”列，无法统计。").arg(QString::fromLatin1(name)));
    return field;
}
} // namespace

LedgerLines::LedgerLines(const Dataset &data)
    : m_data(data), m_day(requiredField(data, "day1")), m_unit(requiredField(data, "c"))
{
    // The names follow the order of the Amount enumerators, so m_amounts[income] is column "1" and
    // m_amounts[payable] is column "6".
    const char *names[] = {"1", "2", "3", "4", "5", "6"};
    for (size_t i = 0; i < m_amounts.size(); ++i)
        m_amounts[i] = requiredField(data, names[i]);
}

int LedgerLines::count() const
{
    return m_data.isOpen() ? m_data.storedRowCount() : 0;
}

qint32 LedgerLines::day(int line) const
{
    const Column &column = m_data.column(m_day);
    const auto row = static_cast<size_t>(line);
    // Date columns give the day directly. Any other kind is read as text and parsed with
    // Column::dayOf. Both null and unparsable values become noDay.
    if (column.kind() == Column::Kind::Date) {
        const qint32 day = column.dayAt(row);
        return day == Column::nullDate ? noDay : day;
    }
    if (column.isNull(row))
        return noDay;
    const qint32 day = Column::dayOf(column.value(row).toString().toStdString());
    return day == Column::nullDate ? noDay : day;
}

QString LedgerLines::unit(int line) const
{
    const Column &column = m_data.column(m_unit);
    const auto row = static_cast<size_t>(line);
    // Text columns store ids into a shared text table; other kinds are converted with toString.
    if (column.kind() == Column::Kind::Text) {
        const quint32 id = column.textIdAt(row);
        return id == Column::nullText ? QString() : column.texts().text(id);
    }
    return column.isNull(row) ? QString() : column.value(row).toString();
}

double LedgerLines::amount(int line, Amount which) const
{
    return m_data.column(m_amounts[static_cast<size_t>(which)]).number(static_cast<size_t>(line));
}

} // namespace vadev
