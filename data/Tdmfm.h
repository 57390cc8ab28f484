#pragma once

#include "data/LedgerFile.h"

#include <QObject>

#include <memory>

namespace vadev {

class AccountStore;
class Connection;
class Dataset;
class LedgerStore;
class SessionLog;
class SqlDataset;
class SqliteAccountStore;
class SqliteLedgerStore;
class SqliteSessionLog;
class Table;
class ServerLedger;
struct ServerAddress;

// The data module: the one connection to the ledger, the stores every window uses and the ledger view the grid
// shows. The ledger is data.mdb in the working directory, or, when the folder's settings file names a server
// (ServerAddress.h), the ledger on that server. Made after the main window; the connection opens while it is made.
class Tdmfm final : public QObject {
    Q_OBJECT
public:
    // Throws DbError when the file cannot be opened with key (missing, locked, corrupt, wrong key).
    explicit Tdmfm(QString databasePath = defaultDatabasePath(), QByteArray key = databaseKey(),
                   QObject *parent = nullptr);
    // The ledger on a server.
    explicit Tdmfm(const ServerAddress &server, QObject *parent = nullptr);
    // data.mdb in the working directory.
    static QString defaultDatabasePath() { return QString::fromUtf8(ledgerFileName); }
    // The ledger of folder: on the server its settings file names, else its data.mdb. Throws DbError.
    static std::unique_ptr<Tdmfm> openIn(const QString &folder);
    // Whether folder's ledger is on a server (its settings file exists), so it needs no data.mdb.
    static bool keptOnServer(const QString &folder);
    ~Tdmfm() override;

    static Tdmfm *instance(); // the data module of this run, or nullptr

    // What the windows use.
    LedgerStore &ledger();
    AccountStore &accounts();
    SessionLog &sessions();
    Dataset &ledgerView(); // the ledger lines the grid shows
    // The ledger is ready for new lines (the table appends go through is open).
    void openLedgerTable();

    // Whether the ledger is on a server (no file of its own to copy or restore).
    bool onServer() const { return m_server != nullptr; }
    // The engine's own parts, for the data layer and the tests (the file's engine only).
    Connection &ADOConnection1() { return *m_connection; }
    SqlDataset &ADOQuery1() { return *m_query; }   // general-purpose query
    SqlDataset &ADOQuery15() { return *m_ledger; } // ledger view
    Table &ADOTable5() { return *m_table; }        // ledger table (appends)

    const QString &databasePath() const { return m_path; }
    // The key the ledger opens with: what its backups and kept copies are written with.
    const QByteArray &key() const { return m_key; }
    // The ledger has been written anew under key (while disconnected): the next reconnect uses it.
    void useKey(const QByteArray &key) { m_key = key; }
    bool connected() const;
    // Differs from an earlier answer whenever the ledger was written since, by this or another copy.
    quint64 changeStamp() const;
    // Closes every dataset and the connection (the backup window copies the file meanwhile).
    void disconnect();
    void reconnect();

Q_SIGNALS:
    void connectionChanged(bool connected);
    // Another desk changed the ledger in a way the view cannot follow line by line: it should be loaded again.
    void ledgerChangedElsewhere();
    // Another desk's change reached the view (in place, or by the reload asked for above): lists read from the
    // ledger's lines may lack a new text.
    void linesChangedElsewhere();
    // A sentence for the status bar about the ledger's connection.
    void connectionNotice(const QString &sentence);

private:
    QString m_path;
    QByteArray m_key;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<SqlDataset> m_query;
    std::unique_ptr<SqlDataset> m_ledger;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<SqliteLedgerStore> m_ledgerStore;
    std::unique_ptr<SqliteAccountStore> m_accounts;
    std::unique_ptr<SqliteSessionLog> m_sessions;
    std::unique_ptr<ServerLedger> m_server;
};

} // namespace vadev
