/*
 * Wires the ledger grid's print and export commands. The constructor creates the two pop-up
 * actions on the window and connects them, and the optional toolbar button, to three click
 * handlers. The handlers delegate to previewGrid and exportGridToXls, which run their bodies
 * inside guarded on the window and have the grid complete its rows first.
 */
#include "report/PrintExportActions.h"

#include "platform/BuildConfigAccess.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "report/TGridToExcel.h"
#include "report/TPrintGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace vadev {

// The print component is parented to this object, and this object to the window.
PrintExportActions::PrintExportActions(QWidget *window, QAbstractButton *printButton, GridSource *grid)
    : QObject(window), m_window(window), m_printButton(printButton), m_grid(grid),
      m_excel(new QAction(QStringLiteral("导出Excel"), window)),
      m_print(new QAction(QStringLiteral("打印报表"), window)), m_printGrid(new TPrintGrid(this))
{
    m_excel->setObjectName(QStringLiteral("Excel1"));
    m_print->setObjectName(QStringLiteral("N5"));
    connect(m_excel, &QAction::triggered, this, &PrintExportActions::Excel1Click);
    connect(m_print, &QAction::triggered, this, &PrintExportActions::N5Click);
    if (m_printButton)
        connect(m_printButton, &QAbstractButton::clicked, this, &PrintExportActions::ToolButton22Click);
}

PrintExportActions::~PrintExportActions() = default;

void setUpLedgerExport(TGridToExcel &exporter, GridSource *grid, const QString &title)
{
    exporter.setGrid(grid);
    exporter.setShowProgress(true);
    exporter.setTitleName(title);
    exporter.setBeginDate(QString());
    exporter.setEndDate(QString());
    exporter.setUserName(productName());
}

void previewGrid(QWidget *window, TPrintGrid &printGrid, GridSource *grid, const QString &heading,
                 const QImage &picture)
{
    guarded(window, [&] {
        // With no grid the preview does nothing.
        if (!grid)
            return;
        grid->completeRows();
        printGrid.setGrid(grid);
        printGrid.setHeading(heading, picture);
        printGrid.setSubstitutions({{QStringLiteral("%[Today]"), dateText(services().clock->today())}});
        printGrid.Preview(window);
    });
}

void exportGridToXls(QWidget *window, GridSource *grid, const QString &title)
{
    guarded(window, [&] {
        // The export proceeds even with a null grid, handing it to the exporter as is.
        if (grid)
            grid->completeRows();
        TGridToExcel exporter(window);
        setUpLedgerExport(exporter, grid, title);
        FileRequest request;
        request.kind = FileRequest::Save;
        request.filter = QStringLiteral("Microsoft Excel xls文件 (*.xls)");
        request.defaultSuffix = QStringLiteral("xls");
        request.confirmOverwrite = false; // the exporter asks in its own words
        const QString path = services().dialogs->chooseFile(window, request);
        // An empty path means the dialog was cancelled, so nothing is written.
        if (path.isEmpty())
            return;
        exporter.setFileName(path);
        exporter.Export();
    });
}

void PrintExportActions::ToolButton22Click()
{
    previewGrid(m_window, *m_printGrid, m_grid, QStringLiteral("财 务 报 表"));
}

void PrintExportActions::N5Click()
{
    // Clicking the button goes through its clicked connection to ToolButton22Click, so the menu
    // item and the button take one path. Without a button the handler is called directly.
    if (m_printButton)
        m_printButton->click();
    else
        ToolButton22Click();
}

void PrintExportActions::Excel1Click()
{
    exportGridToXls(m_window, m_grid, QStringLiteral("财务统计报表"));
}

} // namespace vadev
