#pragma once

namespace Ui {
class TMainForm;
}

namespace vadev {

class TMainForm;

// The main window's keys: Ctrl+N new line, Ctrl+F to the summary filter, F5 全部记录, Ctrl+P print, Ctrl+E
// export, Delete on the grid asks to delete its current line. Menu items and tooltips show them.
void installShortcuts(TMainForm &form, Ui::TMainForm &ui);

} // namespace vadev
