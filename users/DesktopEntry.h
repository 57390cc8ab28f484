#pragma once

namespace vadev {

// Writes the desktop shortcut that starts this program on the ledger it has open, with its icon, replacing
// any earlier one. Returns false on any failure; the caller may ignore it.
bool writeDesktopEntry();

} // namespace vadev
