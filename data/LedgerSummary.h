#pragma once

#include <QString>

#include <array>

namespace vadev {

// What a ledger holds, in the few figures a shop recognises it by: set side by side, they show what a restore
// would bring back in place of what is there now.
struct LedgerSummary {
    qint64 lines = 0;
    QString firstDay; // the earliest line's date as yyyy-mm-dd; empty without lines
    QString lastDay;
    std::array<double, 6> sums{}; // the amount columns "1" to "6" over every line
};

} // namespace vadev
