#include "app/KeyboardShortcuts.h"

#include "app/TMainForm.h"
#include "grid/LedgerGrid.h"
#include "ledger/EntryController.h"
#include "report/PrintExportActions.h"

#include "ui_TMainForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>

#include <functional>

namespace vadev {

namespace {
QString withKey(const QString &text, const QKeySequence &key)
{
    return text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

// A key that works anywhere in the window. A menu item doing the same shows the key; its own copy of it
// only answers while the menu is open, so the two never compete.
QAction *bindKey(QWidget &owner, const QKeySequence &key, const QString &name, std::function<void()> run,
                 QAction *menuItem = nullptr, Qt::ShortcutContext context = Qt::WindowShortcut)
{
    auto *action = new QAction(&owner);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(context);
    QObject::connect(action, &QAction::triggered, &owner, std::move(run));
    owner.addAction(action);
    if (menuItem) {
        menuItem->setShortcut(key);
        menuItem->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}

void showKey(QWidget *widget, const QKeySequence &key)
{
    const QString text = widget->accessibleName().isEmpty() ? widget->toolTip() : widget->accessibleName();
    widget->setToolTip(withKey(text, key));
}
} // namespace

void installShortcuts(TMainForm &form, Ui::TMainForm &ui)
{
    const QList<QAction *> entryItems = form.entryController().menuActions(); // new, modify, delete

    const QKeySequence newLine(QKeySequence::New);
    bindKey(
        form, newLine, QStringLiteral("newLineKey"), [&ui] { ui.newLineButton->click(); }, entryItems.value(0));
    showKey(ui.newLineButton, newLine);

    const QKeySequence find(QKeySequence::Find);
    bindKey(form, find, QStringLiteral("findKey"), [&ui] {
        ui.summaryFilterEdit->setFocus(Qt::ShortcutFocusReason);
        ui.summaryFilterEdit->selectAll();
    });
    ui.summaryFilterEdit->setToolTip(withKey(QStringLiteral("项目摘要"), find));

    const QKeySequence refresh(Qt::Key_F5);
    bindKey(form, refresh, QStringLiteral("refreshKey"), [&form] { form.refresh(); });
    ui.refreshButton->setToolTip(withKey(ui.refreshButton->text(), refresh));

    const QKeySequence print(QKeySequence::Print);
    bindKey(
        form, print, QStringLiteral("printKey"), [&ui] { ui.ToolButton22->click(); }, form.printExport().N5());
    showKey(ui.ToolButton22, print);

    const QKeySequence exportKey(Qt::CTRL | Qt::Key_E);
    QAction *excel = form.printExport().Excel1();
    bindKey(
        form, exportKey, QStringLiteral("exportKey"), [excel] { excel->trigger(); }, excel);

    // Delete asks about the grid's current line, and only while the grid has the focus: in a text box the
    // key deletes characters.
    const QKeySequence deleteKey(QKeySequence::Delete);
    LedgerGrid *grid = ui.DBGrid1;
    QAction *deleteItem = entryItems.value(2);
    bindKey(
        *grid, deleteKey, QStringLiteral("deleteKey"),
        [grid, deleteItem] {
            if (grid->currentIndex().isValid() && deleteItem)
                deleteItem->trigger();
        },
        deleteItem, Qt::WidgetShortcut);
    showKey(ui.deleteLineButton, deleteKey);
}

} // namespace vadev
