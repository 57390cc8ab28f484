/*
 * Returns the view while it holds every line; otherwise it reloads spare only when spare is not
 * current either.
 */
#include "monthend/WholeLedger.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "ledger/LoadedLinesFilter.h"

namespace vadev {

const Dataset &wholeLedger(const Dataset &view, Dataset &spare, LedgerStore &store)
{
    if (holdsEveryLine(view, store))
        return view;
    if (!holdsEveryLine(spare, store))
        store.load(spare, LedgerQuery::allLines());
    return spare;
}

} // namespace vadev
