#pragma once

namespace vadev {

// Writes the desktop shortcut that starts this program on the ledger it has open, with its icon, replacing
// any earlier one. Returns false on any failure; the caller may ignore it.
bool writeDesktopEntry();
// A program installed from a package leaves the shortcut out: its menu entry is the package's, and removing the
// package must leave nothing in the user's home pointing at a missing program. On unless turned off.
void setDesktopEntryWanted(bool wanted);

} // namespace vadev
