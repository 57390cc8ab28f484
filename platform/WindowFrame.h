#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace vadev {

// The frame a window manager puts around a window, asked of the window system each time: a widget's own
// frameGeometry() keeps what it learnt at the window's last move or resize, which can be from before the
// window manager framed the window.
QMargins frameMargins(const QWidget &window);
// The window with its frame, in screen coordinates.
QRect outerGeometry(const QWidget &window);
// Moves the window so that its frame is centred in area. A window not framed yet is taken to get the
// margins `expected` (those of another window of the program, say).
void centreFrameIn(QWidget &window, const QRect &area, const QMargins &expected = {});

} // namespace vadev
