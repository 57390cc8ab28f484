#pragma once

#include "platform/Dialogs.h"
#include "platform/Error.h"

#include <exception>
#include <utility>

class QWidget;

namespace vadev {

// Every user action runs inside this: an error ends the action at its step, its text is shown,
// and the program goes on. Returns false when the action failed.
template <typename Action> bool guarded(QWidget *parent, Action &&action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const Error &e) {
        showError(parent, e.message());
    } catch (const std::exception &e) {
        showError(parent, QStringLiteral("操作没有完成，已做的步骤保留。请再试一次；如果问题依旧，请把下面括号中的信息"
                                         "告诉技术支持。\n(") +
                              QString::fromLocal8Bit(e.what()) + QLatin1Char(')'));
    }
    return false;
}

} // namespace vadev
