/*
 * Paints a selected pale-green ledger row without the selection fill, so its green stays visible,
 * and marks the selection with highlight-coloured lines instead.
 */
#include "ledger/LedgerDelegate.h"

#include "ledger/LedgerModel.h"

#include <QPainter>

namespace vadev {

void LedgerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    const bool green = background.value<QColor>() == LedgerModel::paleGreen();
    if (!green || !(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem plain = option;
    // Focus is cleared along with selection, so the style draws no focus frame over the green.
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    const QColor frame = option.palette.color(QPalette::Highlight);
    painter->setPen(QPen(frame, 2));
    const QRect r = option.rect;
    // Lines along the top and bottom edges, two pixels wide. The top line is offset by one so that
    // the pen stays inside the cell.
    painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

} // namespace vadev
