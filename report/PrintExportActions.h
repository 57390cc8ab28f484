#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QWidget;

namespace vadev {

class GridSource;
class TPrintGrid;

// Printing and spreadsheet export of the ledger grid: the toolbar button "打印报表" and the grid's
// pop-up items "导出Excel" (Excel1) and "打印报表" (N5), with the print component PrintGrid1.
class TGridToExcel;

// The ledger export's settings: grid, progress window, title and maker; the file name comes last.
void setUpLedgerExport(TGridToExcel &exporter, GridSource *grid, const QString &title = QStringLiteral("财务统计报表"));
// Asks for the file and exports the grid to it under the title, as the grid menu's "导出Excel" does.
void exportGridToXls(QWidget *window, GridSource *grid, const QString &title);
// The print preview of the grid with today's date after it, under the heading (and the picture, if any).
void previewGrid(QWidget *window, TPrintGrid &printGrid, GridSource *grid, const QString &heading,
                 const QImage &picture = QImage());

class PrintExportActions final : public QObject {
    Q_OBJECT
public:
    // window: parent of the dialogs; printButton: the toolbar button "打印报表" (ToolButton22).
    PrintExportActions(QWidget *window, QAbstractButton *printButton, GridSource *grid = nullptr);
    ~PrintExportActions() override;

    void setGrid(GridSource *grid) { m_grid = grid; }
    GridSource *grid() const { return m_grid; }

    QAction *Excel1() const { return m_excel; }
    QAction *N5() const { return m_print; }
    TPrintGrid &PrintGrid1() { return *m_printGrid; }

    void ToolButton22Click();
    void N5Click();
    void Excel1Click();

private:
    QWidget *m_window;
    QAbstractButton *m_printButton;
    GridSource *m_grid;
    QAction *m_excel;
    QAction *m_print;
    TPrintGrid *m_printGrid;
};

} // namespace vadev
