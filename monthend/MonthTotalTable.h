#pragma once

#include "monthend/ComputedTable.h"
#include "monthend/MonthTotals.h"

namespace vadev {

// The months of a year as a table for the window, the print preview and the .xls export: income, expense,
// balance, received, paid and the running balance, with the carried balance first and the year's totals
// in the footer.
class MonthTotalTable {
public:
    MonthTotalTable();

    void show(const YearTotals &year);
    const YearTotals &year() const { return m_year; }
    GridSource &source() { return m_source; }
    const GridSource &source() const { return m_source; }

private:
    ComputedRows m_rows;
    ComputedSource m_source;
    YearTotals m_year;
};

} // namespace vadev
