/*
 * Wraps one libpq connection: opening it from a ServerAddress, running statements with text
 * parameters, streaming results row by row, COPY in both directions, and transactions. Every
 * failure leaves as a DbError. Parameters, COPY fields and exec share parameterText, so a value
 * takes one text form everywhere. A COPY into the server runs beginCopy, then any number of
 * copyRow or copyRows calls, then endCopy. NOTIFY payloads are gathered after each statement and
 * on readArrived, and the handler is told.
 */
#include "data/postgres/PgConnection.h"

#include "data/DbError.h"
#include "data/postgres/PgCopyText.h"
#include "data/postgres/PgMessages.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>

#include <libpq-fe.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace vadev {

namespace {
// The server's own words for the last failure of the connection.
QString connectionText(const PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// Reserved up front, so the vector does not reallocate while values points into its elements.
struct BoundParameters {
    std::vector<QByteArray> texts;
    std::vector<const char *> values;

    explicit BoundParameters(const QVariantList &params)
    {
        texts.reserve(static_cast<size_t>(params.size()));
        values.reserve(static_cast<size_t>(params.size()));
        for (const QVariant &param : params) {
            bool isNull = false;
            texts.push_back(parameterText(param, &isNull));
            // A null pointer is how PQexecParams receives SQL NULL.
            values.push_back(isNull ? nullptr : texts.back().constData());
        }
    }
    int count() const { return static_cast<int>(values.size()); }
};
} // namespace

PgResult::~PgResult()
{
    PQclear(m_result);
}

// The result held before is freed, then the other's is taken, leaving the other empty.
PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

int PgResult::rows() const
{
    // An empty result reads as zero rows and zero columns.
    return m_result ? PQntuples(m_result) : 0;
}

int PgResult::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result, column));
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::string_view PgResult::bytes(int row, int column) const
{
    return {PQgetvalue(m_result, row, column), static_cast<size_t>(PQgetlength(m_result, row, column))};
}

QString PgResult::text(int row, int column) const
{
    const std::string_view value = bytes(row, column);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

qint64 PgResult::integer(int row, int column) const
{
    // Reads the text form: a value that is not a number gives 0.
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}

int PgResult::affected() const
{
    // Statements that report no count give an empty string here, which reads as 0.
    return std::atoi(PQcmdTuples(m_result));
}

QByteArray parameterText(const QVariant &value, bool *isNull)
{
    *isNull = value.isNull();
    if (*isNull)
        return {};
    // true goes as "t", a date in ISO form, a UUID without braces, and anything unlisted through
    // its string in UTF-8.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throw DbError(QStringLiteral("金额“%1”不是有效的数字，没有保存。").arg(value.toString()));
        // Seventeen significant digits give back the same double when parsed.
        return QByteArray::number(number, 'g', 17);
    }
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QUuid:
        return value.toUuid().toByteArray(QUuid::WithoutBraces);
    case QMetaType::QByteArray:
        return value.toByteArray();
    default:
        return value.toString().toUtf8();
    }
}

PgConnection::PgConnection(ServerAddress address) : m_address(std::move(address)) {}

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::open()
{
    close();
    const auto parameters = m_address.connectionParameters();
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (const auto &[key, value] : parameters) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // PQconnectdbParams reads both arrays up to these null terminators. The pointers stay valid
    // because parameters lives until the call returns.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_connection) != CONNECTION_OK) {
        // The message is read before close, which frees the object that holds it.
        const QString text = connectionText(m_connection);
        close();
        throw connectionError(text);
    }
    // The server's notices and the reason of a cut connection reach the desk as errors of the statement at hand;
    // libpq would print them on standard error besides.
    PQsetNoticeProcessor(
        m_connection, [](void *, const char *) {}, nullptr);
    // PQserverVersion encodes major times 10000, so 150000 is version 15.0.
    if (PQserverVersion(m_connection) < 150000) {
        close();
        throw DbError(
            QStringLiteral("账本服务器的 PostgreSQL 版本太旧，本软件需要 15 或更新的版本。请管理员升级服务器。"),
            DbErrorKind::CannotOpen);
    }
}

