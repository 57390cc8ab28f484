/*
 * Paints the footer row under the grid. Each cell's place is taken from the section positions of
 * the header it shares with the grid, so header resizes, moves and geometry changes trigger a
 * repaint. The text comes from the model's footerDisplayText and is fitted with keepWhole, so
 * figures shrink rather than being cut. A tooltip shows the whole text when it was shrunk. The
 * text of a column that is not summed may run on over empty cells to its right. Every
 * footerChanged from the model rebuilds the accessible description and repaints; with no model the
 * footer draws only its background and lines.
 */
#include "grid/LedgerFooter.h"

#include "grid/LedgerAccessibility.h"
#include "grid/LedgerHeader.h"
#include "ledger/LedgerColumns.h"
#include "ledger/LedgerModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

namespace vadev {

// Per-column arrays here and in the accessibility code are sized by cellCount but indexed by model
// column, so the two counts must match.
static_assert(LedgerFooter::cellCount == LedgerModel::columns);

const QColor &LedgerFooter::colour()
{
    // The same colour also paints the patch behind an overflowing text, so that patch blends into
    // the background.
    static const QColor footer(255, 194, 134);
    return footer;
}

LedgerFooter::LedgerFooter(QHeaderView &header, QWidget *parent) : QWidget(parent), m_header(header)
{
    // Before the first change event asks for (and keeps) this widget's accessible interface.
    installLedgerAccessibility();
    setObjectName(QStringLiteral("footer"));
    setAccessibleName(QStringLiteral("合计"));
    // Cell rectangles are derived from the header's sections, so any change there needs a repaint.
    connect(&m_header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(&m_header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(&m_header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void LedgerFooter::setModel(LedgerModel *model)
{
    // Drops every connection from the old model to this footer, so its footerChanged no longer
    // reaches it. A null model is accepted.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &LedgerModel::footerChanged, this, &LedgerFooter::modelFooterChanged);
    // Runs at once, so the description and painting match the new model, or are emptied when there
    // is none.
    modelFooterChanged();
}

void LedgerFooter::setLeftMargin(int margin)
{
    if (margin != m_leftMargin) {
        m_leftMargin = margin;
        update();
    }
}

void LedgerFooter::modelFooterChanged()
{
    // A screen reader reads the footer as one description: title and value of each footer cell.
    QStringList parts;
    if (m_model) {
        // Each non-empty cell adds its column title, a space and its text; cells with empty text
        // are left out.
        for (int c = 0; c < LedgerModel::columns; ++c) {
            const QString text = m_model->footerDisplayText(c);
            if (!text.isEmpty())
                parts << m_model->headerData(c, Qt::Horizontal, LedgerModel::TitleRole).toString() + QLatin1Char(' ') +
                             text;
        }
    }
    setAccessibleDescription(parts.join(QStringLiteral("；")));
    update();
}

QString LedgerFooter::cellTitle(int column) const
{
    return m_model ? m_model->headerData(column, Qt::Horizontal, LedgerModel::TitleRole).toString() : QString();
}

QString LedgerFooter::cellText(int column) const
{
    return m_model ? m_model->footerDisplayText(column) : QString();
}

bool LedgerFooter::cellShown(int column) const
{
    // Out-of-range or hidden columns are not shown. Whether the text is empty is checked by the
    // callers.
    return column >= 0 && column < cellCount && !m_header.isSectionHidden(column);
}

QRect LedgerFooter::cellRect(int column) const
{
    // The x position follows the header's viewport position, so cells scroll sideways with the
    // grid, shifted by the indicator's width. The top starts at 1, below the line drawn at y 0.
    return QRect(m_leftMargin + m_header.sectionViewportPosition(column), 1, m_header.sectionSize(column),
                 height() - 1);
}

QSize LedgerFooter::sizeHint() const
{
    // The grid sets the footer's geometry itself; only the height, one text line plus 8, is used.
    return {100, fontMetrics().height() + 8};
}

QRect LedgerFooter::textRect(int c) const
{
    QRect area = cellRect(c).adjusted(3, 0, -3, 0);
    // For a column that is not summed, the right edge moves to 3 pixels before the next shown
    // non-empty cell, or to the footer's right edge. For example, with column c+1 empty and c+2
    // starting at x 400, the area ends at 397.
    if (!ledgerColumns()[static_cast<size_t>(c)].summed && m_model) {
        // The balance text is wider than its column: it runs on over the empty footer cells to its right,
        // up to the next cell that shows something.
        int right = width();
        for (int next = c + 1; next < LedgerModel::columns; ++next) {
            if (!m_header.isSectionHidden(next) && !m_model->footerDisplayText(next).isEmpty()) {
                right = cellRect(next).left() - 3;
                break;
            }
        }
        area.setRight(right);
    }
    return area;
}

int LedgerFooter::columnAt(int x) const
{
    // Widening by 3 on each side undoes the text margin, so the whole cell counts. The first match
    // in column order wins; -1 means no cell, or no model.
    for (int c = 0; c < LedgerModel::columns; ++c)
        if (!m_header.isSectionHidden(c) && m_model && !m_model->footerDisplayText(c).isEmpty() &&
            textRect(c).adjusted(-3, 0, 3, 0).contains(x, height() / 2))
            return c;
    return -1;
}

FittedText LedgerFooter::fittedText(int c) const
{
    // Sums and the balance are never cut: a figure too wide for its cell is drawn smaller.
    return fitText(font(), m_model ? m_model->footerDisplayText(c) : QString(), textRect(c).width(), true);
}

bool LedgerFooter::event(QEvent *event)
{
    // Tooltips are handled entirely here and the event is always consumed. A tooltip shows only
    // for shrunk or cut text; otherwise any open one is hidden. m_model is non-null whenever
    // columnAt returns a column.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int c = columnAt(help->pos().x());
        if (c >= 0 && fittedText(c).needsTooltip())
            QToolTip::showText(help->globalPos(), m_model->footerDisplayText(c), this, textRect(c));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void LedgerFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour());
    painter.setFont(font());
    const QColor line(128, 128, 128);
    painter.setPen(line);
    painter.drawLine(rect().topLeft(), rect().topRight());
    // This vertical line separates the indicator's part of the footer from the first column.
    if (m_leftMargin > 0)
        painter.drawLine(QPoint(m_leftMargin - 1, 0), QPoint(m_leftMargin - 1, height()));
    if (!m_model)
        return;
    // Clipping keeps cells scrolled left of the margin from painting over the indicator's part.
    painter.setClipRect(QRect(m_leftMargin, 0, width() - m_leftMargin, height()));
    for (int c = 0; c < LedgerModel::columns; ++c)
        if (!m_header.isSectionHidden(c))
            painter.drawLine(cellRect(c).topRight(), cellRect(c).bottomRight());
    for (int c = 0; c < LedgerModel::columns; ++c) {
        const QString text = m_model->footerDisplayText(c);
        if (m_header.isSectionHidden(c) || text.isEmpty())
            continue;
        const QRect area = textRect(c);
        const FittedText fitted = fittedText(c);
        // Grid lines of the cells it runs over were already drawn. Filling the used width (text
        // advance plus 4, capped at the area) with the background hides them under the text.
        if (!ledgerColumns()[static_cast<size_t>(c)].summed) {
            const int used = std::min(area.width(), QFontMetrics(fitted.font).horizontalAdvance(fitted.text) + 4);
            painter.fillRect(QRect(area.left() - 1, 1, used, height() - 2), colour());
        }
        // Replaces the grey line pen before each text is drawn.
        painter.setPen(LedgerHeader::textColour());
        painter.setFont(fitted.font);
        painter.drawText(area, int(ledgerColumns()[static_cast<size_t>(c)].alignment), fitted.text);
    }
}

} // namespace vadev
