#include "ledger/LedgerRefresh.h"

#include "ui_EntryPanel.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "ledger/EntryPanel.h"
#include "platform/Boxes.h"

namespace vadev {

void refreshLedger(Tdmfm &dm, EntryPanel &panel, const LedgerQuery &query)
{
    Ui::EntryPanel &ui = panel.ui();
    LedgerStore &ledger = dm.ledger();
    fillCombo(ui.unitBox, [&] { return ledger.units(); });
    fillCombo(ui.summaryBox, [&] { return ledger.summaries(); });
    Dataset &view = dm.ledgerView();
    ledger.load(view, query);
    view.last();
}

} // namespace vadev
