/*
 * Lays out and paints a grid report in units of 1/720 inch, then scales each page to the device.
 * measure() turns the page layout and the grid's visible columns into fixed sizes and fonts.
 * paginate() then walks the rows in order and records, for each page, its row range and whether it
 * carries the paragraphs before the grid, the footer row or the paragraphs after. paintPage()
 * draws one recorded page, and print() drives it over a page range and then repairs a PDF's text
 * map. setPageLayout() discards all layout progress, so pages are laid out again after it.
 */
#include "report/GridPrintDocument.h"

#include "data/Dataset.h"
#include "ledger/GridSource.h"
#include "platform/Error.h"
#include "report/PdfTextMap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace vadev {

namespace {
// 720 / 72 = 10 layout units per point.
constexpr qreal pointUnits = GridPrintDocument::unitsPerInch / 72;       // one point
// 720 / 96 = 7.5 layout units per screen pixel, so a column 100 pixels wide on screen is 750 units
// on paper.
constexpr qreal screenPixelUnits = GridPrintDocument::unitsPerInch / 96; // one pixel of the grid on screen
constexpr int alignFlags = Qt::TextWordWrap;

qreal lineHeightOf(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}
} // namespace

// The before and after paragraphs are substituted once here, so measuring and painting reuse the
// same texts.
GridPrintDocument::GridPrintDocument(const GridSource &grid, PrintSettings settings, const Substitutions &substitutions,
                                     const QPageLayout &pageLayout)
    : m_grid(grid), m_settings(std::move(settings)), m_before(substituted(m_settings.beforeGrid, substitutions)),
      m_after(substituted(m_settings.afterGrid, substitutions))
{
    setPageLayout(pageLayout);
}

void GridPrintDocument::setPageLayout(const QPageLayout &pageLayout)
{
    m_pageLayout = pageLayout;
    // Sizes are measured again and every known page is dropped, because earlier page breaks
    // depended on the old sizes.
    measure();
    m_pages.clear();
    m_nextRow = 0;
    m_footerPlaced = false;
    m_complete = false;
    const Dataset *data = m_grid.dataset();
    // A missing or closed dataset counts as zero rows; pagination then still yields a first page
    // with column titles and the footer row.
    m_rows = data && data->isOpen() ? data->recordCount() : 0;
}

QFont GridPrintDocument::font(const PrintFont &style) const
{
    QFont f;
    f.setFamilies(style.families);
    // Point size times 10, rounded and never below 1; the painter's scale in paintPage maps it to
    // the device.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(style.pointSize * pointUnits))));
    f.setBold(style.bold);
    return f;
}

QFont GridPrintDocument::gridFont(qreal scale) const
{
    QFont f;
    f.setFamilies(m_settings.gridFontFamilies);
    // Converts at 7.5 units per pixel and applies the fit-to-width scale; 12 pixels at scale 1
    // become 90 units.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(m_settings.gridFontPixels * screenPixelUnits * scale))));
    return f;
}

