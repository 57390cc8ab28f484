#pragma once

class QWidget;

namespace vadev {

// The upgrader's windows are fixed dialogs in the middle of the screen.
void fixDialogSize(QWidget &window, int clientHeight);
void centreOnScreen(QWidget &window);

} // namespace vadev
