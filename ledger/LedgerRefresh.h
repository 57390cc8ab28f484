#pragma once

namespace vadev {

class EntryLists;
class Tdmfm;
struct LedgerQuery;

// What "全部记录" does: the ledger view loaded with the query, its last line current, and the entry panel's unit
// and summary lists to be read anew.
void refreshLedger(Tdmfm &dm, EntryLists &lists, const LedgerQuery &query);

} // namespace vadev
