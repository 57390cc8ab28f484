#include "data/Tdmfm.h"

#include "data/DbError.h"
#include "data/DbMessages.h"
#include "data/postgres/ServerLedger.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlDataset.h"
#include "data/sqlite/SqliteAccounts.h"
#include "data/sqlite/SqliteKeptTotals.h"
#include "data/sqlite/SqliteLedgerStore.h"

#include <QDir>
#include <QFileInfo>

namespace vadev {

namespace {
Tdmfm *current = nullptr;

// A file that opens with the key but lacks the ledger's tables is somebody else's database (or an empty
// file, which the engine takes for a new one): say so before any window asks it for lines.
void requireLedgerTables(Connection &connection, const QString &path)
{
    for (const char *table : {"data", "userdb", "rz"}) {
        Statement statement(connection,
                            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"),
                            {QString::fromLatin1(table)});
        if (!statement.step() || statement.value(0).toInt() != 1) {
            connection.close();
            throw DbError(notALedgerText(path, QStringLiteral("no such table: %1").arg(QString::fromLatin1(table))),
                          DbErrorKind::NotALedger);
        }
    }
}

// A ledger made before the list indexes or the kept totals gets them; a file that cannot take them now
// (read-only, another copy writing) is only slower, so that is no reason to stop.
void addMissingIndexes(Connection &connection)
{
    try {
        addListIndexes(connection);
        addMissingKeptTotals(connection);
    } catch (const DbError &) {
    }
}
} // namespace

Tdmfm::Tdmfm(QString databasePath, QByteArray key, QObject *parent)
    : QObject(parent), m_path(std::move(databasePath)), m_key(std::move(key)),
      m_connection(std::make_unique<Connection>()),
      m_query(std::make_unique<SqlDataset>(*m_connection, QStringLiteral("ADOQuery1"), this)),
      m_ledger(std::make_unique<SqlDataset>(*m_connection, QStringLiteral("ADOQuery15"), this)),
      m_table(std::make_unique<Table>(*m_connection, QStringLiteral("ADOTable5"), QStringLiteral("data"),
                                      QStringLiteral("id"), this)),
      m_ledgerStore(std::make_unique<SqliteLedgerStore>(*m_connection, *m_table)),
      m_accounts(std::make_unique<SqliteAccountStore>(*m_connection)),
      m_sessions(std::make_unique<SqliteSessionLog>(*m_connection))
{
    setObjectName(QStringLiteral("dmfm"));
    m_query->setSql(QStringLiteral("select * from data"));
    m_ledger->setSql(QStringLiteral("select * from data"));
    m_ledger->setUpdateTable(QStringLiteral("data"), QStringLiteral("id"));
    m_connection->open(m_path, m_key);
    requireLedgerTables(*m_connection, m_path);
    addMissingIndexes(*m_connection);
    current = this;
}

Tdmfm::Tdmfm(const ServerAddress &server, QObject *parent)
    // The path names the backups and the kept copies of a restore in the working folder.
    : QObject(parent), m_path(defaultDatabasePath()), m_key(databaseKey()),
      m_server(std::make_unique<ServerLedger>(server))
{
    setObjectName(QStringLiteral("dmfm"));
    connect(m_server.get(), &ServerLedger::reloadWanted, this, &Tdmfm::ledgerChangedElsewhere);
    connect(m_server.get(), &ServerLedger::linesChanged, this, &Tdmfm::linesChangedElsewhere);
    connect(m_server.get(), &ServerLedger::status, this, &Tdmfm::connectionNotice);
    current = this;
}

std::unique_ptr<Tdmfm> Tdmfm::openIn(const QString &folder)
{
    if (const auto server = serverAddressOf(folder))
        return std::make_unique<Tdmfm>(*server);
    return std::make_unique<Tdmfm>(QDir(folder).filePath(QString::fromUtf8(ledgerFileName)));
}

bool Tdmfm::keptOnServer(const QString &folder)
{
    return QFileInfo::exists(serverSettingsPath(folder));
}

Tdmfm::~Tdmfm()
{
    if (current == this)
        current = nullptr;
}

LedgerStore &Tdmfm::ledger()
{
    if (m_server)
        return m_server->ledger();
    return *m_ledgerStore;
}

AccountStore &Tdmfm::accounts()
{
    if (m_server)
        return m_server->accounts();
    return *m_accounts;
}

SessionLog &Tdmfm::sessions()
{
    if (m_server)
        return m_server->sessions();
    return *m_sessions;
}

Dataset &Tdmfm::ledgerView()
{
    if (m_server)
        return m_server->view();
    return *m_ledger;
}

void Tdmfm::openLedgerTable()
{
    // A server takes new lines without a table opened for them.
    if (m_server)
        return;
    m_table->open();
}

bool Tdmfm::connected() const
{
    if (m_server)
        return m_server->connected();
    return m_connection->isOpen();
}

quint64 Tdmfm::changeStamp() const
{
    if (m_server)
        return m_server->ledger().changeStamp();
    return m_connection->changeStamp();
}

Tdmfm *Tdmfm::instance()
{
    return current;
}

void Tdmfm::disconnect()
{
    if (m_server) {
        m_server->disconnect();
        Q_EMIT connectionChanged(false);
        return;
    }
    m_query->close();
    m_ledger->close();
    m_table->close();
    m_connection->close();
    Q_EMIT connectionChanged(false);
}

void Tdmfm::reconnect()
{
    if (m_server) {
        m_server->reconnect();
        Q_EMIT connectionChanged(true);
        return;
    }
    if (!m_connection->isOpen()) {
        m_connection->open(m_path, m_key);
        requireLedgerTables(*m_connection, m_path);
        addMissingIndexes(*m_connection);
    }
    Q_EMIT connectionChanged(true);
}

} // namespace vadev
