#pragma once

namespace vadev {

// What a screen reader cannot learn from a plain widget: the footer row under the grid is read as a
// footer whose cells carry their column's title as name and the sum (or the balance line) as value.
// Installed once; later calls do nothing.
void installLedgerAccessibility();

} // namespace vadev
