/*
 * Fills a computed table with one row per unit: the unit name, its six sums in the order of
 * UnitBalance::sums, and its line count, with a footer of totals over every unit. The constructor
 * only binds the columns; show supplies the rows and the footer each time it is called.
 */
#include "monthend/UnitBalanceTable.h"

namespace vadev {

namespace {
std::vector<ComputedColumn> unitColumns()
{
    // Only the name column is left-aligned; the numeric columns keep the default alignment.
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{QStringLiteral("往 来 单 位|单位名称"), 160, left},
            {QStringLiteral("收  入|合 计"), 80},
            {QStringLiteral("收  入|已收金额"), 80},
            {QStringLiteral("收  入|应收账款"), 80},
            {QStringLiteral("支  出|合 计"), 80},
            {QStringLiteral("支  出|已付金额"), 80},
            {QStringLiteral("支  出|应付账款"), 80},
            {QStringLiteral("往 来 单 位|笔数"), 50}};
}
} // namespace

UnitBalanceTable::UnitBalanceTable() : m_source(m_rows, unitColumns()) {}

void UnitBalanceTable::show(const std::vector<UnitBalance> &balances)
{
    m_balances = balances;
    // Field order must match the order in which each row's values are pushed below: text, six
    // floats, then the integer count.
    std::vector<Field> fields{{QStringLiteral("c"), FieldType::Text}};
    for (const char *name : {"1", "2", "3", "4", "5", "6"})
        fields.push_back({QString::fromLatin1(name), FieldType::Float});
    fields.push_back({QStringLiteral("lines"), FieldType::Integer});
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(balances.size());
    std::array<FixedSum, 6> totals;
    int lines = 0;
    for (const UnitBalance &balance : balances) {
        // Lines without a unit get a placeholder name so the row is not blank.
        std::vector<QVariant> row{balance.unit.isEmpty() ? QStringLiteral("（未填单位）") : balance.unit};
        for (size_t a = 0; a < balance.sums.size(); ++a) {
            row.emplace_back(balance.sums[a].value());
            // Footer totals add exact ten-thousandths rather than the double values shown in the
            // rows, so they match the footer sums.
            totals[a].addExact(balance.sums[a].tenThousandths());
        }
        row.emplace_back(qint64(balance.lines));
        lines += balance.lines;
        rows.push_back(std::move(row));
    }
    m_rows.fill(fields, rows);
    // The first footer cell counts units; the last one totals their lines.
    QStringList footer{QStringLiteral("合计 %1 个单位").arg(balances.size())};
    for (const FixedSum &total : totals)
        footer << total.text();
    footer << QString::number(lines);
    m_source.setFooter(footer);
}

} // namespace vadev
