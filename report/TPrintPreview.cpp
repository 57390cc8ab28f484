/*
 * Shows a GridPrintDocument one page at a time in a modal dialog and prints it through the
 * QPrinter it is given. The document is paginated in slices of layoutRowsPerTick rows on a
 * zero-interval timer, and the page label shows "?" for the total until paginate reports it is
 * done. PageView paints the current page straight from the document at the scale derived from
 * m_zoom, which holds a percentage or one of the fit values 0 and -1. Every change of page layout
 * goes through setPageLayout followed by layoutChanged, which returns to the first page and
 * restarts the background layout.
 */
#include "report/TPrintPreview.h"

#include "ui_TPrintPreview.h"

#include "platform/BusyCursor.h"
#include "platform/Guard.h"
#include "platform/ValueLabel.h"
#include "report/GridPrintDocument.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>

#include <array>

namespace vadev {

namespace {
constexpr int gap = 12; // grey border around the page
// Zoom values that are not percentages; scale() and eventFilter tell them apart from percentages
// by their being 0 or less.
constexpr int fitPage = 0;
constexpr int fitWidth = -1;
// Preset steps for the zoom box and both zoom buttons, kept in rising order, which the zoom
// buttons' searches rely on.
constexpr std::array<int, 7> percents{25, 50, 75, 100, 125, 150, 200};
// Rows handed to paginate on each timer tick between events.
constexpr int layoutRowsPerTick = 3000;

} // namespace

// The current page, painted straight from the document whenever it is exposed: nothing is cached.
class TPrintPreview::PageView final : public QWidget {
public:
    explicit PageView(TPrintPreview &preview) : m_preview(preview)
    {
        setObjectName(QStringLiteral("PageView"));
        setAccessibleName(QStringLiteral("预览页面"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Paints the grey surround, a shadow 3 pixels down and right, the white sheet, then the page
    // with the painter moved to the sheet's corner; passing scale times unitsPerInch as both
    // resolutions maps the document's units onto screen pixels at the current zoom.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        const qreal s = m_preview.scale();
        const QSizeF page = m_preview.m_document.pageSize() * s;
        const QRectF paper(gap, gap, page.width(), page.height());
        painter.fillRect(paper.translated(3, 3), Qt::darkGray);
        painter.fillRect(paper, Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(paper.topLeft());
        const qreal dpi = s * GridPrintDocument::unitsPerInch;
        m_preview.m_document.paintPage(painter, m_preview.m_page, dpi, dpi);
    }

private:
    TPrintPreview &m_preview;
};

TPrintPreview::TPrintPreview(GridPrintDocument &document, QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TPrintPreview>()), m_document(document), m_printer(printer)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The scroll area owns the page widget once it is set as its widget.
    m_view = new PageView(*this);
    m_ui->pageArea->setWidget(m_view);
    m_ui->pageArea->setBackgroundRole(QPalette::Mid);
    m_ui->pageArea->setAccessibleName(QStringLiteral("打印预览"));
    // Fitted zooms follow the visible area, which the layout sizes after the window.
    m_ui->pageArea->viewport()->installEventFilter(this);

    // Each item's data is its zoom value, which ZoomBoxChange reads back.
    m_ui->ZoomBox->addItem(QStringLiteral("整页"), fitPage);
    m_ui->ZoomBox->addItem(QStringLiteral("页宽"), fitWidth);
    for (int p : percents)
        m_ui->ZoomBox->addItem(QStringLiteral("%1%").arg(p), p);
    m_ui->ZoomBox->setAccessibleName(QStringLiteral("缩放"));
    for (QToolButton *b : {m_ui->PrintButton, m_ui->PrinterSetupButton, m_ui->PageSetupButton, m_ui->ZoomOutButton,
                           m_ui->ZoomInButton, m_ui->PriorButton, m_ui->NextButton, m_ui->CloseButton}) {
        b->setAccessibleName(b->text());
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
    }
    markAsValueLabel(*m_ui->PageLabel, QStringLiteral("页码"));

    connect(m_ui->PrintButton, &QToolButton::clicked, this, &TPrintPreview::PrintButtonClick);
    connect(m_ui->PrinterSetupButton, &QToolButton::clicked, this, &TPrintPreview::PrinterSetupButtonClick);
    connect(m_ui->PageSetupButton, &QToolButton::clicked, this, &TPrintPreview::PageSetupButtonClick);
    connect(m_ui->PriorButton, &QToolButton::clicked, this, &TPrintPreview::PriorButtonClick);
    connect(m_ui->NextButton, &QToolButton::clicked, this, &TPrintPreview::NextButtonClick);
    connect(m_ui->ZoomInButton, &QToolButton::clicked, this, &TPrintPreview::ZoomInButtonClick);
    connect(m_ui->ZoomOutButton, &QToolButton::clicked, this, &TPrintPreview::ZoomOutButtonClick);
    connect(m_ui->ZoomBox, &QComboBox::activated, this, &TPrintPreview::ZoomBoxChange);
    connect(m_ui->CloseButton, &QToolButton::clicked, this, &QDialog::reject);

    // The rest of the report is laid out between events, so the first page shows at once.
    m_layoutTimer.setInterval(0);
    connect(&m_layoutTimer, &QTimer::timeout, this, &TPrintPreview::layoutSome);

    // The window is capped at 900 by 1000 pixels and at the screen's free area, less 40 pixels in
    // height.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(area.width(), 900), std::min(area.height() - 40, 1000));
    }
    // m_zoom starts at fitPage, so the first view shows the whole page.
    layoutChanged();
}

TPrintPreview::~TPrintPreview() = default;

void TPrintPreview::layoutChanged()
{
    // After a new layout an earlier page index may not exist, so the view returns to the first
    // page.
    m_page = 0;
    m_document.hasPage(0);
    updateViewSize();
    updatePageControls();
    // The timer runs only while pages remain to be laid out.
    if (!m_document.isComplete())
        m_layoutTimer.start();
    m_view->update();
}

void TPrintPreview::layoutSome()
{
    // paginate returns true once the whole report is laid out; the label then shows the real total
    // instead of "?".
    if (m_document.paginate(layoutRowsPerTick))
        m_layoutTimer.stop();
    updatePageControls();
}

void TPrintPreview::updatePageControls()
{
    // On the second page of a finished 5-page report the label reads "第 2 页 / 共 5 页".
    const QString total = m_document.isComplete() ? QString::number(m_document.knownPages()) : QStringLiteral("?");
    setValueLabelText(*m_ui->PageLabel, QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page + 1).arg(total));
    m_ui->PriorButton->setEnabled(m_page > 0);
    // Next stays enabled while layout is unfinished, since more pages may follow; showPage then
    // refuses an index the document lacks.
    m_ui->NextButton->setEnabled(!m_document.isComplete() || m_page + 1 < m_document.knownPages());
}

qreal TPrintPreview::scale() const
{
    const QSizeF page = m_document.pageSize();
    // updateViewSize adds 2*gap+4 pixels around the page, so the same amount is taken off here and
    // a fitted page fits without scrolling.
    const QSize area = m_ui->pageArea->viewport()->size() - QSize(2 * gap + 4, 2 * gap + 4);
    if (m_zoom == fitPage)
        return std::max(0.01, std::min(area.width() / page.width(), area.height() / page.height()));
    if (m_zoom == fitWidth) {
        // Room is left for the vertical scroll bar, since a width-fitted page can be taller than
        // the view.
        const int bar = m_ui->pageArea->verticalScrollBar()->sizeHint().width();
        return std::max(0.01, (area.width() - bar) / page.width());
    }
    // A percentage is of the paper's real size: at 100% and 96 logical dpi, one inch of paper
    // (unitsPerInch units) covers 96 pixels.
    return m_zoom / 100.0 * logicalDpiX() / GridPrintDocument::unitsPerInch;
}

void TPrintPreview::updateViewSize()
{
    const QSizeF page = m_document.pageSize() * scale();
    m_view->resize(static_cast<int>(page.width()) + 2 * gap + 4, static_cast<int>(page.height()) + 2 * gap + 4);
    m_view->update();
}

void TPrintPreview::showPage(int index)
{
    // A negative index or a page the document lacks leaves the current page as it is.
    if (index < 0 || !m_document.hasPage(index))
        return;
    m_page = index;
    updatePageControls();
    // Each newly shown page starts at its top.
    m_ui->pageArea->verticalScrollBar()->setValue(0);
    m_view->update();
}

void TPrintPreview::setZoom(int percent)
{
    m_zoom = percent;
    // A preset selects its box item; any other value is shown as text in the box.
    const int index = m_ui->ZoomBox->findData(percent);
    if (index >= 0)
        m_ui->ZoomBox->setCurrentIndex(index);
    else
        m_ui->ZoomBox->setEditText(QStringLiteral("%1%").arg(percent));
    updateViewSize();
}

void TPrintPreview::ZoomBoxChange(int index)
{
    setZoom(m_ui->ZoomBox->itemData(index).toInt());
}

void TPrintPreview::ZoomInButtonClick()
{
    // The scale is turned back into a percentage so fitted zooms can step too: from a fitted 87%
    // this picks 100, and at 200% nothing changes; the 0.5 margin skips a preset equal to the
    // current zoom up to rounding.
    const qreal current = scale() * GridPrintDocument::unitsPerInch / logicalDpiX() * 100;
    for (int p : percents)
        if (p > current + 0.5) {
            setZoom(p);
            return;
        }
}

void TPrintPreview::ZoomOutButtonClick()
{
    // The mirror of zooming in, searching from the largest preset: from 87% this picks 75, and at
    // 25% nothing changes.
    const qreal current = scale() * GridPrintDocument::unitsPerInch / logicalDpiX() * 100;
    for (auto it = percents.rbegin(); it != percents.rend(); ++it)
        if (*it < current - 0.5) {
            setZoom(*it);
            return;
        }
}

void TPrintPreview::PriorButtonClick()
{
    showPage(m_page - 1);
}

void TPrintPreview::NextButtonClick()
{
    showPage(m_page + 1);
}

void TPrintPreview::printTo(QPrinter &printer)
{
    BusyCursor busy;
    // A printer whose page layout differs from the document's makes the document lay out again for
    // it; the preview is refreshed afterwards through layoutChanged.
    const bool relaid = !(printer.pageLayout() == m_document.pageLayout());
    if (relaid)
        m_document.setPageLayout(printer.pageLayout());
    int first = 0;
    int last = -1;
    if (printer.printRange() == QPrinter::PageRange) {
        // The dialog counts pages from 1, the document from 0.
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    m_document.print(printer, first, last);
    if (relaid)
        layoutChanged();
}

void TPrintPreview::PrintButtonClick()
{
    guarded(this, [this] {
        int count = 0;
        {
            BusyCursor busy;
            // The count bounds the page range the dialog accepts; the labels are refreshed after
            // it is taken.
            count = m_document.pageCount();
        }
        updatePageControls();
        QPrintDialog dialog(&m_printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
        dialog.setMinMax(1, count);
        if (dialog.exec() != QDialog::Accepted)
            return;
        printTo(m_printer);
    });
}

void TPrintPreview::PrinterSetupButtonClick()
{
    guarded(this, [this] {
        QPrintDialog dialog(&m_printer, this);
        dialog.setWindowTitle(QStringLiteral("打印机设置"));
        dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The document is laid out again for the chosen paper and the preview returns to the first
        // page.
        m_document.setPageLayout(m_printer.pageLayout());
        layoutChanged();
    });
}

void TPrintPreview::PageSetupButtonClick()
{
    guarded(this, [this] {
        QPageSetupDialog dialog(&m_printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_document.setPageLayout(m_printer.pageLayout());
        layoutChanged();
    });
}

bool TPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only the fitted zooms, 0 and -1, depend on the viewport's size; percentages ignore resizes.
    if (watched == m_ui->pageArea->viewport() && event->type() == QEvent::Resize && m_zoom <= 0)
        updateViewSize();
    return QDialog::eventFilter(watched, event);
}

void TPrintPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Page Down and Page Up step like the buttons; every other key, Escape included, goes to
    // QDialog.
    case Qt::Key_PageDown:
        NextButtonClick();
        return;
    case Qt::Key_PageUp:
        PriorButtonClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace vadev
