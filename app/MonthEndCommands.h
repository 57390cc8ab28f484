#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace vadev {

class CsvImportWindow;
class Dataset;
class GridSource;
class MonthTotalsWindow;
class UnitBalancesWindow;

// The 报表 command: a toolbar button beside 打印报表 and a submenu of the grid's menu, opening 往来对账,
// 月度汇总 and 导入CSV and writing the grid's lines as CSV. Each window is opened once and raised when asked
// again.
class MonthEndCommands final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        GridSource *grid;                              // what 导出CSV writes
        std::function<void(const QString &)> showUnit; // the ledger grid filtered to one unit
        std::function<void()> refresh;                 // the ledger read again after an import
    };

    // window: owner of the windows and their keys; printButton: 打印报表, which the new button follows.
    MonthEndCommands(QWidget *window, QToolButton *printButton, Hooks hooks);
    ~MonthEndCommands() override;

    QMenu *menu() const { return m_menu; }
    QToolButton *button() const { return m_button; }
    QAction *unitBalancesAction() const { return m_unitBalances; }
    QAction *monthTotalsAction() const { return m_monthTotals; }
    QAction *importAction() const { return m_import; }
    QAction *exportAction() const { return m_export; }

    UnitBalancesWindow *openUnitBalances();
    MonthTotalsWindow *openMonthTotals();
    CsvImportWindow *openImport();
    void exportCsv();

private:
    const Dataset &wholeLedger();
    void placeButton(QToolButton *printButton);

    QWidget *m_window;
    Hooks m_hooks;
    std::unique_ptr<Dataset> m_spare;
    QMenu *m_menu;
    QToolButton *m_button;
    QAction *m_unitBalances;
    QAction *m_monthTotals;
    QAction *m_import;
    QAction *m_export;
    QPointer<UnitBalancesWindow> m_unitWindow;
    QPointer<MonthTotalsWindow> m_monthWindow;
    QPointer<CsvImportWindow> m_importWindow;
};

} // namespace vadev
