#pragma once

namespace vadev {

class EntryPanel;
class Tdmfm;
struct LedgerQuery;

// What "全部记录" does: the entry panel's unit and summary lists read anew, then the ledger view loaded with the
// query, its last line current.
void refreshLedger(Tdmfm &dm, EntryPanel &panel, const LedgerQuery &query);

} // namespace vadev
