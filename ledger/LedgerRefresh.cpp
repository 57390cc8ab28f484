#include "ledger/LedgerRefresh.h"

#include "ui_EntryPanel.h"

#include "data/Tdmfm.h"
#include "data/mylib.h"
#include "ledger/EntryPanel.h"

namespace vadev {

void refreshLedger(Tdmfm &dm, EntryPanel &panel, const QString &sql, const QVariantList &params)
{
    Ui::EntryPanel &ui = panel.ui();
    FillComboFromColumn(dm.ADOQuery1(), QStringLiteral("c"), QStringLiteral("data"), ui.unitBox);
    FillComboFromColumn(dm.ADOQuery1(), QStringLiteral("b"), QStringLiteral("data"), ui.summaryBox);
    Dataset &view = dm.ADOQuery15();
    OpenQuery(view, sql, params);
    view.last();
}

} // namespace vadev
