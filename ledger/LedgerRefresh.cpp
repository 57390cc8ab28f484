#include "ledger/LedgerRefresh.h"

#include "ui_EntryPanel.h"

#include "data/Tdmfm.h"
#include "data/mylib.h"
#include "ledger/EntryPanel.h"
#include "platform/Boxes.h"

namespace vadev {

void refreshLedger(Tdmfm &dm, EntryPanel &panel, const QString &sql, const QVariantList &params)
{
    Ui::EntryPanel &ui = panel.ui();
    fillCombo(ui.unitBox, [&] { return columnValues(dm.ADOQuery1(), QStringLiteral("c"), QStringLiteral("data")); });
    fillCombo(ui.summaryBox, [&] { return columnValues(dm.ADOQuery1(), QStringLiteral("b"), QStringLiteral("data")); });
    Dataset &view = dm.ADOQuery15();
    OpenQuery(view, sql, params);
    view.last();
}

} // namespace vadev
