#pragma once

namespace vadev {

class BackgroundLoad;
class EntryLists;
class Tdmfm;
struct LedgerQuery;

// More lines than any screen shows at once: what the grid shows first after a refresh.
constexpr int firstScreenLines = 1000;

// What "全部记录" does: the ledger view loaded with the newest lines of the query, its last line current, and the
// rest read in the background when there are more (the whole ledger's sums meanwhile from the store's kept totals); the
// entry panel's unit and summary lists to be read anew.
void refreshLedger(Tdmfm &dm, EntryLists &lists, BackgroundLoad &background, const LedgerQuery &query);

} // namespace vadev
