/*
 * Recomputes one year's month totals from the ledger callback into MonthTotalTable, which the
 * table view reads through SourceTableModel, and redraws the chart from the same YearTotals. Print
 * preview and export read the table's source, and the preview also gets the chart rendered as an
 * image. recompute runs once in the constructor and again on each click of the compute button.
 */
#include "monthend/windows/MonthTotalsWindow.h"

#include "monthend/windows/ReportWindowParts.h"
#include "monthend/windows/SourceTableModel.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "report/PrintExportActions.h"
#include "report/TPrintGrid.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace vadev {

// m_model is built from m_table.source(), which works because m_table is declared before m_model.
// The chart has no parent and is owned by the chart view.
MonthTotalsWindow::MonthTotalsWindow(std::function<const Dataset &()> ledger, QWidget *parent)
    : QDialog(parent), m_ledger(std::move(ledger)), m_model(new SourceTableModel(m_table.source(), this)),
      m_printGrid(new TPrintGrid(this)), m_year(new QSpinBox(this)), m_view(new QTableView(this)), m_chart(new QChart),
      m_chartView(new QChartView(m_chart, this))
{
    setObjectName(QStringLiteral("MonthTotalsWindow"));
    setWindowTitle(QStringLiteral("月度汇总"));
    m_year->setRange(1900, 9999);
    // Starts at the current year from the clock service.
    m_year->setValue(services().clock->today().year());
    m_year->setSuffix(QStringLiteral(" 年"));
    m_year->setAccessibleName(QStringLiteral("年份"));
    auto *yearLabel = new QLabel(QStringLiteral("年份(&Y)："), this);
    yearLabel->setBuddy(m_year);
    auto *computeButton = new QPushButton(QStringLiteral("统 计(&S)"), this);
    computeButton->setAccessibleName(QStringLiteral("统计"));
    auto *top = new QHBoxLayout;
    top->addWidget(yearLabel);
    top->addWidget(m_year);
    top->addWidget(computeButton);
    top->addStretch();

    setUpReportView(*m_view, *m_model, QStringLiteral("各月收支"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setAccessibleName(QStringLiteral("各月收支图"));
    m_chartView->setMinimumHeight(260);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chartView);
    split->addWidget(m_view);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(reportButtons(
        this,
        [this] {
            // The title uses the year of the last computed table, not the spin box, so an
            // unapplied change of year does not mislabel the printout.
            previewGrid(this, *m_printGrid, &m_table.source(),
                        QStringLiteral("%1 年 月 度 汇 总").arg(m_table.year().year), chartPicture());
        },
        [this] { exportGridToXls(this, &m_table.source(), QStringLiteral("%1年月度汇总").arg(m_table.year().year)); }));
    connect(computeButton, &QPushButton::clicked, this, &MonthTotalsWindow::recompute);
    resize(860, 700);
    recompute();
}

MonthTotalsWindow::~MonthTotalsWindow()
{
    // The view and its model read the table, a member, which is gone before the window's children are deleted.
    delete m_view;
    // The model goes after the view, so the view never holds a deleted model.
    delete m_model;
}

void MonthTotalsWindow::recompute()
{
    guarded(this, [this] {
        // The model reloads after show so the view reads the new rows; drawChart reads the same
        // totals through m_table.year().
        m_table.show(yearTotals(m_ledger(), m_year->value()));
        m_model->reload();
        drawChart();
    });
}

void MonthTotalsWindow::drawChart()
{
    // Clears the series and axes before rebuilding, so repeated recomputes do not stack them.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    const YearTotals &year = m_table.year();
    auto *income = new QBarSet(QStringLiteral("收入"));
    auto *expense = new QBarSet(QStringLiteral("支出"));
    auto *running = new QLineSeries;
    running->setName(QStringLiteral("累计余额"));
    QStringList months;
    double most = 0;
    // The balance range is seeded from month 0 rather than zero, so the right axis spans the
    // balances as they are.
    double lowBalance = moneyValue(year.runningBalance(0));
    double highBalance = lowBalance;
    for (int m = 0; m < 12; ++m) {
        const MonthTotal &month = year.months[size_t(m)];
        const double balance = moneyValue(year.runningBalance(m));
        *income << month.income.value();
        *expense << month.expense.value();
        running->append(m, balance);
        months << QStringLiteral("%1月").arg(m + 1);
        // most starts at 0, so the left axis always starts at zero.
        most = std::max({most, month.income.value(), month.expense.value()});
        lowBalance = std::min(lowBalance, balance);
        highBalance = std::max(highBalance, balance);
    }
    income->setColor(QColor(0x2E, 0x7D, 0x32));
    expense->setColor(QColor(0xC6, 0x28, 0x28));
    running->setPen(QPen(QColor(0x15, 0x65, 0xC0), 2.5));
    running->setPointsVisible(true);
    auto *bars = new QBarSeries;
    bars->append(income);
    bars->append(expense);
    m_chart->addSeries(bars);
    m_chart->addSeries(running);
    // The month's amounts on the left, the running balance, often far larger, on an axis of its own.
    auto *categories = new QBarCategoryAxis;
    categories->append(months);
    const auto valueAxis = [](double low, double high, const QString &title) {
        auto *axis = new QValueAxis;
        // When high is not above low, for example in a year with no amounts, the axis gets low to
        // low + 1 so its range has width.
        axis->setRange(low, high > low ? high : low + 1);
        axis->applyNiceNumbers();
        axis->setLabelFormat(QStringLiteral("%.0f"));
        axis->setTitleText(title);
        return axis;
    };
    QValueAxis *amounts = valueAxis(0, most, QStringLiteral("收入、支出"));
    // Pads the balance axis by a tenth of its spread plus 1. Example: balances from 1000 to 3000
    // give a margin of 201 and an axis from 799 to 3201, before nice numbers.
    const double margin = (highBalance - lowBalance) * 0.1 + 1;
    QValueAxis *balances = valueAxis(lowBalance - margin, highBalance + margin, QStringLiteral("累计余额"));
    m_chart->addAxis(categories, Qt::AlignBottom);
    m_chart->addAxis(amounts, Qt::AlignLeft);
    m_chart->addAxis(balances, Qt::AlignRight);
    bars->attachAxis(categories);
    bars->attachAxis(amounts);
    running->attachAxis(categories);
    running->attachAxis(balances);
    m_chart->setTitle(QStringLiteral("%1 年各月收入、支出与累计余额").arg(year.year));
}

QImage MonthTotalsWindow::chartPicture()
{
    // The chart keeps its light theme in every skin, so the paper shows it as the window does. Drawn larger
    // than the screen shows it, so it prints sharp.
    QImage image(m_chartView->size().expandedTo(QSize(720, 300)) * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the view's drawing onto the whole image.
    m_chartView->render(&painter, QRectF(image.rect()));
    return image;
}

} // namespace vadev