void GridPrintDocument::measure()
{
    // The page layout reports points, which are converted to layout units at 10 per point.
    const QRectF paper = m_pageLayout.fullRectPoints();
    m_pageSize = QSizeF(paper.width() * pointUnits, paper.height() * pointUnits);
    const QMarginsF margins = m_pageLayout.margins(QPageLayout::Point);
    m_content = QRectF(margins.left() * pointUnits, margins.top() * pointUnits,
                       m_pageSize.width() - (margins.left() + margins.right()) * pointUnits,
                       m_pageSize.height() - (margins.top() + margins.bottom()) * pointUnits);

    m_columns.clear();
    m_levels = 1;
    qreal gridWidth = 0;
    for (int c = 0; c < m_grid.columnCount(); ++c) {
        const QString caption = m_grid.columnCaption(c);
        // Title levels are counted from "|" separators in every caption, hidden columns included:
        // "Amount|Debit" gives two levels.
        m_levels = std::max(m_levels, static_cast<int>(caption.count(QLatin1Char('|'))) + 1);
        if (!m_grid.columnVisible(c))
            continue;
        // Each column is at least one screen pixel wide, so no visible column has zero width.
        const qreal width = std::max(1, m_grid.columnWidth(c)) * screenPixelUnits;
        m_columns.push_back({c, 0, width, caption.split(QLatin1Char('|'))});
        gridWidth += width;
    }
    m_scale = 1;
    // Only shrinks: a grid 9000 units wide in a 6000-unit content area gets scale 2/3, which also
    // scales the cell font and padding. A narrower grid keeps scale 1.
    if (m_settings.fitToPageWidth && gridWidth > m_content.width())
        m_scale = m_content.width() / gridWidth;
    qreal x = m_content.left();
    for (Column &column : m_columns) {
        column.width *= m_scale;
        column.x = x;
        x += column.width;
    }

    m_cellFont = gridFont(m_scale);
    // The title line uses the unscaled grid font, so shrinking the grid does not shrink the title.
    m_titleLineFont = gridFont(1);
    m_headerFont = font(m_settings.headerFont);
    m_lineHeight = lineHeightOf(m_cellFont);
    m_padX = 3 * screenPixelUnits * m_scale;
    m_padY = 2 * screenPixelUnits * m_scale;
    m_lineWidth = 0.5 * pointUnits;
    m_headerHeight = lineHeightOf(m_headerFont) + 8 * pointUnits;
    m_beforeHeight = paragraphsHeight(m_before);
    m_afterHeight = paragraphsHeight(m_after);
    m_titleLineHeight = lineHeightOf(m_titleLineFont) + 4 * pointUnits;
    m_levelHeight = m_lineHeight + 2 * m_padY;
    m_footerHeight = m_lineHeight;
    // The footer row grows with its texts only when rows stretch; otherwise it is one line plus
    // padding, like a plain row.
    if (m_settings.rowAutoStretch)
        for (const Column &column : m_columns)
            m_footerHeight = std::max(m_footerHeight,
                                      textHeight(m_grid.footerDisplayText(column.source), column.width - 2 * m_padX));
    m_footerHeight += 2 * m_padY;
}

QRectF GridPrintDocument::pictureRect(const QImage &picture, qreal y) const
{
    // A picture is fitted within the content width and half the content height, keeping its aspect
    // ratio, and centred horizontally.
    const QSizeF size =
        QSizeF(picture.size()).scaled(QSizeF(m_content.width(), m_content.height() / 2), Qt::KeepAspectRatio);
    return QRectF(m_content.left() + (m_content.width() - size.width()) / 2, y, size.width(), size.height());
}

qreal GridPrintDocument::paragraphHeight(const PrintParagraph &paragraph) const
{
    if (!paragraph.picture.isNull())
        return pictureRect(paragraph.picture, 0).height();
    const QFontMetricsF metrics(font(paragraph.font));
    // An empty text paragraph still takes one line of its font, so blank paragraphs keep their
    // spacing.
    if (paragraph.text.isEmpty())
        return metrics.lineSpacing();
    return metrics.boundingRect(QRectF(0, 0, m_content.width(), 1e9), alignFlags | paragraph.alignment, paragraph.text)
        .height();
}

qreal GridPrintDocument::paragraphsHeight(const QList<PrintParagraph> &paragraphs) const
{
    qreal height = 0;
    for (const PrintParagraph &p : paragraphs)
        height += paragraphHeight(p);
    return height;
}

QStringList GridPrintDocument::rowTexts(int row) const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &column : m_columns)
        texts.push_back(m_grid.cellText(row, column.source));
    return texts;
}

qreal GridPrintDocument::textHeight(const QString &text, qreal width) const
{
    const QFontMetricsF metrics(m_cellFont);
    // Most cells hold one short line; measuring the wrapped text is only needed for the others.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return m_lineHeight;
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), alignFlags, text).height();
}

