#include "grid/LedgerDelegate.h"

#include "ledger/LedgerModel.h"

#include <QPainter>

namespace vadev {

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
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        const Qt::Alignment alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->setPen(foreground);
        painter->drawText(area, int(alignment), option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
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
