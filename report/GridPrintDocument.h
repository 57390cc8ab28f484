#pragma once

#include "report/PrintSettings.h"

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <vector>

class QPainter;
class QPrinter;

namespace vadev {

class GridSource;

// The printed report of a grid: pages laid out on demand, each drawn on any painter. Layout works in
// tenths of a point (1/720 inch) whatever the device, so the preview and the paper break pages alike.
// Only the page boundaries are kept; a page's rows are measured again when it is drawn, so a ledger of
// any length costs a few bytes per page.
class GridPrintDocument {
public:
    static constexpr qreal unitsPerInch = 720;

    GridPrintDocument(const GridSource &grid, PrintSettings settings, const Substitutions &substitutions,
                      const QPageLayout &pageLayout);

    void setPageLayout(const QPageLayout &pageLayout); // starts the layout again
    const QPageLayout &pageLayout() const { return m_pageLayout; }
    QSizeF pageSize() const { return m_pageSize; } // in layout units

    // Lays out up to budget more rows; true once every page is known.
    bool paginate(int budget);
    bool isComplete() const { return m_complete; }
    int knownPages() const { return static_cast<int>(m_pages.size()); }
    bool hasPage(int index); // lays out as far as needed
    int pageCount();         // lays out everything

    // Draws page index (0-based) with the painter's origin at the paper's top-left corner of a device
    // of the given resolution.
    void paintPage(QPainter &painter, int index, qreal dpiX, qreal dpiY);
    // Prints pages first to last (0-based; last -1 for the last page). Throws vadev::Error when printing fails.
    void print(QPrinter &printer, int first = 0, int last = -1);

private:
    struct Page {
        int firstRow = 0;
        int endRow = 0;
        bool before = false;
        bool footer = false;
        bool after = false;
        bool hasGrid() const { return endRow > firstRow || footer; }
    };
    struct Column {
        int source;
        qreal x;
        qreal width;
        QStringList parts;
    };

    void measure();
    QFont font(const PrintFont &style) const;
    QFont gridFont(qreal scale) const;
    qreal paragraphsHeight(const QList<PrintParagraph> &paragraphs) const;
    qreal paragraphHeight(const PrintParagraph &paragraph) const;
    QRectF pictureRect(const QImage &picture, qreal y) const;
    qreal rowHeight(int row) const;
    qreal textHeight(const QString &text, qreal width) const;
    qreal gridTop(const Page &page) const;
    qreal paintParagraphs(QPainter &painter, const QList<PrintParagraph> &paragraphs, qreal y) const;
    void paintTitles(QPainter &painter, qreal y) const;
    void paintRow(QPainter &painter, qreal y, qreal height, const QStringList &texts, const QColor &background,
                  bool footer) const;
    QStringList rowTexts(int row) const;

    const GridSource &m_grid;
    PrintSettings m_settings;
    QList<PrintParagraph> m_before;
    QList<PrintParagraph> m_after;
    QPageLayout m_pageLayout;

    // Measures of the current page layout, in layout units.
    QSizeF m_pageSize;
    QRectF m_content;
    std::vector<Column> m_columns;
    int m_levels = 1;
    qreal m_scale = 1;
    QFont m_cellFont;
    QFont m_titleLineFont;
    QFont m_headerFont;
    qreal m_lineHeight = 0;
    qreal m_padX = 0;
    qreal m_padY = 0;
    qreal m_headerHeight = 0;
    qreal m_beforeHeight = 0;
    qreal m_afterHeight = 0;
    qreal m_titleLineHeight = 0;
    qreal m_levelHeight = 0;
    qreal m_footerHeight = 0;
    qreal m_lineWidth = 0;

    // Layout progress.
    std::vector<Page> m_pages;
    int m_nextRow = 0;
    bool m_footerPlaced = false;
    bool m_complete = false;
    int m_rows = 0;
};

} // namespace vadev
