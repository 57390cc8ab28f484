#pragma once

#include <QString>

namespace vadev {

// The desktop entry that starts the program on the ledger it has open, with its icon: a freedesktop
// "Zenlo财务软件.desktop" file in the user's desktop folder.
struct DesktopEntry {
    QString program;          // full path of the executable
    QString workingDirectory; // the folder of the ledger, with the trailing separator
    QString icon;             // full path of a picture file
};

// XDG_DESKTOP_DIR when set, else the desktop folder the system names.
QString desktopFolder();
QString desktopEntryFileName();
QString desktopEntryText(const DesktopEntry &entry);

// Writes this program's entry (and the icon file it names), replacing any earlier one and making
// the folder when it is missing. Returns false on any failure; the caller may ignore it.
bool writeDesktopEntry();

} // namespace vadev
