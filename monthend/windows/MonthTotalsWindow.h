#pragma once

#include "monthend/MonthTotalTable.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QChart;
class QChartView;
class QSpinBox;
class QTableView;

namespace vadev {

class Dataset;
class SourceTableModel;
class TPrintGrid;

// 月度汇总: per month of a year income, expense, balance, received, paid and the running balance carried from
// earlier years; a chart of income and expense per month with the running balance as a line. Printed with
// the chart over the table.
class MonthTotalsWindow final : public QDialog {
    Q_OBJECT
public:
    MonthTotalsWindow(std::function<const Dataset &()> ledger, QWidget *parent = nullptr);
    ~MonthTotalsWindow() override;

    void recompute();
    const MonthTotalTable &table() const { return m_table; }
    QChart *chart() const { return m_chart; }
    QImage chartPicture(); // the chart as it prints

private:
    void drawChart();

    std::function<const Dataset &()> m_ledger;
    MonthTotalTable m_table;
    SourceTableModel *m_model;
    TPrintGrid *m_printGrid;
    QSpinBox *m_year;
    QTableView *m_view;
    QChart *m_chart;
    QChartView *m_chartView;
};

} // namespace vadev
