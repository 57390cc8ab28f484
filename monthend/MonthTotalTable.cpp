/*
 * Builds the year summary shown through ComputedRows and ComputedSource: a carried-forward row,
 * twelve month rows and a footer of year totals. Each row follows the seven columns in order. show
 * copies the year, refills the rows and replaces the footer, so each call discards the previous
 * table.
 */
#include "monthend/MonthTotalTable.h"

namespace vadev {

namespace {
std::vector<ComputedColumn> monthColumns()
{
    return {{QStringLiteral("月 度 汇 总|月份"), 70, Qt::AlignCenter},
            {QStringLiteral("收  支|收入合计"), 90},
            {QStringLiteral("收  支|支出合计"), 90},
            {QStringLiteral("收  支|收支余额"), 90},
            {QStringLiteral("结  算|已收金额"), 90},
            {QStringLiteral("结  算|已付金额"), 90},
            {QStringLiteral("累 计|累计余额"), 100}};
}
} // namespace

MonthTotalTable::MonthTotalTable() : m_source(m_rows, monthColumns()) {}

void MonthTotalTable::show(const YearTotals &year)
{
    m_year = year;
    // The first field holds the row label as text; the six float fields follow the order of the
    // column captions.
    std::vector<Field> fields{{QStringLiteral("month"), FieldType::Text}};
    for (const char *name : {"income", "expense", "balance", "received", "paid", "running"})
        fields.push_back({QString::fromLatin1(name), FieldType::Float});
    std::vector<std::vector<QVariant>> rows;
    // The carried-forward row fills only the running-balance column; its other figures are left
    // null.
    rows.push_back({QStringLiteral("上年结转"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                    moneyValue(year.carried)});
    for (int m = 0; m < 12; ++m) {
        const MonthTotal &month = year.months[size_t(m)];
        // The label takes the year and m + 1, so m = 0 is month 1. The last cell is
        // runningBalance(m) through that month.
        rows.push_back({QStringLiteral("%1年%2月").arg(year.year).arg(m + 1), month.income.value(),
                        month.expense.value(), moneyValue(month.balance()), month.received.value(), month.paid.value(),
                        moneyValue(year.runningBalance(m))});
    }
    m_rows.fill(fields, rows);
    const MonthTotal total = year.total();
    // The footer holds preformatted texts rather than values. Its last cell is the running balance
    // after month index 11, the twelfth month.
    m_source.setFooter({QStringLiteral("全年合计"), total.income.text(), total.expense.text(),
                        moneyText(total.balance()), total.received.text(), total.paid.text(),
                        moneyText(year.runningBalance(11))});
}

} // namespace vadev
