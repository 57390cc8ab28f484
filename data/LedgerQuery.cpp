/*
 * Builds the query for one whole calendar month, first to last day inclusive, and gives the
 * category word a filter looks for.
 */
#include "data/LedgerQuery.h"

namespace vadev {

LedgerQuery LedgerQuery::month(const QDate &day)
{
    LedgerQuery query;
    query.from = QDate(day.year(), day.month(), 1);
    query.to = query.from->addMonths(1).addDays(-1);
    return query;
}

QString categoryWord(LedgerQuery::Category category)
{
    return category == LedgerQuery::Income ? QStringLiteral("收入") : QStringLiteral("支出");
}

} // namespace vadev
