/*
 * Builds, runs and stops a throwaway PostgreSQL server for tests. The constructor goes step by
 * step: ownership change under root, initdb, certificates for the TLS variant, pg_ctl start, then
 * the desk role. The first step that fails leaves its reason in m_problem and ends construction
 * there. Every external command goes through run. Later calls open short administrator connections
 * over the folder's socket to make ledgers, switch TLS or end sessions.
 */
#include "support/PgTestServer.h"

#include "data/DbError.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

namespace vadev::test {

namespace {
const QString binaries = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString deskRole = QStringLiteral("desk");
} // namespace

bool PgTestServer::run(const QStringList &command, QString *output)
{
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    // Under root every command runs as nobody, not just the server, so the files each one writes
    // belong to the account that runs the server.
    if (m_asNobody) {
        arguments =
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    // Merged, so a failure report includes what the tool printed to stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A command still running after two minutes counts as failed, and so do a crash and a nonzero
    // exit code.
    const bool finished = process.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_problem = QStringLiteral("%1 %2 failed: %3 %4")
                        .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(), text);
        return false;
    }
    return true;
}

namespace {
// A port nothing listens on now.
int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick. The probe closes on return, so the port is free at that moment
    // but not reserved.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
} // namespace

bool PgTestServer::makeCertificates()
{
    const auto file = [&](const char *name) { return m_folder.filePath(QString::fromLatin1(name)); };
    const auto authority = [&](const char *key, const char *certificate, const char *name) {
        return run({QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-x509"),
                    QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), curve,
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), file(key), QStringLiteral("-out"),
                    file(certificate), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + QString::fromLatin1(name)});
    };
    QFile names(file("names.cnf"));
    // The signing step reads this file, so the server certificate lists localhost as a subject
    // alternative name.
    if (!names.open(QIODevice::WriteOnly) || names.write("subjectAltName=DNS:localhost\n") < 0) {
        m_problem = names.errorString();
        return false;
    }
    names.close();
    // The second authority signs nothing, which gives tests a certificate file that must not
    // verify the server. Each step runs only if the one before it succeeded, and every certificate
    // lasts one day.
    return authority("ca.key", "ca.crt", "vadev test authority") &&
           authority("other-ca.key", "other-ca.crt", "vadev other authority") &&
           run({QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                QStringLiteral("ec"), QStringLiteral("-pkeyopt"), curve, QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), file("server.key"), QStringLiteral("-out"), file("server.csr"),
                QStringLiteral("-subj"), QStringLiteral("/CN=localhost")}) &&
           run({QStringLiteral("openssl"), QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                file("server.csr"), QStringLiteral("-CA"), file("ca.crt"), QStringLiteral("-CAkey"), file("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("1"),
                QStringLiteral("-extfile"), file("names.cnf"), QStringLiteral("-out"), file("server.crt")}) &&
           // The server refuses a key others may read.
           run({QStringLiteral("chmod"), QStringLiteral("600"), file("server.key")});
}

PgTestServer::PgTestServer(Network network)
{
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("no temporary folder: %1").arg(m_folder.errorString());
        return;
    }
    // The folder goes to nobody before initdb, since the server writes into it under that account.
    if (geteuid() == 0) {
        if (!run({QStringLiteral("chown"), QStringLiteral("nobody:nogroup"), m_folder.path()}))
            return;
        m_asNobody = true;
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    // Trust authentication with ledger_admin as superuser lets the administrator connect over the
    // socket without a password.
    if (!run({binaries + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
              QStringLiteral("ledger_admin"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
        return;
    // The socket goes into the temporary folder. Durability is off because the data is thrown
    // away.
    QString options =
        QStringLiteral("-k %1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off").arg(m_folder.path());
    if (network == Network::Tls) {
        if (!makeCertificates())
            return;
        m_port = freePort();
        options +=
            QStringLiteral(" -c listen_addresses=127.0.0.1 -p %1 -c ssl_cert_file=%2 -c ssl_key_file=%3")
                .arg(m_port)
                .arg(m_folder.filePath(QStringLiteral("server.crt")), m_folder.filePath(QStringLiteral("server.key")));
        // In the settings file, not on the command line, which setTls could not override.
        QFile settings(QDir(data).filePath(QStringLiteral("postgresql.conf")));
        if (!settings.open(QIODevice::Append) || settings.write("ssl = on\n") < 0) {
            m_problem = settings.errorString();
            return;
        }
        settings.close();
    } else {
        // With an empty listen address, the socket is the only way in.
        options += QStringLiteral(" -c listen_addresses=''");
    }
    // -w makes pg_ctl wait until the server accepts connections.
    if (!run({binaries + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-w"),
              QStringLiteral("-l"), m_folder.filePath(QStringLiteral("log")), QStringLiteral("-o"), options,
              QStringLiteral("start")}))
        return;
    try {
        PgConnection admin(administrator(QStringLiteral("postgres")));
        admin.open();
        // The role that desk addresses log in as. A DbError here leaves the server running, but
        // started() reports false.
        admin.exec("CREATE ROLE desk LOGIN");
    } catch (const DbError &e) {
        m_problem = e.message();
    }
}

PgTestServer::~PgTestServer()
{
    // Stops without a clean shutdown. The folder, data included, is removed afterwards with
    // m_folder.
    if (m_folder.isValid())
        run({binaries + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")),
             QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

ServerAddress PgTestServer::administrator(const QString &database) const
{
    ServerAddress address;
    // libpq treats a host given as a path as the socket's directory. The port, 5432 unless the TLS
    // setup picked a free one, selects the socket file within it.
    address.host = m_folder.path();
    address.port = m_port;
    address.database = database;
    address.user = QStringLiteral("ledger_admin");
    address.desk = QStringLiteral("administrator");
    return address;
}

ServerAddress PgTestServer::desk(const QString &database) const
{
    ServerAddress address = administrator(database);
    address.user = deskRole;
    address.desk = QStringLiteral("desk");
    return address;
}

ServerAddress PgTestServer::newLedger()
{
    // Each call takes the next name: ledger1, then ledger2.
    const QString database = QStringLiteral("ledger%1").arg(++m_ledgers);
    PgConnection server(administrator(QStringLiteral("postgres")));
    server.open();
    // CREATE DATABASE takes no parameters, so the server quotes the name with format's %I, and the
    // statement it returns is run next.
    const PgResult create = server.exec("SELECT format('CREATE DATABASE %I', $1::text)", {database});
    server.exec(create.text(0, 0).toUtf8().constData());
    PgConnection admin(administrator(database));
    admin.open();
    // The tables are made over the administrator's connection. The address handed back is the
    // desk's.
    migrateServerLedger(admin, deskRole);
    return desk(database);
}

void PgTestServer::setTls(bool on)
{
    PgConnection admin(administrator(QStringLiteral("postgres")));
    admin.open();
    // ALTER SYSTEM overrides the ssl line appended to postgresql.conf. The reload makes the change
    // apply to connections opened after it.
    admin.exec(on ? "ALTER SYSTEM SET ssl = on" : "ALTER SYSTEM SET ssl = off");
    admin.exec("SELECT pg_reload_conf()");
}

void PgTestServer::cutOff(int serverProcess)
{
    PgConnection admin(administrator(QStringLiteral("postgres")));
    admin.open();
    // serverProcess is the backend's process id as the server reports it.
    admin.exec("SELECT pg_terminate_backend($1)", {serverProcess});
}

} // namespace vadev::test
