#pragma once

#include "data/AccountStore.h"
#include "data/SessionLog.h"

namespace vadev {

class PgConnection;

// The accounts in the server's table userdb; names compare with ASCII letter case folded, as on the file.
class PgAccountStore final : public AccountStore {
public:
    explicit PgAccountStore(PgConnection &connection) : m_connection(connection) {}
    QStringList passwordHashes(const QString &name) override;
    int count(const QString &name) override;
    QStringList names() override;
    QStringList sortedNames() override;
    void setPasswordHash(const QString &name, const QString &hash) override;
    void add(const QString &name, const QString &hash) override;
    void remove(const QString &name) override;

private:
    PgConnection &m_connection;
};

// The sign-in log in the server's table rz: the server's clock, the desk's name, and a random handle per session.
class PgSessionLog final : public SessionLog {
public:
    explicit PgSessionLog(PgConnection &connection) : m_connection(connection) {}
    // when is not used: the desks' clocks disagree, the server's is the one clock of the ledger.
    Handle signIn(const QString &name, const QDateTime &when) override;
    void signOut(Handle session, const QDateTime &when) override;

private:
    PgConnection &m_connection;
};

} // namespace vadev
