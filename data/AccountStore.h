#pragma once

#include <QString>
#include <QStringList>

namespace vadev {

// The operator accounts. Names compare without regard to letter case; at most one account has a name (adding a
// second fails with DbError). Passwords arrive and leave as the hashes of PasswordHash.h, never as typed.
class AccountStore {
public:
    virtual ~AccountStore() = default;
    // The stored hash of every account of that name.
    virtual QStringList passwordHashes(const QString &name) = 0;
    virtual int count(const QString &name) = 0;
    // Every name in the order the store keeps them.
    virtual QStringList names() = 0;
    // Every distinct name, ascending, for the lists a user picks from.
    virtual QStringList sortedNames() = 0;
    virtual void setPasswordHash(const QString &name, const QString &hash) = 0;
    virtual void add(const QString &name, const QString &hash) = 0;
    virtual void remove(const QString &name) = 0;
};

} // namespace vadev
