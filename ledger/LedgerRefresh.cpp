#include "ledger/LedgerRefresh.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "ledger/BackgroundLoad.h"
#include "ledger/EntryLists.h"

namespace vadev {

void refreshLedger(Tdmfm &dm, EntryLists &lists, BackgroundLoad &background, const LedgerQuery &query)
{
    Dataset &view = dm.ledgerView();
    LedgerStore &store = dm.ledger();
    background.cancel();
    store.loadNewest(view, query, firstScreenLines);
    // The whole ledger's sums in the same paint as its newest lines, where the store keeps them exact; a narrower
    // query is summed when its lines are all here.
    if (view.newestOnly() && query == LedgerQuery::allLines())
        view.setKeptTotals(store.keptTotals());
    // The rest is read apart; where the store cannot, here and now.
    if (view.newestOnly() && !background.start(store, view, query))
        store.load(view, query);
    view.last();
    lists.markOld();
}

} // namespace vadev
