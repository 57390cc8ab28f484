#include "data/postgres/ServerLedger.h"

#include "data/DbError.h"
#include "data/postgres/PgSchema.h"

namespace vadev {

namespace {
constexpr int gatherMs = 20;
constexpr int longestRetryMs = 30000;
} // namespace

ServerLedger::ServerLedger(const ServerAddress &address, QObject *parent) : QObject(parent), m_connection(address)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(gatherMs);
    connect(&m_gather, &QTimer::timeout, this, &ServerLedger::applyNotices);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ServerLedger::tryAgain);
    m_connection.onNotice([this] {
        m_ledger.noteChange();
        if (!m_gather.isActive())
            m_gather.start();
    });
    m_ledger.onReconnect([this] {
        connectAndListen();
        // Whatever else was sent meanwhile by other desks was missed.
        QTimer::singleShot(0, this, &ServerLedger::reloadWanted);
    });
    connectAndListen();
}

ServerLedger::~ServerLedger() = default;

void ServerLedger::connectAndListen()
{
    m_socket.reset();
    m_connection.open();
    requireServerSchema(m_connection);
    // Listening before any line is read: a change committed after the read always arrives as a notice.
    m_connection.exec("LISTEN ledger");
    m_ledger.noteChange();
    watchSocket();
}

void ServerLedger::watchSocket()
{
    m_socket = std::make_unique<QSocketNotifier>(m_connection.socket(), QSocketNotifier::Read);
    connect(m_socket.get(), &QSocketNotifier::activated, this, [this] {
        if (!m_connection.readArrived())
            lost();
    });
}

void ServerLedger::applyNotices()
{
    m_gather.stop();
    bool reload = false;
    const std::vector<PgNotice> notices = m_connection.takeNotices();
    // A closed view follows nothing (whoever opens it reads every line), and a closed connection reads nothing.
    if (!m_view.isOpen() || !m_connection.isOpen())
        return;
    for (const PgNotice &notice : notices) {
        const QStringView payload(notice.payload);
        const QChar op = payload.isEmpty() ? QChar() : payload.front();
        const qint64 id = payload.mid(1).trimmed().toLongLong();
        const int row = m_view.isOpen() ? m_view.findKey(id) : -1;
        if ((op == QLatin1Char('U') || op == QLatin1Char('I')) && row >= 0) {
            // Read again by id: the same line twice is the same answer, so a notice of the desk's own write or one
            // that arrived before the load harms nothing.
            m_view.reloadRow(row);
        } else if (op == QLatin1Char('D')) {
            m_view.removeLine(id); // gone already when the view does not show it
        } else if (op == QLatin1Char('I')) {
            const QVariantMap line = serverLine(m_connection, id); // empty: deleted again since
            reload = reload || (!line.isEmpty() && !m_view.appendLine(line));
        } else {
            reload = true;
        }
    }
    if (reload && m_view.isOpen())
        Q_EMIT reloadWanted();
    if (!notices.empty())
        Q_EMIT linesChanged();
}

void ServerLedger::lost()
{
    if (m_retry.isActive())
        return;
    m_socket.reset();
    m_connection.close();
    Q_EMIT status(QStringLiteral("与服务器的连接已断开，正在重新连接…"));
    m_retryDelay = 1000;
    m_retry.start(0);
}

void ServerLedger::tryAgain()
{
    try {
        connectAndListen();
    } catch (const DbError &) {
        m_retry.start(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, longestRetryMs);
        return;
    }
    m_connection.takeNotices();
    Q_EMIT status(QStringLiteral("已重新连接服务器，并重新读取了全部记录。"));
    Q_EMIT reloadWanted();
}

void ServerLedger::disconnect()
{
    m_retry.stop();
    m_gather.stop();
    m_connection.takeNotices();
    m_socket.reset();
    m_view.close();
    m_connection.close();
}

void ServerLedger::reconnect()
{
    if (!m_connection.isOpen())
        connectAndListen();
}

QString serverProblem(const ServerAddress &address)
{
    try {
        parseServerAddress(serverAddressText(address));
        PgConnection connection(address);
        connection.open();
        requireServerSchema(connection);
        return {};
    } catch (const DbError &e) {
        return e.message();
    }
}

} // namespace vadev
