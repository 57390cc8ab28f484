#include "ledger/LedgerRefresh.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "ledger/EntryLists.h"

namespace vadev {

void refreshLedger(Tdmfm &dm, EntryLists &lists, const LedgerQuery &query)
{
    Dataset &view = dm.ledgerView();
    dm.ledger().load(view, query);
    view.last();
    lists.markOld();
}

} // namespace vadev
