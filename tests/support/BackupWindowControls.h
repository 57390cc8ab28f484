#pragma once

#include "backup/Tbeifen.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

namespace vadev::test {

// A control of a window by its object name, as a user or a screen reader finds it; the window keeps its form to
// itself.
template <typename Control = QWidget> Control &child(QObject *window, const char *name)
{
    auto *control = window->findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return *control;
}

// The backup windows open now, as the main window's toolbar opened them.
inline QList<Tbeifen *> backupWindows()
{
    QList<Tbeifen *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Tbeifen *>(w))
            found << window;
    return found;
}

} // namespace vadev::test
