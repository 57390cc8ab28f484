/*
 * Applies another desk's added or deleted line to the shown rows in place, then puts the current
 * row back where it was so the desk's position survives the change.
 */
#include "data/postgres/ServerView.h"

namespace vadev {

bool ServerView::appendLine(const QVariantMap &line)
{
    if (!isOpen() || line.isEmpty() || loadedQuery() != LedgerQuery::allLines() || shownQuery() != loadedQuery() ||
        !sortSpec().isEmpty())
        return false;
    const int day = fieldIndex(QStringLiteral("day1"));
    const QString date = line.value(QStringLiteral("day1")).toString();
    // Dates compare as text, so a line dated the same as the last one passes and goes after it.
    if (day < 0 || (!isEmpty() && value(recordCount() - 1, day).toString() > date))
        return false;
    std::vector<QVariant> cells;
    cells.reserve(static_cast<size_t>(fieldCount()));
    for (int f = 0; f < fieldCount(); ++f)
        cells.push_back(line.value(field(f).name));
    const int current = recNo();
    appendRow(cells);
    if (current >= 0)
        setRecNo(current);
    return true;
}

bool ServerView::removeLine(const QVariant &key)
{
    const int row = isOpen() ? findKey(key) : -1;
    if (row < 0)
        return false;
    const int current = recNo();
    setRecNo(row);
    removeCurrentRow();
    // Rows after the removed one move up by one; removing the current row leaves whichever row the
    // removal made current.
    if (current >= 0 && current != row)
        setRecNo(current > row ? current - 1 : current);
    return true;
}

} // namespace vadev
