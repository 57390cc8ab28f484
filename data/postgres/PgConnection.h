#pragma once

#include "data/postgres/ServerAddress.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vadev {

// One result of a statement, text format: every value arrives as the server writes it.
class PgResult {
public:
    explicit PgResult(pg_result *result = nullptr) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult &&other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    int rows() const;
    int columns() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    std::string_view bytes(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    // Rows an UPDATE, DELETE or INSERT wrote.
    int affected() const;

private:
    pg_result *m_result;
};

// A notification the server delivered: its channel's text, in commit order.
struct PgNotice {
    QString payload;
};

// One libpq connection to the ledger's server. Every value is a bound parameter ($1, $2 … in the statement's
// text), never part of it. Errors are DbError with a Chinese sentence for the server's SQLSTATE.
class PgConnection {
public:
    explicit PgConnection(ServerAddress address);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    const ServerAddress &address() const { return m_address; }
    void open();
    void close();
    bool isOpen() const;
    // The server's process of this session (what an administrator ends to cut a desk off).
    int serverProcess() const;

    PgResult exec(const char *sql, const QVariantList &params = {});
    // Runs several statements that take no values (the program's own schema scripts).
    void execScript(const char *sql);
    // Runs sql and hands the rows to row one by one as they arrive, so a million lines never lie in memory twice.
    void forEachRow(const char *sql, const QVariantList &params, const std::function<void(const PgResult &)> &row);
    // Runs a COPY … TO STDOUT (text format) and hands each row as it arrived, newline included, to row: the
    // leanest way a whole table comes over. The statement takes no values.
    void copyOut(const char *sql, const std::function<void(std::string_view)> &row);
    // Sends many rows in one stream (COPY … FROM STDIN, text format): begin, a row at a time, end. The values are
    // data of the stream, never statement text.
    void beginCopy(const char *sql);
    void copyRow(const QVariantList &values);
    // Rows already in the stream's text format (PgCopyText.h), each ending in a newline.
    void copyRows(std::string_view rows);
    void endCopy();
    // Runs work in one transaction; an exception inside rolls it back and goes on.
    void transaction(const std::function<void()> &work);

    // The socket the server's notifications arrive on (-1 when closed).
    int socket() const;
    // Reads what arrived without waiting; false when the connection broke.
    bool readArrived();
    // The notifications read so far, oldest first; the list is emptied.
    std::vector<PgNotice> takeNotices();
    // Called whenever a notification was read (during a statement or by readArrived).
    void onNotice(std::function<void()> handler) { m_noticeHandler = std::move(handler); }

private:
    void collectNotices();
    // Sends a COPY statement and leaves the connection streaming rows out of or into the server.
    void startCopy(const char *sql, bool out);
    [[noreturn]] void fail(pg_result *result);
    void sendCopyBuffer(bool all);

    ServerAddress m_address;
    pg_conn *m_connection = nullptr;
    std::vector<PgNotice> m_notices;
    std::string m_copyBuffer;
    std::function<void()> m_noticeHandler;
};

// The program's value as the server's text for a bound parameter; a null value stays null (an empty array).
// Throws DbError for an amount that is not a finite number.
QByteArray parameterText(const QVariant &value, bool *isNull);

} // namespace vadev
