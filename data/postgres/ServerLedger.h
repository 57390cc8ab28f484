#pragma once

#include "data/postgres/PgAccounts.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgLedgerStore.h"
#include "data/postgres/ServerView.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace vadev {

// A ledger on a database server as one desk sees it: its one connection, the stores on it, the view the grid
// shows, kept current with what other desks commit. The server sends a notice for every line changed, at commit
// and in commit order; a line the view holds is read again by its id, a new or deleted line goes in or out of
// the view where it can (ServerView), anything else asks for a reload. After a broken connection, notices may have been
// missed: the desk connects again and reloads everything.
class ServerLedger final : public QObject {
    Q_OBJECT
public:
    // Connects and checks the schema; throws DbError.
    explicit ServerLedger(const ServerAddress &address, QObject *parent = nullptr);
    ~ServerLedger() override;

    PgConnection &connection() { return m_connection; }
    PgLedgerStore &ledger() { return m_ledger; }
    PgAccountStore &accounts() { return m_accounts; }
    PgSessionLog &sessions() { return m_sessions; }
    Dataset &view() { return m_view; }

    bool connected() const { return m_connection.isOpen(); }
    void disconnect();
    void reconnect();
    // Applies the notices read so far now rather than after the short wait that gathers a burst of them.
    void applyNotices();

Q_SIGNALS:
    // The view no longer holds what the server holds and must be loaded again with the query it shows.
    void reloadWanted();
    // Lines changed at the server and the view followed (or, after reloadWanted, was loaded again): what else is
    // read from the ledger's lines may be old.
    void linesChanged();
    // A sentence for the status bar: the connection broke, or it is back and everything was read again.
    void status(const QString &sentence);

private:
    void connectAndListen();
    void watchSocket();
    void lost();
    void tryAgain();

    PgConnection m_connection;
    PgLedgerStore m_ledger{m_connection};
    PgAccountStore m_accounts{m_connection};
    PgSessionLog m_sessions{m_connection};
    ServerView m_view{QStringLiteral("ADOQuery15")};
    std::unique_ptr<QSocketNotifier> m_socket;
    QTimer m_gather;
    QTimer m_retry;
    int m_retryDelay = 0;
};

// What keeps a desk from working on the ledger at address, as a Chinese sentence that says what to do; empty when it
// connects and finds a ledger of this program's version. Never changes anything on the server.
QString serverProblem(const ServerAddress &address);

} // namespace vadev
