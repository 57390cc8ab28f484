#include "ledger/EntryKeys.h"

#include "ledger/EntryPanel.h"

#include "ui_EntryPanel.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vadev {

namespace {
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Text the amount boxes refuse: any printable character but the digits and ".". Control characters
// (Backspace, Tab, the editing shortcuts) are not typed text and pass.
bool refusedText(const QString &text)
{
    for (const QChar c : text) {
        const bool printable = c.unicode() >= 0x20 && c.unicode() != 0x7f;
        if (printable && !EntryKeys::amountCharacter(c))
            return true;
    }
    return false;
}
} // namespace

EntryKeys::EntryKeys(EntryPanel &panel) : QObject(&panel)
{
    Ui::EntryPanel &ui = panel.ui();
    watch(ui.categoryBox, ui.dateBox, false);
    watch(ui.dateBox, ui.summaryBox, false);
    watch(ui.summaryBox, ui.incomeTotalEdit, false);
    watch(ui.unitBox, ui.incomeTotalEdit, false);
    watch(ui.incomeTotalEdit, ui.receivedEdit, true);
    watch(ui.receivedEdit, nullptr, true);
    watch(ui.expenseTotalEdit, ui.paidEdit, true);
    watch(ui.paidEdit, nullptr, true);
}

bool EntryKeys::amountCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

void EntryKeys::watch(QWidget *box, QWidget *enterTarget, bool amount)
{
    // Keys reach the editable part of a drop-down or date box first; watch both.
    QList<QWidget *> receivers{box};
    for (QLineEdit *inner : box->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        receivers << inner;
    for (QWidget *receiver : receivers) {
        receiver->installEventFilter(this);
        m_enterTarget.insert(receiver, enterTarget);
        if (amount)
            m_amounts.insert(receiver);
    }
    if (amount)
        box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

bool EntryKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEnter(key)) {
            if (QWidget *target = m_enterTarget.value(watched))
                target->setFocus(Qt::TabFocusReason);
            return true;
        }
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (m_amounts.contains(watched) && !command && refusedText(key->text()))
            return true;
    } else if (event->type() == QEvent::InputMethod && m_amounts.contains(watched)) {
        if (refusedText(static_cast<QInputMethodEvent *>(event)->commitString())) {
            // Drop the commit but end the composition, so no half-typed text is left on show.
            QInputMethodEvent ended;
            QCoreApplication::sendEvent(watched, &ended);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vadev
