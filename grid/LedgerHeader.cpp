/*
 * Draws the grid's two-level column titles and the row indicator at its left. LedgerHeader paints
 * each section's lower half itself, with the title from the model's TitleRole, cut short with an
 * ellipsis, and a triangle for the sort mark. Once the base class has painted every section,
 * paintBands draws over the upper half: one band for each run of neighbouring visible columns that
 * share the same BandRole text. Sort marks are kept per logical section in a vector that grows as
 * marks are set, and any section past its end reads as None. IndicatorHeader fills each row's
 * section and puts a right-pointing mark on the parent view's current row.
 */
#include "grid/LedgerHeader.h"

#include "ledger/LedgerModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace vadev {

namespace {
// The grey of the right and bottom border lines that both headers draw around their sections.
const QColor lineColour(128, 128, 128);

// With size 8, h is 4, so the triangle is 8 pixels wide and runs from 2 pixels above the centre to
// 3 below it, pointing down, or the mirror of that pointing up.
void drawTriangle(QPainter &painter, const QPointF &centre, double size, bool pointingDown, const QColor &colour)
{
    QPainterPath path;
    const double h = size / 2;
    if (pointingDown) {
        path.moveTo(centre.x() - h, centre.y() - h / 2);
        path.lineTo(centre.x() + h, centre.y() - h / 2);
        path.lineTo(centre.x(), centre.y() + h / 2 + 1);
    } else {
        path.moveTo(centre.x() - h, centre.y() + h / 2);
        path.lineTo(centre.x() + h, centre.y() + h / 2);
        path.lineTo(centre.x(), centre.y() - h / 2 - 1);
    }
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}
} // namespace

// Both None and Up lead to Down, so the first click on a title always sorts downwards.
SortMark nextSortMark(SortMark before)
{
    return before == SortMark::Down ? SortMark::Up : SortMark::Down;
}

const QColor &LedgerHeader::bandColour()
{
    static const QColor colour(166, 202, 240);
    return colour;
}

const QColor &LedgerHeader::textColour()
{
    static const QColor colour(28, 28, 28);
    return colour;
}

LedgerHeader::LedgerHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(8);
}

// A negative section, or one past the stored marks, reads as None, so sections that were never
// marked need no entry.
SortMark LedgerHeader::mark(int section) const
{
    return section >= 0 && static_cast<size_t>(section) < m_marks.size() ? m_marks[static_cast<size_t>(section)]
                                                                         : SortMark::None;
}

// Negative sections are ignored. Any other section grows the vector and fills the gap with None:
// setMark(5, Down) on an empty vector leaves six entries, the last of them Down.
void LedgerHeader::setMark(int section, SortMark mark)
{
    if (section < 0)
        return;
    if (static_cast<size_t>(section) >= m_marks.size())
        m_marks.resize(static_cast<size_t>(section) + 1, SortMark::None);
    m_marks[static_cast<size_t>(section)] = mark;
    viewport()->update();
}

void LedgerHeader::clearMarks()
{
    // Keeps the vector's size and only resets every entry, then repaints.
    m_marks.assign(m_marks.size(), SortMark::None);
    viewport()->update();
}

int LedgerHeader::levelHeight() const
{
    // One title level is a line of the font plus 6 pixels; sizeHint stacks two levels and adds one
    // pixel.
    return fontMetrics().height() + 6;
}

QSize LedgerHeader::sizeHint() const
{
    // Only the height is asked for. The base class would measure every title's contents again after each
    // reset of the rows, which the titles do not follow.
    return {length(), 2 * levelHeight() + 1};
}

void LedgerHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Only the lower level: the bands are drawn over the upper half once all sections are painted.
    const QRect lower(rect.left(), rect.top() + levelHeight(), rect.width(), rect.height() - levelHeight());
    painter->save();
    // Fills the whole rect, upper half included, so each section leaves a plain ground for the
    // band that paintBands draws over it afterwards.
    painter->fillRect(rect, bandColour());
    painter->setPen(lineColour);
    painter->drawLine(lower.topRight(), lower.bottomRight());
    painter->drawLine(lower.bottomLeft(), lower.bottomRight());
    painter->setPen(textColour());
    painter->setFont(font());
    const SortMark m = mark(logicalIndex);
    QRect textRect = lower.adjusted(2, 0, -2, 0);
    // Leaves 10 pixels at the right for the triangle so the title never runs under it.
    if (m != SortMark::None)
        textRect.adjust(0, 0, -10, 0);
    const QString text =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, LedgerModel::TitleRole).toString() : QString();
    painter->drawText(textRect, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    // The centre sits 7 pixels in from the right edge, and the 8-pixel triangle spans 3 to 11
    // pixels from that edge, which is inside the reserved space plus the 2-pixel margin.
    if (m != SortMark::None)
        drawTriangle(*painter, QPointF(lower.right() - 7, lower.center().y() + 0.5), 8, m == SortMark::Down,
                     QColor(40, 40, 40));
    painter->restore();
}

void LedgerHeader::paintEvent(QPaintEvent *event)
{
    // The base class paints the sections first through paintSection, and the bands are painted
    // afterwards so they cover the sections' upper halves.
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    paintBands(painter);
}

// Walks the columns in visual order and skips hidden ones. Hidden columns inside a run do not
// break it: A("X"), hidden B, C("X"), D("Y") gives one band over A to C and a second over D alone.
void LedgerHeader::paintBands(QPainter &painter) const
{
    if (!model())
        return;
    const int height = levelHeight();
    painter.setFont(font());
    int visual = 0;
    const int count = this->count();
    while (visual < count) {
        const int first = logicalIndex(visual);
        if (isSectionHidden(first)) {
            ++visual;
            continue;
        }
        const QString text = model()->headerData(first, Qt::Horizontal, LedgerModel::BandRole).toString();
        int last = first;
        int next = visual + 1;
        for (; next < count; ++next) {
            const int logical = logicalIndex(next);
            if (isSectionHidden(logical))
                continue;
            if (model()->headerData(logical, Qt::Horizontal, LedgerModel::BandRole).toString() != text)
                break;
            last = logical;
        }
        // The band runs from the left edge of the run's first section to the right edge of its
        // last, in viewport coordinates.
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        const QRect band(left, 0, right - left, height);
        painter.fillRect(band, bandColour());
        painter.setPen(lineColour);
        painter.drawLine(band.topRight(), band.bottomRight());
        painter.drawLine(band.bottomLeft(), band.bottomRight());
        painter.setPen(textColour());
        painter.drawText(band, Qt::AlignCenter, text);
        // Jumps to the first column whose band text differs, or to the end, so every visible
        // column is covered exactly once.
        visual = next;
    }
}

IndicatorHeader::IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

// A fixed width of 14 pixels, which is enough for the indicator mark.
QSize IndicatorHeader::sizeHint() const
{
    // The base class would measure the contents of the first and last hundred rows after every reset; the
    // indicator shows no text, so a row's height is all it needs.
    return {14, defaultSectionSize()};
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, LedgerHeader::bandColour());
    painter->setPen(lineColour);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
    // Reads the current row from the parent widget when that parent is an item view; otherwise no
    // mark is drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
        // A right-pointing mark, as the current-row indicator of a data grid.
        QPainterPath path;
        const QPointF c = QRectF(rect).center();
        // The mark is 6 pixels wide and 10 tall, centred in the section.
        path.moveTo(c.x() - 3, c.y() - 5);
        path.lineTo(c.x() + 3, c.y());
        path.lineTo(c.x() - 3, c.y() + 5);
        path.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(20, 20, 20));
        painter->drawPath(path);
        painter->restore();
    }
}

} // namespace vadev
