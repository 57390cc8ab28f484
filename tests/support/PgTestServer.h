#pragma once

#include "data/postgres/ServerAddress.h"

#include <QString>
#include <QTemporaryDir>

namespace vadev::test {

// A private PostgreSQL server of the test's own: initdb into a temporary folder, reachable only through a socket
// in that folder, stopped and removed with the object. The server refuses to run as root, so under root it runs
// as the unprivileged account nobody. Tests that need it fail (never skip) when it cannot start: problem() says
// why.
class PgTestServer {
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    bool started() const { return m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }

    // A new, empty database made a ledger by the program's migrations; returns how a desk reaches it (the desk
    // role may only read and write rows).
    ServerAddress newLedger();
    // The administrator's way into a database (owner of the tables).
    ServerAddress administrator(const QString &database) const;
    ServerAddress desk(const QString &database) const;
    // Ends a desk's session from the server's side, as a broken network does.
    void cutOff(int serverProcess);

private:
    bool run(const QStringList &command, QString *output = nullptr);

    QTemporaryDir m_folder;
    QString m_problem;
    bool m_asNobody = false;
    int m_ledgers = 0;
};

} // namespace vadev::test
