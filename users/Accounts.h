#pragma once

#include <QString>
#include <QStringList>

namespace vadev {

class Dataset;

// The operator accounts in userdb, always through the general-purpose query and always with the
// user's texts bound. Names compare without regard to letter case (the column's collation).

// The data module's general-purpose query; fails when there is no data module.
Dataset &generalQuery();
// Windows close it when they close, so it holds no rows of theirs.
void closeGeneralQuery();

// True when exactly one account of that name holds the password: two rows that both verify are
// as good as none.
bool accountVerifies(Dataset &query, const QString &name, const QString &password);
bool accountExists(Dataset &query, const QString &name);
// Every name in the order the database returns them, duplicates kept.
QStringList accountNames(Dataset &query);

void setAccountPassword(Dataset &query, const QString &name, const QString &password);
void addAccount(Dataset &query, const QString &name, const QString &password);
void deleteAccount(Dataset &query, const QString &name);

} // namespace vadev
