#pragma once

#include "platform/DesktopShortcut.h"

#include <QString>

// The freedesktop form of a desktop shortcut, apart so its text can be checked on its own.
namespace vadev {

// XDG_DESKTOP_DIR when set, else the desktop folder the system names.
QString desktopFolder();
// The "[Desktop Entry]" text; the Icon line names iconPath and is left out when it is empty.
QString desktopEntryText(const DesktopShortcut &shortcut, const QString &iconPath);

} // namespace vadev
