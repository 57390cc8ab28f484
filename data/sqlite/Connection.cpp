#include "data/sqlite/Connection.h"

#include "data/DbMessages.h"
#include "data/TextMatch.h"
#include "platform/PrivateFiles.h"

#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

#include <cerrno>
#include <string_view>

namespace vadev {

// Masking with 0xff reduces an extended result code to its primary one, so SQLITE_FULL is
// recognized in either form.
QString engineErrorText(int code, const QString &engineText)
{
    // The engine gives no errno here; a full database file on Unix means a full disk, so say so as the system does.
    if ((code & 0xff) == SQLITE_FULL)
        return engineText + QStringLiteral(" (") + systemErrorText(ENOSPC) + QLatin1Char(')');
    return engineText;
}

DbErrorKind errorKind(int code, const QString &engineText)
{
    // The message is tested before the code, so a missing table or column counts as NotALedger
    // whatever code came with it.
    if (engineText.startsWith(QLatin1String("no such table")) || engineText.startsWith(QLatin1String("no such column")))
        return DbErrorKind::NotALedger;
    // An extended code keeps its primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR, which gives Io.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DbErrorKind::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorKind::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbErrorKind::ReadOnly;
    case SQLITE_FULL:
        return DbErrorKind::Full;
    case SQLITE_CANTOPEN:
        return DbErrorKind::CannotOpen;
    case SQLITE_IOERR:
        return DbErrorKind::Io;
    default:
        return DbErrorKind::Other;
    }
}

DbError engineError(int code, const QString &engineText, const QString &path)
{
    const DbErrorKind kind = errorKind(code, engineText);
    return DbError(explainDbError(kind, engineText, path), kind);
}

namespace {
// The engine's message, after a sentence that tells the user what happened and what to do.
[[noreturn]] void fail(sqlite3 *db, const QString &path = {})
{
    // A null handle has no error state to read, so it is reported as SQLITE_NOMEM with the text
    // "out of memory".
    const int code = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
    const QString text =
        db ? engineErrorText(code, QString::fromUtf8(sqlite3_errmsg(db))) : QStringLiteral("out of memory");
    throw engineError(code, text, path);
}

// contains_folding_ascii(text, wanted): the ledger's one rule for filters; a missing value matches nothing.
void containsFoldingAsciiFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // A SQL NULL in either argument yields NULL, which a WHERE clause treats as no match.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text pointer is taken before the byte count, so the count measures the UTF-8 form the
    // pointer holds; a null pointer becomes an empty view.
    const auto view = [](sqlite3_value *value) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    };
    // Both texts are read as UTF-8 before either view is taken: a later conversion would move the first.
    const std::string_view text = view(arguments[0]);
    const std::string_view wanted = view(arguments[1]);
    sqlite3_result_int(context, containsFoldingAscii(text, wanted) ? 1 : 0);
}

// Names the main database's file for error messages, and is empty when there is no handle or no
// name.
QString fileOf(sqlite3 *db)
{
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}
} // namespace

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &path, const QByteArray &key)
{
    // sqlite3_open_v2 without SQLITE_OPEN_CREATE still accepts a missing file on some builds when the
    // path is a URI; say it plainly instead.
    if (!QFileInfo(path).isFile())
        throw engineError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"), path);
    openWith(path, key, SQLITE_OPEN_READWRITE);
}

void Connection::openReadOnly(const QString &path, const QByteArray &key)
{
    if (!QFileInfo(path).isFile())
        throw engineError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"), path);
    openWith(path, key, SQLITE_OPEN_READONLY);
}

