#pragma once

#include <QString>
#include <Qt>

#include <array>

namespace vadev {

// The ten columns of the ledger grid, left to right: the field of data shown, the two-level title
// ("band|title"), the relative width, the cell alignment, and whether the footer sums the column.
struct LedgerColumn {
    const char *field;
    const char *caption;
    int relativeWidth;
    Qt::Alignment alignment;
    bool summed;
};

inline const std::array<LedgerColumn, 10> &ledgerColumns()
{
    static const std::array<LedgerColumn, 10> columns{{
        {"a", "现   金   帐|收支类别", 70, Qt::AlignCenter, false},
        {"day1", "现   金   帐|日 期", 80, Qt::AlignCenter, false},
        {"b", "现   金   帐|项 目 摘 要", 180, Qt::AlignLeft | Qt::AlignVCenter, false},
        {"c", "现   金   帐|单位名称", 120, Qt::AlignLeft | Qt::AlignVCenter, false},
        {"1", "收  入|合 计", 70, Qt::AlignRight | Qt::AlignVCenter, true},
        {"2", "收  入|已收金额", 70, Qt::AlignRight | Qt::AlignVCenter, true},
        {"3", "收  入|应收账款", 70, Qt::AlignRight | Qt::AlignVCenter, true},
        {"4", "支  出|合 计", 70, Qt::AlignRight | Qt::AlignVCenter, true},
        {"5", "支  出|已付金额", 70, Qt::AlignRight | Qt::AlignVCenter, true},
        {"6", "支  出|应付账款", 70, Qt::AlignRight | Qt::AlignVCenter, true},
    }};
    return columns;
}

// The columns by what they hold, as indexes into ledgerColumns(). The balance text stands in the footer under
// the summary.
enum LedgerColumnIndex : int {
    categoryColumn,
    dateColumn,
    summaryColumn,
    unitColumn,
    incomeTotalColumn,
    receivedColumn,
    receivableColumn,
    expenseTotalColumn,
    paidColumn,
    payableColumn,
};

} // namespace vadev
