#pragma once

namespace vadev {

// The largest amount a line takes. Amounts are entered as plain digits with at most four decimals below this,
// typed or pasted alike: the general format shows each of them exactly, and the footer sums them exactly. A
// restore takes no ledger holding more.
inline constexpr const char *largestAmount = "99999999999.9999";

} // namespace vadev
