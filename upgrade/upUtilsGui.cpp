// The routine of the upgrade client that needs the program's windows.
#include "upgrade/upUtils.h"

#include <QApplication>
#include <QMainWindow>

namespace vadev {

void CloseApplication()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(widget)) {
                widget->close();
                break;
            }
        }
    }
    QCoreApplication::quit();
}

} // namespace vadev
