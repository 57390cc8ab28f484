#pragma once

class QWidget;

namespace vadev {

// The account windows: a separate window of fixed size with only the close box, centred on the screen.
void setUpToolWindow(QWidget *window);
void centreOnScreen(QWidget *window);

} // namespace vadev
