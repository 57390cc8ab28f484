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
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace vadev
