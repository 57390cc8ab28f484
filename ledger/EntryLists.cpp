#include "ledger/EntryLists.h"

#include "ui_EntryPanel.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "ledger/EntryPanel.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/Boxes.h"
#include "platform/Guard.h"

#include <QEvent>

namespace vadev {

EntryLists::EntryLists(EntryPanel &panel) : QObject(&panel), m_panel(panel)
{
    panel.installEventFilter(this);
}

void EntryLists::markOld()
{
    Ui::EntryPanel &ui = m_panel.ui();
    for (QComboBox *box : {ui.unitBox, ui.summaryBox}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    m_old = true;
    if (m_panel.isVisible())
        fill();
}

bool EntryLists::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_panel && event->type() == QEvent::Show && m_old)
        guarded(&m_panel, [this] { fill(); });
    return QObject::eventFilter(watched, event);
}

void EntryLists::fill()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        return;
    Ui::EntryPanel &ui = m_panel.ui();
    LedgerStore &ledger = dm->ledger();
    const Dataset &view = dm->ledgerView();
    const auto texts = [&](const char *field, QStringList (LedgerStore::*fromStore)()) {
        auto inMemory = distinctTextsInMemory(view, ledger, field);
        return inMemory ? std::move(*inMemory) : (ledger.*fromStore)();
    };
    fillCombo(ui.unitBox, [&] { return texts("c", &LedgerStore::units); });
    fillCombo(ui.summaryBox, [&] { return texts("b", &LedgerStore::summaries); });
    m_old = false;
}

} // namespace vadev
