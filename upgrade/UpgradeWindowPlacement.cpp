/*
 * Sizes and places the upgrader's dialogs: pins a window to its current width and a given height,
 * or centres its frame on its screen's available area.
 */
#include "upgrade/UpgradeWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vadev {

void fixDialogSize(QWidget &window, int clientHeight)
{
    window.setFixedSize(window.width(), clientHeight);
}

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace vadev
