#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

namespace vadev {

// Which operator worked when. A sign-in returns the handle of its own entry, so the sign-out closes exactly that
// one even while another desk signs in at the same moment; after another copy restored the ledger it closes
// nothing rather than another operator's entry.
class SessionLog {
public:
    using Handle = qint64; // 0: no session; never a row number

    virtual ~SessionLog() = default;
    // 63 random bits, never 0 (no session): the chance that two sessions of one ledger share a handle is nil.
    static Handle newHandle()
    {
        Handle key = 0;
        while (key == 0)
            key = static_cast<Handle>(QRandomGenerator::system()->generate64() >> 1);
        return key;
    }
    virtual Handle signIn(const QString &name, const QDateTime &when) = 0;
    virtual void signOut(Handle session, const QDateTime &when) = 0;
};

} // namespace vadev