qreal GridPrintDocument::rowHeight(int row) const
{
    qreal height = m_lineHeight;
    if (m_settings.rowAutoStretch) {
        for (const Column &column : m_columns)
            height = std::max(height, textHeight(m_grid.cellText(row, column.source), column.width - 2 * m_padX));
    }
    return height + 2 * m_padY;
}

qreal GridPrintDocument::gridTop(const Page &page) const
{
    // The column titles start below the page header, the before paragraphs (on the first page
    // only) and the title line.
    return m_content.top() + m_headerHeight + (page.before ? m_beforeHeight : 0) + m_titleLineHeight;
}

bool GridPrintDocument::paginate(int budget)
{
    // Whole pages only: the budget is looked at between pages, so every call makes progress.
    const qreal bottom = m_content.bottom();
    while (!m_complete && budget > 0) {
        Page page;
        // Only the first page carries the before paragraphs, and gridTop reserves their height
        // just for it.
        page.before = m_pages.empty();
        page.firstRow = page.endRow = m_nextRow;
        qreal y = gridTop(page);
        // Room for column titles is kept only while rows or the footer remain; a page holding only
        // the after paragraphs has no titles.
        if (m_nextRow < m_rows || !m_footerPlaced)
            y += m_levels * m_levelHeight;
        while (m_nextRow < m_rows) {
            const qreal height = rowHeight(m_nextRow);
            // A row taller than a page still gets a page of its own, cut at the bottom.
            if (y + height > bottom && page.endRow > page.firstRow)
                break;
            y += height;
            page.endRow = ++m_nextRow;
            // The budget counts rows but is not checked inside this loop, so the current page is
            // always finished; with budget 1, one whole page is laid out.
            --budget;
        }
        // The footer follows the last row when it fits. Otherwise the next pass makes a page with
        // titles and no rows, and the footer is placed there because endRow equals firstRow.
        if (m_nextRow == m_rows && !m_footerPlaced && (y + m_footerHeight <= bottom || page.endRow == page.firstRow)) {
            page.footer = true;
            m_footerPlaced = true;
            y += m_footerHeight;
        }
        // The after paragraphs join the current page only if they fit; otherwise the next page has
        // no grid and takes them whatever their height, which ends the layout.
        if (m_footerPlaced && (y + m_afterHeight <= bottom || !page.hasGrid())) {
            page.after = true;
            m_complete = true;
        }
        m_pages.push_back(page);
    }
    return m_complete;
}

bool GridPrintDocument::hasPage(int index)
{
    // Lays out one page per call until the index exists or the layout is complete; a negative
    // index lays out nothing and returns false.
    while (!m_complete && knownPages() <= index)
        paginate(1);
    return index >= 0 && index < knownPages();
}

int GridPrintDocument::pageCount()
{
    while (!m_complete)
        paginate(100000);
    return knownPages();
}

qreal GridPrintDocument::paintParagraphs(QPainter &painter, const QList<PrintParagraph> &paragraphs, qreal y) const
{
    for (const PrintParagraph &p : paragraphs) {
        const qreal height = paragraphHeight(p);
        if (!p.picture.isNull()) {
            painter.drawImage(pictureRect(p.picture, y), p.picture);
            y += height;
            continue;
        }
        painter.setFont(font(p.font));
        painter.setPen(p.font.colour);
        painter.drawText(QRectF(m_content.left(), y, m_content.width(), height), alignFlags | p.alignment, p.text);
        y += height;
    }
    return y;
}

