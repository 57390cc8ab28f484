/*
 * Thin account operations over the data module's account store. accountStore fetches the store or
 * throws when there is no data module, and the other functions take that store and pass names and
 * hashed passwords to it. Passwords are hashed before every write and checked by verifying them
 * against each hash stored for the name.
 */
#include "users/Accounts.h"

#include "data/AccountStore.h"
#include "data/PasswordHash.h"
#include "data/Tdmfm.h"
#include "platform/Error.h"

namespace vadev {

AccountStore &accountStore()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        throw Error(QStringLiteral("数据库未连接"));
    return dm->accounts();
}

bool accountVerifies(AccountStore &accounts, const QString &name, const QString &password)
{
    int matches = 0;
    for (const QString &hash : accounts.passwordHashes(name))
        if (verifyPassword(password, hash))
            ++matches;
    return matches == 1;
}

bool accountExists(AccountStore &accounts, const QString &name)
{
    return accounts.count(name) > 0;
}

QStringList accountNames(AccountStore &accounts)
{
    return accounts.names();
}

void setAccountPassword(AccountStore &accounts, const QString &name, const QString &password)
{
    accounts.setPasswordHash(name, hashPassword(password));
}

void addAccount(AccountStore &accounts, const QString &name, const QString &password)
{
    accounts.add(name, hashPassword(password));
}

void deleteAccount(AccountStore &accounts, const QString &name)
{
    accounts.remove(name);
}

} // namespace vadev
