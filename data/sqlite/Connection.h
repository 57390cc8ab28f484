#pragma once

#include "data/DbError.h"
#include "data/LedgerFile.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace vadev {

// The engine's message for a result code, with the system's reason where the code tells it.
QString engineErrorText(int code, const QString &engineText);
// The kind of failure an engine result code (extended or not) and message stand for.
DbErrorKind errorKind(int code, const QString &engineText);
// The DbError for a result code: the user's sentence, the engine's text and the kind.
DbError engineError(int code, const QString &engineText, const QString &path = {});

// One open SQLCipher database. Opening never creates a file; a wrong key, a missing, locked or
// corrupt file fails with the engine's text before anything is written. Every connection knows the
// ledger's text match as the SQL function contains_folding_ascii(text, wanted) (TextMatch.h).
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    static constexpr int busyTimeoutMs = 10000;

    void open(const QString &path, const QByteArray &key);
    // Reads the file without ever writing it (a restore source): no journal, no rollback, no change.
    void openReadOnly(const QString &path, const QByteArray &key);
    // Makes a new database file, or fills an existing empty one; ":memory:" with an empty key is a scratch database.
    void create(const QString &path, const QByteArray &key);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }
    // The key it was opened with: a second connection to the same file (a read on another thread) needs it.
    const QByteArray &key() const { return m_key; }
    sqlite3 *handle() const { return m_db; }

    // Runs a statement that returns no rows; every user text is a bound parameter.
    void exec(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertId() const;
    int changes() const;
    // Differs from an earlier answer whenever the file was written since, by this or another connection.
    quint64 changeStamp() const;

private:
    void openWith(const QString &path, const QByteArray &key, int flags);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QByteArray m_key;
};

// A prepared statement with its parameters bound; finalized when it goes out of scope.
class Statement {
public:
    Statement(const Connection &connection, const QString &sql, const QVariantList &params = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool step(); // true while a row is available
    int columnCount() const;
    QString columnName(int column) const;
    QString declaredType(int column) const;
    QVariant value(int column) const;
    sqlite3_stmt *handle() const { return m_stmt; }
    // Runs the statement again to its end with new values (for many rows of one kind).
    void run(const QVariantList &params);

private:
    void bind(const QVariantList &params, const QString &sql);

    const Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace vadev
