#pragma once

class QApplication;

namespace vadev {

// The program's start: title, the main window, the sign-in window, the data module, then the event loop.
// Returns the exit status; a database that cannot be opened ends the run before any window shows.
// upgradeChecks false leaves the self-upgrade check out: the program then never contacts the server.
// desktopShortcut false never writes the desktop shortcut and its icon into the user's home.
int runProgram(QApplication &app, bool upgradeChecks = true, bool desktopShortcut = true);
void installChineseTranslations(QApplication &app);
void useProgramFonts(QApplication &app);

} // namespace vadev
