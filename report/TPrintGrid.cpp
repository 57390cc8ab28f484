/*
 * Keeps what a grid printout needs between prints: settings copied from ledgerPrintSettings(), the
 * grid and substitutions the caller sets, and a printer made on first use. document() lays out a
 * fresh report from these each time, sized to the printer's current page layout. Preview hands
 * that report and the same printer to the modal preview, so printer choices made there carry over
 * to later prints.
 */
#include "report/TPrintGrid.h"

#include "report/GridPrintDocument.h"
#include "report/TPrintPreview.h"

#include <QPrinter>

namespace vadev {

TPrintGrid::TPrintGrid(QObject *parent) : QObject(parent), m_settings(ledgerPrintSettings())
{
    setObjectName(QStringLiteral("PrintGrid1"));
}

TPrintGrid::~TPrintGrid() = default;

void TPrintGrid::setHeading(const QString &heading, const QImage &picture)
{
    // Starts again from the default paragraphs, so a picture from an earlier call is not left
    // behind; with no default paragraphs the heading is not set.
    m_settings.beforeGrid = ledgerPrintSettings().beforeGrid;
    if (m_settings.beforeGrid.isEmpty())
        return;
    m_settings.beforeGrid.first().text = heading;
    if (!picture.isNull()) {
        PrintParagraph chart;
        chart.picture = picture;
        // Index 1 puts the picture right after the heading paragraph.
        m_settings.beforeGrid.insert(1, chart);
    }
}

QPrinter &TPrintGrid::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setFullPage(true);
        m_printer->setColorMode(m_settings.colour ? QPrinter::Color : QPrinter::GrayScale);
        // One margin, in millimetres, on all four sides.
        m_printer->setPageMargins(
            QMarginsF(m_settings.marginMm, m_settings.marginMm, m_settings.marginMm, m_settings.marginMm),
            QPageLayout::Millimeter);
        m_printer->setDocName(QStringLiteral("财务报表"));
    }
    return *m_printer;
}

std::unique_ptr<GridPrintDocument> TPrintGrid::document()
{
    if (!m_grid)
        return nullptr;
    // printer() here creates the printer if no earlier call has.
    return std::make_unique<GridPrintDocument>(*m_grid, m_settings, m_substitutions, printer().pageLayout());
}

void TPrintGrid::Preview(QWidget *parent)
{
    auto report = document();
    if (!report)
        return;
    TPrintPreview preview(*report, printer(), parent);
    preview.exec();
}

} // namespace vadev
