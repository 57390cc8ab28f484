#pragma once

#include <QDateTime>
#include <QString>

namespace vadev {

// Which operator worked when. A sign-in returns the handle of its own entry, so the sign-out closes exactly that
// one even while another desk signs in at the same moment.
class SessionLog {
public:
    using Handle = qint64; // 0: no session

    virtual ~SessionLog() = default;
    virtual Handle signIn(const QString &name, const QDateTime &when) = 0;
    virtual void signOut(Handle session, const QDateTime &when) = 0;
};

} // namespace vadev
