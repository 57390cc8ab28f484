#include "grid/LedgerDelegate.h"

#include "ledger/LedgerColumns.h"
#include "ledger/LedgerModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vadev {

namespace {
QRect textArea(const QStyleOptionViewItem &option)
{
    return option.rect.adjusted(3, 0, -3, 0);
}
} // namespace

FittedText LedgerDelegate::fittedCell(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *model = qobject_cast<const LedgerModel *>(index.model());
    const QString text = model ? model->cellText(index.row(), index.column()) : index.data().toString();
    // Amounts, dates and categories are never cut; summaries and unit names end in "…" and show whole in
    // their tooltip.
    const bool whole = index.column() >= 0 && index.column() < int(ledgerColumns().size()) &&
                       !(ledgerColumns()[static_cast<size_t>(index.column())].alignment & Qt::AlignLeft);
    return fitText(option.font, text, textArea(option).width(), whole);
}

bool LedgerDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const auto *model = qobject_cast<const LedgerModel *>(index.model());
        if (model && fittedCell(option, index).needsTooltip()) {
            QToolTip::showText(event->globalPos(), model->cellText(index.row(), index.column()), view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void LedgerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Drawn directly rather than through the style: a cell is a background and one line of text, and a
    // grid of a hundred thousand lines repaints on every keystroke of a filter.
    const auto *model = qobject_cast<const LedgerModel *>(index.model());
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row();
    QColor background = model->rowBackground(row);
    const bool green = background == LedgerModel::paleGreen();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    QColor foreground = option.palette.color(group, QPalette::Text);
    if (selected && !green) {
        background = option.palette.color(group, QPalette::Highlight);
        foreground = option.palette.color(group, QPalette::HighlightedText);
    }
    painter->fillRect(option.rect, background);
    const QString text = model->cellText(row, index.column());
    if (!text.isEmpty()) {
        const Qt::Alignment alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        const FittedText fitted = fittedCell(option, index);
        painter->save();
        painter->setPen(foreground);
        painter->setFont(fitted.font);
        painter->drawText(textArea(option), int(alignment), fitted.text);
        painter->restore();
    }
    if (selected && green) {
        // A pale green row keeps its colour when it is the current row; a frame shows the selection.
        painter->save();
        painter->setPen(QPen(option.palette.color(group, QPalette::Highlight), 2));
        const QRect r = option.rect;
        painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter->restore();
    }
}

} // namespace vadev
