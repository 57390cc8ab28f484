#pragma once

#include "grid/FittedText.h"

#include <QStyledItemDelegate>

namespace vadev {

// Draws a cell on the background the model gives it. A pale green row keeps its colour when it is the
// current row; the selection then shows as a frame instead of the highlight colour.
class LedgerDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A cell whose text is cut or drawn smaller shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    static FittedText fittedCell(const QStyleOptionViewItem &option, const QModelIndex &index);
};

} // namespace vadev
