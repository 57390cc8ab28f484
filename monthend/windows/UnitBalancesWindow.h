#pragma once

#include "monthend/UnitBalanceTable.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QTableView;

namespace vadev {

class Dataset;
class SourceTableModel;
class TPrintGrid;

// 往来对账: per unit what was invoiced, settled and is still outstanding, over every line or a range of dates,
// largest outstanding amount first. A double-click on a unit shows its lines in the ledger.
class UnitBalancesWindow final : public QDialog {
    Q_OBJECT
public:
    // ledger: gives every line of the ledger in memory when asked; showUnit filters the ledger grid to a unit.
    UnitBalancesWindow(std::function<const Dataset &()> ledger, std::function<void(const QString &)> showUnit,
                       QWidget *parent = nullptr);
    ~UnitBalancesWindow() override;

    void recompute();
    const UnitBalanceTable &table() const { return m_table; }
    QTableView *view() const { return m_view; }

private:
    void openUnit(int row);

    std::function<const Dataset &()> m_ledger;
    std::function<void(const QString &)> m_showUnit;
    UnitBalanceTable m_table;
    SourceTableModel *m_model;
    TPrintGrid *m_printGrid;
    QCheckBox *m_byDate;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QTableView *m_view;
    QLabel *m_summary;
};

} // namespace vadev
