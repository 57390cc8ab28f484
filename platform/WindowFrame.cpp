#include "platform/WindowFrame.h"

#include <QWidget>
#include <QWindow>

namespace vadev {

QMargins frameMargins(const QWidget &window)
{
    if (const QWindow *handle = window.windowHandle())
        return handle->frameMargins();
    return {};
}

QRect outerGeometry(const QWidget &window)
{
    return window.geometry().marginsAdded(frameMargins(window));
}

void centreFrameIn(QWidget &window, const QRect &area, const QMargins &expected)
{
    QMargins margins = frameMargins(window);
    if (margins.isNull())
        margins = expected;
    const QSize outer = window.size().grownBy(margins);
    // The window itself is placed inside the frame: move() would place the frame by what the widget last
    // learnt of it, which may be nothing yet.
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    window.setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), window.size()));
}

} // namespace vadev
