#pragma once

#include <QImage>
#include <QString>

namespace vadev {

// A shortcut on the user's desktop that starts a program in a given folder.
struct DesktopShortcut {
    QString name;             // shown under it; also its file's name
    QString program;          // full path of the executable
    QString workingDirectory; // the folder it starts the program in, with the trailing separator
    QImage icon;              // for desktops that take a picture file; Windows shows the program's own icon
    QString iconName;         // that picture file's name without extension, the program's own
};

// Writes the shortcut into the user's desktop folder, replacing an earlier one of that name and making the
// folder when it is missing: a freedesktop "<name>.desktop" file on POSIX (its icon among the user's
// application icons), a shell link "<name>.lnk" on Windows. False on any failure; callers may ignore it.
bool writeDesktopShortcut(const DesktopShortcut &shortcut);

} // namespace vadev
