#pragma once

#include <QString>

namespace vadev {

// The command line the desktop opens files of this extension (".html") with, as the system stores it
// (program and arguments, the program perhaps in quotes), or empty when none is set. POSIX reads the
// freedesktop MIME associations and the application's desktop entry; Windows asks its file associations.
QString defaultOpenCommand(const QString &extension);

} // namespace vadev
