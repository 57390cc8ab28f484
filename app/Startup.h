#pragma once

class QApplication;

namespace vadev {

// The program's start: title, the main window, the sign-in window, the data module, then the event loop.
// Returns the exit status; a database that cannot be opened ends the run before any window shows.
int runProgram(QApplication &app);
void installChineseTranslations(QApplication &app);
void useProgramFonts(QApplication &app);

} // namespace vadev