void PgConnection::close()
{
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
}

bool PgConnection::isOpen() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

int PgConnection::serverProcess() const
{
    return m_connection ? PQbackendPID(m_connection) : 0;
}

void PgConnection::fail(PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // With no result to read from, the connection's last message stands in, and the SQLSTATE is
    // left empty.
    const QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)) : connectionText(m_connection);
    PQclear(result);
    throw serverError(state ? QString::fromLatin1(state) : QString(), text);
}

PgResult PgConnection::exec(const char *sql, const QVariantList &params)
{
    if (!m_connection)
        throw serverError(QString(), QString());
    const BoundParameters bound(params);
    PGresult *result =
        PQexecParams(m_connection, sql, bound.count(), nullptr, bound.values.data(), nullptr, nullptr, 0);
    // Notifications that came with the reply are handled right after each statement.
    collectNotices();
    // A null result means libpq could not run the statement, and it is treated as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    return PgResult(result);
}

void PgConnection::execScript(const char *sql)
{
    if (!m_connection)
        throw serverError(QString(), QString());
    // PQexec accepts several statements separated by semicolons and returns the last one's result,
    // and only that status is checked.
    PGresult *result = PQexec(m_connection, sql);
    collectNotices();
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(result);
    PQclear(result);
}

void PgConnection::forEachRow(const char *sql, const QVariantList &params,
                              const std::function<void(const PgResult &)> &row)
{
    if (!m_connection)
        throw serverError(QString(), QString());
    const BoundParameters bound(params);
    if (!PQsendQueryParams(m_connection, sql, bound.count(), nullptr, bound.values.data(), nullptr, nullptr, 0))
        fail(nullptr);
    // Each row then arrives as its own result, so memory holds one row at a time, not the whole
    // answer.
    PQsetSingleRowMode(m_connection);
    PGresult *failed = nullptr;
    // Every result is taken, also after a failure or an exception, so the connection is ready for the next one.
    while (PGresult *result = PQgetResult(m_connection)) {
        const ExecStatusType status = PQresultStatus(result);
        // After the first error, further rows and errors are dropped; the first error is the one
        // reported.
        if (status == PGRES_SINGLE_TUPLE && !failed) {
            PgResult one(result);
            try {
                row(one);
            } catch (...) {
                // The server is asked to stop, and what it already sent is drained before the
                // exception leaves.
                PQrequestCancel(m_connection);
                while (PGresult *rest = PQgetResult(m_connection))
                    PQclear(rest);
                throw;
            }
        } else if (status == PGRES_FATAL_ERROR && !failed) {
            failed = result;
        } else {
            PQclear(result);
        }
    }
    collectNotices();
    if (failed)
        fail(failed);
    // Catches a connection lost mid-stream, which ends the loop without an error result.
    if (PQstatus(m_connection) != CONNECTION_OK)
        fail(nullptr);
}

void PgConnection::startCopy(const char *sql, bool out)
{
    if (!m_connection)
        throw serverError(QString(), QString());
    PGresult *started = PQexec(m_connection, sql);
    // The statement must put the connection into the expected COPY direction, or it is reported as
    // a failure.
    if (!started || PQresultStatus(started) != (out ? PGRES_COPY_OUT : PGRES_COPY_IN))
        fail(started);
    PQclear(started);
}

void PgConnection::copyOut(const char *sql, const std::function<void(std::string_view)> &row)
{
    startCopy(sql, /*out=*/true);
    char *data = nullptr;
    int length = 0;
    // Blocking read: a positive length is one row, -1 is the end of the data, and -2 is an error.
    // held frees each row, even when the callback throws.
    while ((length = PQgetCopyData(m_connection, &data, 0)) > 0) {
        const std::unique_ptr<char, void (*)(void *)> held(data, PQfreemem);
        try {
            row(std::string_view(data, static_cast<size_t>(length)));
        } catch (...) {
            // The rest of the stream is read and dropped, so the connection is ready for the next statement.
            PQrequestCancel(m_connection);
            char *rest = nullptr;
            while (PQgetCopyData(m_connection, &rest, 0) > 0)
                PQfreemem(rest);
            while (PGresult *result = PQgetResult(m_connection))
                PQclear(result);
            throw;
        }
    }
    PGresult *failed = nullptr;
    while (PGresult *result = PQgetResult(m_connection)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = result;
        else
            PQclear(result);
    }
    collectNotices();
    // On -2 with no failed result, fail reports the connection's own message.
    if (failed || length == -2)
        fail(failed);
}

