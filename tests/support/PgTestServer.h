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
    // Tls: besides the socket, 127.0.0.1 on a free port with TLS on, its certificate for the host name localhost
    // signed by a certificate authority made for the server alone (caFile).
    enum class Network { LocalSocket, Tls };
    explicit PgTestServer(Network network = Network::LocalSocket);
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

    // Over TCP (Network::Tls): the port, the authority that signed the server's certificate, and another one that
    // did not; TLS turned off and on again while the server runs (new connections see it).
    int port() const { return m_port; }
    QString caFile() const { return m_folder.filePath(QStringLiteral("ca.crt")); }
    QString otherCaFile() const { return m_folder.filePath(QStringLiteral("other-ca.crt")); }
    void setTls(bool on);

private:
    bool run(const QStringList &command, QString *output = nullptr);
    bool makeCertificates();

    QTemporaryDir m_folder;
    QString m_problem;
    bool m_asNobody = false;
    int m_ledgers = 0;
    int m_port = 5432;
};

} // namespace vadev::test
