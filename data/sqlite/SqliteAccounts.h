#pragma once

#include "data/AccountStore.h"
#include "data/SessionLog.h"

namespace vadev {

class Connection;

// The accounts in the table userdb, whose names compare by the column's NOCASE collation.
class SqliteAccountStore final : public AccountStore {
public:
    explicit SqliteAccountStore(Connection &connection) : m_connection(connection) {}
    QStringList passwordHashes(const QString &name) override;
    int count(const QString &name) override;
    QStringList names() override;
    QStringList sortedNames() override;
    void setPasswordHash(const QString &name, const QString &hash) override;
    void add(const QString &name, const QString &hash) override;
    void remove(const QString &name) override;

private:
    Connection &m_connection;
};

// The sign-in log in the table rz: its row id is the session's handle.
class SqliteSessionLog final : public SessionLog {
public:
    explicit SqliteSessionLog(Connection &connection) : m_connection(connection) {}
    Handle signIn(const QString &name, const QDateTime &when) override;
    void signOut(Handle session, const QDateTime &when) override;

private:
    Connection &m_connection;
};

} // namespace vadev
