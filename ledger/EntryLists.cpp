/*
 * Keeps the entry panel's unit and summary drop-down lists filled from ledger data, reading them
 * only when needed. markOld and followChange set m_old; the filter on the panel's Show event
 * refills while m_old holds, and each of the two refills at once if the panel is already visible.
 * fill takes each list from the lines in memory when distinctTextsInMemory yields them, else from
 * the store, and puts back the typed text and cursor.
 */
#include "ledger/EntryLists.h"

#include "ui_EntryPanel.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "ledger/EntryPanel.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/Boxes.h"
#include "platform/Guard.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace vadev {

EntryLists::EntryLists(EntryPanel &panel) : QObject(&panel), m_panel(panel)
{
    panel.installEventFilter(this);
}

void EntryLists::markOld()
{
    Ui::EntryPanel &ui = m_panel.ui();
    for (QComboBox *box : {ui.unitBox, ui.summaryBox}) {
        // The index goes to -1 before the text is cleared, so no list item stays chosen behind the
        // empty text.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    m_old = true;
    if (m_panel.isVisible())
        fill();
}

void EntryLists::followChange()
{
    if (m_old)
        return; // read when the panel next shows anyway
    m_old = true;
    if (m_panel.isVisible())
        guarded(&m_panel, [this] { fill(); });
}

bool EntryLists::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_panel && event->type() == QEvent::Show && m_old)
        guarded(&m_panel, [this] { fill(); });
    return QObject::eventFilter(watched, event);
}

void EntryLists::fill()
{
    // With no data module the lists stay as they are and m_old stays true, so the next Show tries
    // again.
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
    // What is typed stays as it is, where it is: the lists may be read again while somebody types.
    const auto refill = [](QComboBox *box, const std::function<QStringList()> &items) {
        const QString typed = box->currentText();
        const int cursor = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
        fillCombo(box, items);
        box->setEditText(typed);
        if (box->lineEdit())
            box->lineEdit()->setCursorPosition(cursor);
    };
    refill(ui.unitBox, [&] { return texts("c", &LedgerStore::units); });
    refill(ui.summaryBox, [&] { return texts("b", &LedgerStore::summaries); });
    // Cleared only after both lists are read: if a read throws, m_old stays true and the next Show
    // reads again.
    m_old = false;
}

} // namespace vadev
