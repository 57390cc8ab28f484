/*
 * The unit balances dialog: it builds a per-unit table from the ledger, shows it through a
 * SourceTableModel, and prints or exports the same source. recompute() is the one path that
 * refills the table: it reads the ledger through the supplied callback, hands the result to the
 * table, resets the model and rewrites the totals line. The date boxes only matter while the
 * checkbox is ticked. Activating a row passes that row's unit name to the showUnit callback.
 */
#include "monthend/windows/UnitBalancesWindow.h"

#include "monthend/LedgerLines.h"
#include "monthend/MonthTotals.h"
#include "monthend/windows/ReportWindowParts.h"
#include "monthend/windows/SourceTableModel.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "report/PrintExportActions.h"
#include "report/TPrintGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vadev {

UnitBalancesWindow::UnitBalancesWindow(std::function<const Dataset &()> ledger,
                                       std::function<void(const QString &)> showUnit, QWidget *parent)
    : QDialog(parent), m_ledger(std::move(ledger)), m_showUnit(std::move(showUnit)),
      m_model(new SourceTableModel(m_table.source(), this)), m_printGrid(new TPrintGrid(this)),
      m_byDate(new QCheckBox(QStringLiteral("按日期(&D)"), this)), m_from(new QDateEdit(this)),
      m_to(new QDateEdit(this)), m_view(new QTableView(this)), m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("UnitBalancesWindow"));
    setWindowTitle(QStringLiteral("往来对账"));
    const QDate today = services().clock->today();
    // The range starts on 1 January of the clock's current year and ends today, e.g. 2024-01-01 to
    // the current date.
    setUpDateBox(*m_from, QDate(today.year(), 1, 1), QStringLiteral("起始日期"));
    setUpDateBox(*m_to, today, QStringLiteral("截止日期"));
    m_byDate->setAccessibleName(QStringLiteral("按日期统计"));
    auto *computeButton = new QPushButton(QStringLiteral("统 计(&S)"), this);
    computeButton->setAccessibleName(QStringLiteral("统计"));

    auto *range = new QHBoxLayout;
    range->addWidget(m_byDate);
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_to);
    range->addWidget(computeButton);
    range->addStretch();

    setUpReportView(*m_view, *m_model, QStringLiteral("往来单位余额"));
    m_view->setToolTip(QStringLiteral("双击单位查看它的明细账"));
    m_summary->setObjectName(QStringLiteral("unitSummary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_summary);
    layout->addLayout(reportButtons(
        this, [this] { previewGrid(this, *m_printGrid, &m_table.source(), QStringLiteral("往 来 对 账 表")); },
        [this] { exportGridToXls(this, &m_table.source(), QStringLiteral("往来对账表")); }));

    const auto rangeChanged = [this] {
        m_from->setEnabled(m_byDate->isChecked());
        m_to->setEnabled(m_byDate->isChecked());
    };
    // Called once here so the date boxes start disabled or enabled to match the checkbox before
    // any toggle happens.
    rangeChanged();
    connect(m_byDate, &QCheckBox::toggled, this, rangeChanged);
    connect(computeButton, &QPushButton::clicked, this, &UnitBalancesWindow::recompute);
    // The activated signal comes from a double-click or Enter on a row; its row number indexes the
    // table's balances, which match the model's rows.
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) { openUnit(index.row()); });
    resize(820, 520);
    // Filling the table now means the window opens with figures instead of an empty grid.
    recompute();
}

UnitBalancesWindow::~UnitBalancesWindow()
{
    // The view and its model read the table, a member, which is gone before the window's children are deleted.
    delete m_view;
    delete m_model;
}

void UnitBalancesWindow::recompute()
{
    // Inside guarded, a failure in unitBalances leaves the earlier table, model and summary as
    // they were and shows the error.
    guarded(this, [this] {
        DayRange range;
        // With the box unchecked the range stays default-constructed, so no dates are passed.
        if (m_byDate->isChecked()) {
            range.from = m_from->date();
            range.to = m_to->date();
        }
        m_table.show(unitBalances(m_ledger(), range));
        m_model->reload();
        // Totals are kept as exact integer ten-thousandths, so two balances of 1.5 and 2.25 add as
        // 15000 + 22500 = 37500 with no rounding drift.
        FixedSum::Exact receivable = 0;
        FixedSum::Exact payable = 0;
        for (const UnitBalance &balance : m_table.balances()) {
            receivable += balance.sum(LedgerLines::receivable).tenThousandths();
            payable += balance.sum(LedgerLines::payable).tenThousandths();
        }
        m_summary->setText(QStringLiteral("%1 个单位，应收账款合计 %2，应付账款合计 %3")
                               .arg(m_table.balances().size())
                               .arg(moneyText(receivable), moneyText(payable)));
    });
}

void UnitBalancesWindow::openUnit(int row)
{
    // Out-of-range rows and a window made without a showUnit callback do nothing.
    if (row < 0 || row >= int(m_table.balances().size()) || !m_showUnit)
        return;
    const QString unit = m_table.balances()[size_t(row)].unit;
    // A row whose unit name is empty opens nothing.
    if (unit.isEmpty())
        return;
    m_showUnit(unit);
}

} // namespace vadev
