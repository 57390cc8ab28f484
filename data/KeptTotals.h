#pragma once

#include <QtGlobal>

#include <array>

namespace vadev {

// The whole ledger's line count and amount sums as the engine keeps them beside the lines, written by the same
// transaction that writes a line. Amounts are exact ten-thousandths, each value rounded as the footer rounds it
// (ties to even), in the order of the fields "1" to "6".
struct KeptTotals {
    __extension__ typedef __int128 Exact;
    static constexpr int amounts = 6;

    qint64 lines = 0;
    std::array<Exact, amounts> tenThousandths{};

    bool operator==(const KeptTotals &) const = default;
};

} // namespace vadev
