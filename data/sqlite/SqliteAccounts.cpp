#include "data/sqlite/SqliteAccounts.h"

#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "platform/Text.h"

namespace vadev {

namespace {
QStringList texts(const Connection &connection, const QString &sql, const QVariantList &params = {})
{
    Statement statement(connection, sql, params);
    QStringList found;
    while (statement.step()) {
        const QVariant value = statement.value(0);
        found << (value.isNull() ? QString() : value.toString());
    }
    return found;
}
} // namespace

QStringList SqliteAccountStore::passwordHashes(const QString &name)
{
    return texts(m_connection, QStringLiteral("select passwd from userdb where username=?"), {name});
}

int SqliteAccountStore::count(const QString &name)
{
    Statement statement(m_connection, QStringLiteral("select count(*) from userdb where username=?"), {name});
    return statement.step() ? statement.value(0).toInt() : 0;
}

QStringList SqliteAccountStore::names()
{
    return texts(m_connection, QStringLiteral("select username from userdb"));
}

QStringList SqliteAccountStore::sortedNames()
{
    return texts(m_connection, QStringLiteral("select username from userdb group by username order by username"));
}

void SqliteAccountStore::setPasswordHash(const QString &name, const QString &hash)
{
    m_connection.exec(QStringLiteral("update userdb set passwd=? where username=?"), {hash, name});
}

void SqliteAccountStore::add(const QString &name, const QString &hash)
{
    m_connection.exec(QStringLiteral("insert into userdb values (?,?)"), {name, hash});
}

void SqliteAccountStore::remove(const QString &name)
{
    m_connection.exec(QStringLiteral("delete from userdb where username=?"), {name});
}

SessionLog::Handle SqliteSessionLog::signIn(const QString &name, const QDateTime &when)
{
    addSessionKeys(m_connection);
    // A random key rather than the row id: a restore by another copy may give this row id to another operator's
    // session, and then the sign-out must find nothing rather than the wrong row.
    const Handle key = newHandle();
    m_connection.exec(QStringLiteral("insert into rz (username,btime,skey) values (?,?,?)"),
                      {name, dateTimeText(when), key});
    return key;
}

void SqliteSessionLog::signOut(Handle session, const QDateTime &when)
{
    // A ledger restored from an older copy has no keys, so none of its rows is this session.
    if (session == 0 || !hasSessionKeys(m_connection))
        return;
    m_connection.exec(QStringLiteral("update rz set jtime=? where skey=?"), {dateTimeText(when), session});
}

} // namespace vadev
