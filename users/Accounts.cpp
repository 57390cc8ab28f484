#include "users/Accounts.h"

#include "data/Dataset.h"
#include "data/PasswordHash.h"
#include "data/Tdmfm.h"
#include "data/mylib.h"
#include "platform/Error.h"

namespace vadev {

Dataset &generalQuery()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        throw Error(QStringLiteral("数据库未连接"));
    return dm->ADOQuery1();
}

void closeGeneralQuery()
{
    if (Tdmfm *dm = Tdmfm::instance())
        dm->ADOQuery1().close();
}

bool accountVerifies(Dataset &query, const QString &name, const QString &password)
{
    OpenQuery(query, QStringLiteral("select passwd from userdb where username=?"), {name});
    int matches = 0;
    for (int row = 0; row < query.recordCount(); ++row)
        if (verifyPassword(password, query.value(row, 0).toString()))
            ++matches;
    return matches == 1;
}

bool accountExists(Dataset &query, const QString &name)
{
    OpenQuery(query, QStringLiteral("select count(*) from userdb where username=?"), {name});
    return query.value(0, 0).toInt() > 0;
}

QStringList accountNames(Dataset &query)
{
    OpenQuery(query, QStringLiteral("select username from userdb"));
    QStringList names;
    names.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row)
        names << query.value(row, 0).toString();
    return names;
}

void setAccountPassword(Dataset &query, const QString &name, const QString &password)
{
    ExecQuery(query, QStringLiteral("update userdb set passwd=? where username=?"), {hashPassword(password), name});
}

void addAccount(Dataset &query, const QString &name, const QString &password)
{
    ExecQuery(query, QStringLiteral("Insert into userdb values (?,?)"), {name, hashPassword(password)});
}

void deleteAccount(Dataset &query, const QString &name)
{
    ExecQuery(query, QStringLiteral("delete from userdb where username=?"), {name});
}

} // namespace vadev
