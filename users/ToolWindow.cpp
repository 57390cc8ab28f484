/*
 * Makes a widget a fixed-size window with just a title and close box, and centres its frame on the
 * screen's available area.
 */
#include "users/ToolWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vadev {

void setUpToolWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen the window is left where it is.
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace vadev
