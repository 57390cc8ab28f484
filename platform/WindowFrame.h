#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

namespace vadev {

// The frame a window manager puts around a window, asked of the window system each time: a widget's own
// frameGeometry() keeps what it learnt at the window's last move or resize, which can be from before the
// window manager framed the window.
QMargins frameMargins(const QWidget &window);
// The window with its frame, in screen coordinates.
QRect outerGeometry(const QWidget &window);
// Whether the window manager holds the window at a size of its own choosing: maximised, full screen or
// minimised. Under X11 the window manager's record of the window is read at once, since a maximise reaches the
// program as a new size first and as a new state only afterwards, and under load long afterwards.
bool sizedByWindowManager(const QWidget &window);
// Calls `changed` (from the event loop) each time the window manager changes the window's frame or state
// record, which can happen without any move or resize of the window itself (a maximised window loses its
// border). Only under X11; elsewhere the window's own events say enough.
void watchFrame(QWidget &window, std::function<void()> changed);
// Moves the window so that its frame is centred in area. A window not framed yet is taken to get the
// margins `expected` (those of another window of the program, say).
void centreFrameIn(QWidget &window, const QRect &area, const QMargins &expected = {});

} // namespace vadev
