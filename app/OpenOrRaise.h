#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vadev {

// Shows a window that may be minimised or hidden and gives it the front.
inline void bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

// One window per class: an existing one is restored, shown, raised and focused; otherwise a new one
// is made, owned by the owner, and shows itself. The reference place receives the window either way.
template <typename Window> Window *openOrRaise(QPointer<Window> &reference, QWidget *owner)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->metaObject() != &Window::staticMetaObject)
            continue;
        auto *window = static_cast<Window *>(widget);
        bringToFront(window);
        window->setFocus(Qt::ActiveWindowFocusReason);
        reference = window;
        return window;
    }
    auto *window = new Window(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    reference = window;
    window->show();
    return window;
}

} // namespace vadev
