#pragma once

#include <vector>

namespace vadev {

// What one column asks of the grid's width: its share of what is left over, and the width below which it
// would no longer show what a user reads in it.
struct ColumnClaim {
    bool visible = true;
    double weight = 0;
    int minimum = 0;
};

// Widths for the columns (0 for hidden ones). Each visible column takes its weight's share of `available`,
// but never less than its minimum; the columns above their minimum share what is left. When the minimums
// alone exceed `available`, every column gets its minimum and the widths add up to more than `available`:
// the grid then scrolls sideways instead of squeezing a column below what it must show.
std::vector<int> fitColumns(const std::vector<ColumnClaim> &claims, int available);

// The narrowest the visible columns can be together.
int minimumTotalWidth(const std::vector<ColumnClaim> &claims);

} // namespace vadev
