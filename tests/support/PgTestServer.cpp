#include "support/PgTestServer.h"

#include "data/DbError.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgSchema.h"

#include <QProcess>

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
    if (m_asNobody) {
        arguments =
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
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

PgTestServer::PgTestServer()
{
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("no temporary folder: %1").arg(m_folder.errorString());
        return;
    }
    if (geteuid() == 0) {
        if (!run({QStringLiteral("chown"), QStringLiteral("nobody:nogroup"), m_folder.path()}))
            return;
        m_asNobody = true;
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    if (!run({binaries + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
              QStringLiteral("ledger_admin"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
        return;
    const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off")
                                .arg(m_folder.path());
    if (!run({binaries + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-w"),
              QStringLiteral("-l"), m_folder.filePath(QStringLiteral("log")), QStringLiteral("-o"), options,
              QStringLiteral("start")}))
        return;
    try {
        PgConnection admin(administrator(QStringLiteral("postgres")));
        admin.open();
        admin.exec("CREATE ROLE desk LOGIN");
    } catch (const DbError &e) {
        m_problem = e.message();
    }
}

PgTestServer::~PgTestServer()
{
    if (m_folder.isValid())
        run({binaries + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")),
             QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

ServerAddress PgTestServer::administrator(const QString &database) const
{
    ServerAddress address;
    address.host = m_folder.path();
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
    const QString database = QStringLiteral("ledger%1").arg(++m_ledgers);
    PgConnection server(administrator(QStringLiteral("postgres")));
    server.open();
    const PgResult create = server.exec("SELECT format('CREATE DATABASE %I', $1::text)", {database});
    server.exec(create.text(0, 0).toUtf8().constData());
    PgConnection admin(administrator(database));
    admin.open();
    migrateServerLedger(admin, deskRole);
    return desk(database);
}

void PgTestServer::cutOff(int serverProcess)
{
    PgConnection admin(administrator(QStringLiteral("postgres")));
    admin.open();
    admin.exec("SELECT pg_terminate_backend($1)", {serverProcess});
}

} // namespace vadev::test