void GridPrintDocument::paintTitles(QPainter &painter, qreal y) const
{
    painter.setFont(m_cellFont);
    const QPen line(Qt::black, m_lineWidth);
    // For each level, adjacent columns whose captions agree up to that level share one merged
    // cell. "Amount|Debit" and "Amount|Credit" give one "Amount" cell at level 0 and two cells at
    // level 1.
    for (int level = 0; level < m_levels; ++level) {
        for (size_t i = 0; i < m_columns.size();) {
            const Column &column = m_columns[i];
            const int last = static_cast<int>(column.parts.size()) - 1;
            // A column whose caption has fewer parts than this level was already covered by its
            // last title, which reached down to the bottom level.
            if (level > last) { // drawn from a higher level down to the bottom
                ++i;
                continue;
            }
            // A band shares neighbours with the same texts above and at this level; a column's own
            // (last) title reaches down to the bottom level.
            size_t end = i + 1;
            if (level < last)
                while (end < m_columns.size() && static_cast<int>(m_columns[end].parts.size()) - 1 > level &&
                       m_columns[end].parts.mid(0, level + 1) == column.parts.mid(0, level + 1))
                    ++end;
            // A caption's last part fills every level below it, so "Date" beside two-level
            // captions spans both title rows.
            const int levels = level < last ? 1 : m_levels - level;
            const QRectF cell(column.x, y + level * m_levelHeight,
                              m_columns[end - 1].x + m_columns[end - 1].width - column.x, levels * m_levelHeight);
            if (m_settings.colour)
                painter.fillRect(cell, m_settings.titleBackground);
            painter.setPen(line);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            painter.drawText(cell.adjusted(m_padX, m_padY, -m_padX, -m_padY), Qt::AlignCenter | alignFlags,
                             column.parts.at(level));
            i = end;
        }
    }
}

void GridPrintDocument::paintRow(QPainter &painter, qreal y, qreal height, const QStringList &texts,
                                 const QColor &background, bool footer) const
{
    const QPen line(Qt::black, m_lineWidth);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        const QRectF cell(column.x, y, column.width, height);
        if (m_settings.colour)
            painter.fillRect(cell, background);
        painter.setPen(line);
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        const QString &text = texts.at(static_cast<qsizetype>(i));
        // An empty footer cell aligns left; every other cell uses its column's alignment, with
        // word wrap added.
        const int flags =
            static_cast<int>(footer && text.isEmpty() ? Qt::AlignLeft : m_grid.columnAlignment(column.source)) |
            alignFlags;
        const QRectF inner = cell.adjusted(m_padX, m_padY, -m_padX, -m_padY);
        const QFontMetricsF metrics(painter.font());
        const qreal advance = metrics.horizontalAdvance(text);
        // Squeezing is used only when even the wrapped text stays wider than the cell by more than
        // half a unit.
        if (advance > inner.width() && metrics.boundingRect(inner, flags, text).width() > inner.width() + 0.5) {
            // Too wide with nowhere to break (a long number): squeezed into the cell rather than cut.
            const qreal factor = inner.width() / advance;
            painter.save();
            painter.translate(inner.topLeft());
            painter.scale(factor, 1);
            painter.drawText(QRectF(0, 0, advance, inner.height()), flags, text);
            painter.restore();
        } else {
            painter.drawText(inner, flags, text);
        }
    }
}

