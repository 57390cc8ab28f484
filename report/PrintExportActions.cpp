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

void setUpLedgerExport(TGridToExcel &exporter, GridSource *grid)
{
    exporter.setGrid(grid);
    exporter.setShowProgress(true);
    exporter.setTitleName(QStringLiteral("财务统计报表"));
    exporter.setBeginDate(QString());
    exporter.setEndDate(QString());
    exporter.setUserName(productName());
}

void PrintExportActions::ToolButton22Click()
{
    guarded(m_window, [this] {
        if (!m_grid)
            return;
        m_printGrid->setGrid(m_grid);
        m_printGrid->setSubstitutions({{QStringLiteral("%[Today]"), dateText(services().clock->today())}});
        m_printGrid->Preview(m_window);
    });
}

void PrintExportActions::N5Click()
{
    if (m_printButton)
        m_printButton->click();
    else
        ToolButton22Click();
}

void PrintExportActions::Excel1Click()
{
    guarded(m_window, [this] {
        TGridToExcel exporter(m_window);
        setUpLedgerExport(exporter, m_grid);
        FileRequest request;
        request.kind = FileRequest::Save;
        request.filter = QStringLiteral("Microsoft Excel xls文件 (*.xls)");
        request.defaultSuffix = QStringLiteral("xls");
        request.confirmOverwrite = false; // the exporter asks in its own words
        const QString path = services().dialogs->chooseFile(m_window, request);
        if (path.isEmpty())
            return;
        exporter.setFileName(path);
        exporter.Export();
    });
}

} // namespace vadev
