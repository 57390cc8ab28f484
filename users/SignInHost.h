#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vadev {

// What the sign-in needs of the window it guards; the main window provides it.
class SignInHost {
public:
    virtual ~SignInHost() = default;
    // The guarded window: parent of the sign-in, activated after a sign-in, closed when it is given up.
    virtual QWidget *guardedWindow() = 0;
    // Finishes an accepted sign-in: the stored month preference applied, then closeSignIn run; the ledger is
    // read once however many of them ask for it.
    virtual void finishSignIn(const std::function<void()> &closeSignIn) = 0;
    virtual void refresh() = 0;
    virtual void setOperatorName(const QString &name) = 0;
    // The session of the operator now signed in (SessionLog's handle, 0 for none).
    virtual void setSignInId(qint64 id) = 0;
};

} // namespace vadev