void GridPrintDocument::paintPage(QPainter &painter, int index, qreal dpiX, qreal dpiY)
{
    // Pages up to index are laid out on demand, so painting works before the page count is known;
    // an index past the end draws nothing.
    if (!hasPage(index))
        return;
    const Page page = m_pages[static_cast<size_t>(index)];
    painter.save();
    // Layout units become device pixels: on a 300 dpi printer each unit is 300 / 720 of a pixel.
    painter.scale(dpiX / unitsPerInch, dpiY / unitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The clip keeps a row taller than the page from drawing past the paper when it is cut at the
    // bottom.
    painter.setClipRect(QRectF(QPointF(0, 0), m_pageSize));

    // Page header: the centre text over a rule.
    QString header = m_settings.headerCentre;
    // "&[Page]" becomes the 1-based page number, so index 0 prints as 1.
    header.replace(QStringLiteral("&[Page]"), QString::number(index + 1));
    painter.setFont(m_headerFont);
    painter.setPen(m_settings.headerFont.colour);
    const qreal headerText = lineHeightOf(m_headerFont);
    painter.drawText(QRectF(m_content.left(), m_content.top(), m_content.width(), headerText), Qt::AlignHCenter,
                     header);
    if (m_settings.headerRule != PrintSettings::Rule::None) {
        painter.setPen(QPen(Qt::black, m_lineWidth));
        const qreal ruleY = m_content.top() + headerText + 2 * pointUnits;
        painter.drawLine(QPointF(m_content.left(), ruleY), QPointF(m_content.right(), ruleY));
        if (m_settings.headerRule == PrintSettings::Rule::Double)
            painter.drawLine(QPointF(m_content.left(), ruleY + 1.5 * pointUnits),
                             QPointF(m_content.right(), ruleY + 1.5 * pointUnits));
    }

    qreal y = m_content.top() + m_headerHeight;
    if (page.before)
        y = paintParagraphs(painter, m_before, y);
    painter.setFont(m_titleLineFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(m_content.left(), y, m_content.width(), m_titleLineHeight), Qt::AlignHCenter | Qt::AlignTop,
                     m_settings.title);
    y += m_titleLineHeight;

    if (page.hasGrid()) {
        paintTitles(painter, y);
        y += m_levels * m_levelHeight;
        painter.setFont(m_cellFont);
        for (int row = page.firstRow; row < page.endRow; ++row) {
            const qreal height = rowHeight(row);
            paintRow(painter, y, height, rowTexts(row), m_grid.rowBackground(row), false);
            y += height;
        }
        if (page.footer) {
            QStringList texts;
            for (const Column &column : m_columns)
                texts.push_back(m_grid.footerDisplayText(column.source));
            paintRow(painter, y, m_footerHeight, texts, m_settings.footerBackground, true);
            y += m_footerHeight;
        }
    }
    if (page.after)
        paintParagraphs(painter, m_after, y);
    if (!m_settings.footerText.isEmpty()) {
        painter.setFont(m_headerFont);
        // The footer text is drawn from the content's bottom edge, inside the bottom margin.
        painter.drawText(QRectF(m_content.left(), m_content.bottom(), m_content.width(), headerText), Qt::AlignHCenter,
                         m_settings.footerText);
    }
    painter.restore();
}

void GridPrintDocument::print(QPrinter &printer, int first, int last)
{
    // Full-page mode puts the painter's origin at the paper's corner, which paintPage expects.
    printer.setFullPage(true);
    const int count = pageCount();
    // With 5 pages, first 7 clamps to 4 and last 2 clamps to 4, so only the final page prints;
    // last -1 means the final page.
    first = std::clamp(first, 0, count - 1);
    last = last < 0 ? count - 1 : std::clamp(last, first, count - 1);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("无法开始打印：打印机不可用。"));
    const qreal dpiX = printer.logicalDpiX();
    const qreal dpiY = printer.logicalDpiY();
    for (int index = first; index <= last; ++index) {
        // A new page is started between pages only, since the painter's begin already provides the
        // first.
        if (index > first && !printer.newPage())
            throw Error(QStringLiteral("打印失败：无法开始新的一页。"));
        paintPage(painter, index, dpiX, dpiY);
    }
    // Both a failed end and a printer left in its error state count as a failed print.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw Error(QStringLiteral("打印失败。"));
    // Text searched or copied in the file must read as printed.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        !repairPdfTextMap(printer.outputFileName()))
        throw Error(
            QStringLiteral("PDF 文件“%1”已打印，但无法修正其中文字的对应表：复制或搜索时个别汉字可能显示为部首。"
                           "请检查这个文件是否可写。")
                .arg(printer.outputFileName()));
}

} // namespace vadev
