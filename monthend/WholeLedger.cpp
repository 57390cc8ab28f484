#include "monthend/WholeLedger.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"

namespace vadev {

namespace {
bool holdsEveryLine(const Dataset &lines, const LedgerStore &store)
{
    return lines.isOpen() && lines.loadedQuery() == LedgerQuery::allLines() && lines.loadStamp() == store.changeStamp();
}
} // namespace

const Dataset &wholeLedger(const Dataset &view, Dataset &spare, LedgerStore &store)
{
    if (holdsEveryLine(view, store))
        return view;
    if (!holdsEveryLine(spare, store))
        store.load(spare, LedgerQuery::allLines());
    return spare;
}

} // namespace vadev
