#pragma once

#include "monthend/ComputedTable.h"
#include "monthend/UnitBalances.h"

#include <vector>

namespace vadev {

// The balances of the units as a table for the window, the print preview and the .xls export: one row per
// unit, the six sums and the number of lines, and a footer with the totals over every unit.
class UnitBalanceTable {
public:
    UnitBalanceTable();

    void show(const std::vector<UnitBalance> &balances);
    const std::vector<UnitBalance> &balances() const { return m_balances; }
    GridSource &source() { return m_source; }
    const GridSource &source() const { return m_source; }

private:
    ComputedRows m_rows;
    ComputedSource m_source;
    std::vector<UnitBalance> m_balances;
};

} // namespace vadev
