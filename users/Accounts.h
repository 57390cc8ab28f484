#pragma once

#include <QString>
#include <QStringList>

namespace vadev {

class AccountStore;

// The operator accounts, through the data module's account store. Names compare without regard to letter case.

// The data module's account store; fails when there is no data module.
AccountStore &accountStore();

// True when exactly one account of that name holds the password: two rows that both verify are
// as good as none.
bool accountVerifies(AccountStore &accounts, const QString &name, const QString &password);
bool accountExists(AccountStore &accounts, const QString &name);
// Every name in the order the store keeps them, duplicates kept.
QStringList accountNames(AccountStore &accounts);

void setAccountPassword(AccountStore &accounts, const QString &name, const QString &password);
void addAccount(AccountStore &accounts, const QString &name, const QString &password);
void deleteAccount(AccountStore &accounts, const QString &name);

} // namespace vadev
