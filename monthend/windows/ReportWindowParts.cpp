/*
 * Shared setup for the report windows: date boxes, read-only row-selecting table views, and a row
 * of print, export and close buttons with keyboard shortcuts. Each function either configures the
 * widget it is given or creates widgets parented to the window.
 */
#include "monthend/windows/ReportWindowParts.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace vadev {

void setUpDateBox(QDateEdit &box, const QDate &date, const QString &accessibleName)
{
    box.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box.setCalendarPopup(true);
    box.setDate(date);
    box.setAccessibleName(accessibleName);
}

void setUpReportView(QTableView &view, QAbstractItemModel &model, const QString &accessibleName)
{
    view.setModel(&model);
    view.setAccessibleName(accessibleName);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setAlternatingRowColors(true);
    view.setTabKeyNavigation(false);
    view.verticalHeader()->hide();
    // Every column in sight at once: the window is a summary, never wider than its table.
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Row height is the font height plus 8 pixels of padding.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
}

QHBoxLayout *reportButtons(QWidget *window, const std::function<void()> &print, const std::function<void()> &exportXls)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each part holds a button's text, accessible name, shortcut and action; close has an empty
    // key and so gets no shortcut.
    const struct {
        QString text;
        QString name;
        QKeySequence key;
        std::function<void()> action;
    } parts[] = {{QStringLiteral("打印报表(&P)"), QStringLiteral("打印报表"), QKeySequence::Print, print},
                 {QStringLiteral("导出Excel(&E)"), QStringLiteral("导出Excel"), QKeySequence(QStringLiteral("Ctrl+E")),
                  exportXls},
                 {QStringLiteral("关 闭(&C)"), QStringLiteral("关闭"), QKeySequence(), [window] { window->close(); }}};
    for (const auto &part : parts) {
        auto *button = new QPushButton(part.text, window);
        button->setAccessibleName(part.name);
        button->setAutoDefault(false);
        // With the window as context, each action is disconnected once the window is destroyed.
        QObject::connect(button, &QPushButton::clicked, window, part.action);
        if (!part.key.isEmpty()) {
            auto *shortcut = new QShortcut(part.key, window);
            // The shortcut clicks the button, so it runs the same connected action; it is created
            // on the window so it works wherever focus is within it.
            QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
            // The tooltip shows the key in the platform's own notation.
            button->setToolTip(part.key.toString(QKeySequence::NativeText));
        }
        buttons->addWidget(button);
    }
    return buttons;
}

} // namespace vadev
