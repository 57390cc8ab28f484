#include "grid/ColumnFit.h"

#include <algorithm>
#include <cmath>

namespace vadev {

int minimumTotalWidth(const std::vector<ColumnClaim> &claims)
{
    int total = 0;
    for (const ColumnClaim &c : claims)
        if (c.visible)
            total += std::max(0, c.minimum);
    return total;
}

std::vector<int> fitColumns(const std::vector<ColumnClaim> &claims, int available)
{
    const size_t n = claims.size();
    std::vector<int> widths(n, 0);
    std::vector<bool> pinned(n, false);
    // A column whose share falls below its minimum is held at the minimum, which leaves less for the others,
    // so their shares are worked out again; this ends once no further column falls below its minimum.
    double scale = 0;
    for (bool pinnedMore = true; pinnedMore;) {
        pinnedMore = false;
        int rest = available;
        double weights = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!claims[i].visible)
                continue;
            if (pinned[i])
                rest -= std::max(0, claims[i].minimum);
            else
                weights += std::max(0.0, claims[i].weight);
        }
        scale = weights > 0 ? std::max(0, rest) / weights : 0;
        for (size_t i = 0; i < n; ++i) {
            if (claims[i].visible && !pinned[i] && std::max(0.0, claims[i].weight) * scale < claims[i].minimum) {
                pinned[i] = true;
                pinnedMore = true;
            }
        }
    }
    int used = 0;
    int last = -1;
    for (size_t i = 0; i < n; ++i) {
        if (!claims[i].visible)
            continue;
        widths[i] = pinned[i] ? std::max(0, claims[i].minimum)
                              : static_cast<int>(std::floor(std::max(0.0, claims[i].weight) * scale));
        used += widths[i];
        last = static_cast<int>(i);
    }
    // What rounding down left over goes to the last column, so the columns end at the grid's right edge.
    if (last >= 0 && used < available)
        widths[static_cast<size_t>(last)] += available - used;
    return widths;
}

} // namespace vadev
