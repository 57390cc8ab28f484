/*
 * Maps the bottom panel's quick filters onto a LedgerQuery that always selects the flagged lines.
 * A date range is set only when byDate is on.
 */
#include "ledger/QuickFilter.h"

namespace vadev {

LedgerQuery quickQuery(const QuickFilter &filter)
{
    LedgerQuery query;
    query.flaggedOnly = true;
    query.summaryContains = filter.summary;
    query.unitContains = filter.unit;
    query.unitWhole = filter.wholeUnit;
    // Setting both boxes ORs both bits into the category.
    query.category = (filter.income ? LedgerQuery::Income : 0u) | (filter.expense ? LedgerQuery::Expense : 0u);
    if (filter.byDate) {
        query.from = filter.from;
        query.to = filter.to;
    }
    return query;
}

} // namespace vadev