void Connection::create(const QString &path, const QByteArray &key)
{
    openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Connection::openWith(const QString &path, const QByteArray &key, int flags)
{
    // Any earlier handle is closed first, so a reopen never leaks one and a failed open leaves the
    // connection closed.
    close();
    sqlite3 *db = nullptr;
    const QByteArray nativePath = path.toUtf8();
    // NOMUTEX drops the engine's per-connection locking, so each connection must be used by one
    // thread at a time.
    if (sqlite3_open_v2(nativePath.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int code = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
        // The engine may return a handle even when opening fails, and that handle must still be
        // closed; closing null does nothing.
        sqlite3_close(db);
        throw engineError(code, text, path);
    }
    try {
        // An empty key is a plain database (the schema made in memory to compare a restore source with).
        if (!key.isEmpty() && sqlite3_key(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
            fail(db, path);
        // Declared deterministic with two arguments: the same two texts always give the same
        // answer.
        if (sqlite3_create_function_v2(db, "contains_folding_ascii", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       containsFoldingAsciiFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(db, path);
        // A second copy of the program may hold the lock for a while: a commit, a backup, a restore.
        sqlite3_busy_timeout(db, busyTimeoutMs);
        auto run = [db, &path](const char *sql) {
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(db, path);
        };
        run("PRAGMA cipher_page_size=4096");
        // A negative cache_size counts kibibytes, so -65536 allows about 64 MiB of page cache.
        run("PRAGMA cache_size=-65536");
        run("PRAGMA temp_store=MEMORY");
        // A wrong key or a file that is no database only shows on the first read.
        run("SELECT count(*) FROM sqlite_master");
        if (flags & SQLITE_OPEN_READONLY) {
            // query_only makes every write statement fail on this connection, on top of the
            // read-only open.
            run("PRAGMA query_only=1");
        } else {
            run("PRAGMA journal_mode=DELETE");
            // EXTRA also syncs the folder once the journal is deleted, so a commit survives a power cut.
            run("PRAGMA synchronous=EXTRA");
        }
    } catch (...) {
        // A handle that failed any setup step is closed and no member is set, so the connection
        // stays closed.
        sqlite3_close(db);
        throw;
    }
    m_db = db;
    m_path = path;
    m_key = key;
}

void Connection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_key.clear();
}

void Connection::exec(const QString &sql, const QVariantList &params)
{
    Statement statement(*this, sql, params);
    // Steps until done and discards any rows, so an error in a later step still throws.
    while (statement.step()) {
    }
}

qint64 Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

quint64 Connection::changeStamp() const
{
    if (!m_db)
        return 0;
    // data_version moves when another connection commits; our own writes only show in total_changes.
    Statement version(*this, QStringLiteral("PRAGMA data_version"));
    // data_version goes into the high 32 bits and total_changes, cut to 32 bits, into the low
    // ones. Version 3 with 5 changes gives 0x0000000300000005, and a move in either part changes
    // the stamp.
    const quint64 others = version.step() ? static_cast<quint64>(sqlite3_column_int64(version.handle(), 0)) : 0;
    return (others << 32) ^ static_cast<quint64>(static_cast<quint32>(sqlite3_total_changes(m_db)));
}

Statement::Statement(const Connection &connection, const QString &sql, const QVariantList &params)
    : m_connection(connection)
{
    if (!connection.isOpen())
        throw DbError(QStringLiteral("Connection is closed"));
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is compiled; any text after it is ignored.
    if (sqlite3_prepare_v2(connection.handle(), text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK)
        fail(connection.handle(), fileOf(connection.handle()));
    bind(params, sql);
}

void Statement::bind(const QVariantList &params, const QString &sql)
{
    // On a count mismatch the statement finalizes itself, because a throw from the constructor
    // means the destructor never runs.
    if (sqlite3_bind_parameter_count(m_stmt) != params.size()) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QStringLiteral("Wrong number of parameters for: %1").arg(sql));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params.at(i);
        int rc = SQLITE_OK;
        // A null QVariant, including one from a missing map key, binds as SQL NULL.
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            // Integral types and Bool go in as 64-bit integers, with true as 1; any type not
            // listed binds as its toString() text.
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the data, which is needed because bytes
                // and utf8 die at the end of their block.
                rc = sqlite3_bind_blob(m_stmt, i + 1, bytes.constData(), static_cast<int>(bytes.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray utf8 = value.toString().toUtf8();
                rc =
                    sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        // The handle's error text explains the failed bind, and the statement is released before
        // fail throws.
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            fail(m_connection.handle(), fileOf(m_connection.handle()));
        }
    }
}

void Statement::run(const QVariantList &params)
{
    // Reset rewinds the finished statement, and clearing the bindings leaves no value from the
    // last run before the new ones go in.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    bind(params, QString::fromUtf8(sqlite3_sql(m_stmt)));
    while (step()) {
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result code throws; fail never returns, so no value is needed here.
    fail(m_connection.handle(), fileOf(m_connection.handle()));
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::declaredType(int column) const
{
    const char *type = sqlite3_column_decltype(m_stmt, column);
    // Upper-cased so callers compare one spelling; an expression column has no declared type and
    // gives an empty string.
    return type ? QString::fromLatin1(type).toUpper() : QString();
}

QVariant Statement::value(int column) const
{
    // Each storage class maps to one QVariant type, with integers as qlonglong and reals as
    // double; SQL NULL gives an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        // The length comes from the byte count, so text that holds NUL characters is kept whole.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return {};
    }
}

} // namespace vadev