void PgConnection::beginCopy(const char *sql)
{
    startCopy(sql, /*out=*/false);
    // Drops bytes left over from an earlier copy that failed midway.
    m_copyBuffer.clear();
}

void PgConnection::copyRow(const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_copyBuffer += '\t';
        bool isNull = false;
        // A non-finite amount throws here, before its line reaches the buffer.
        const QByteArray text = parameterText(values[i], &isNull);
        if (isNull)
            appendCopyNull(m_copyBuffer);
        else
            appendCopyField(m_copyBuffer, std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }
    m_copyBuffer += '\n';
    sendCopyBuffer(false);
}

void PgConnection::copyRows(std::string_view rows)
{
    m_copyBuffer += rows;
    sendCopyBuffer(false);
}

void PgConnection::sendCopyBuffer(bool all)
{
    // Sent in large pieces: a million lines are a few hundred calls, not a million.
    constexpr size_t piece = 1 << 20;
    // Unless all is set, nothing is sent below 1048576 bytes. At about 100 bytes a line, that is
    // roughly 10000 lines per call.
    if (m_copyBuffer.empty() || (!all && m_copyBuffer.size() < piece))
        return;
    // On a blocking connection, anything but 1 is a failure.
    if (PQputCopyData(m_connection, m_copyBuffer.data(), static_cast<int>(m_copyBuffer.size())) != 1)
        fail(nullptr);
    m_copyBuffer.clear();
}

void PgConnection::endCopy()
{
    sendCopyBuffer(true);
    // A null message ends the COPY as a success, and the server then commits or reports the rows.
    if (PQputCopyEnd(m_connection, nullptr) != 1)
        fail(nullptr);
    PGresult *failed = nullptr;
    // Every pending result is taken, so the connection is ready for the next statement; the first
    // bad result is the one reported.
    while (PGresult *result = PQgetResult(m_connection)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = result;
        else
            PQclear(result);
    }
    if (failed)
        fail(failed);
}

void PgConnection::transaction(const std::function<void()> &work)
{
    exec("BEGIN");
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        // If the connection is gone, ROLLBACK is skipped. Either way, the original exception is
        // the one rethrown.
        if (isOpen()) {
            try {
                exec("ROLLBACK");
            } catch (const DbError &) {
                // The connection went meanwhile: the server rolls back itself.
            }
        }
        throw;
    }
}

int PgConnection::socket() const
{
    return m_connection ? PQsocket(m_connection) : -1;
}

// Feeds what has arrived on the socket into libpq. Returns false when the connection is closed or
// broken.
bool PgConnection::readArrived()
{
    if (!m_connection)
        return false;
    if (!PQconsumeInput(m_connection) || PQstatus(m_connection) != CONNECTION_OK)
        return false;
    collectNotices();
    return true;
}

void PgConnection::collectNotices()
{
    if (!m_connection)
        return;
    bool any = false;
    while (PGnotify *notice = PQnotifies(m_connection)) {
        // extra is the payload given with NOTIFY.
        m_notices.push_back({QString::fromUtf8(notice->extra)});
        PQfreemem(notice);
        any = true;
    }
    // The handler is called once per batch, not once per notification.
    if (any && m_noticeHandler)
        m_noticeHandler();
}

std::vector<PgNotice> PgConnection::takeNotices()
{
    // Hands over the gathered notices and leaves the list empty.
    return std::exchange(m_notices, {});
}

} // namespace vadev
