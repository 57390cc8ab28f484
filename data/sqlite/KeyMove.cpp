#include "data/DbError.h"
#include "data/LedgerKeys.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/DatabaseCopy.h"
#include "platform/Error.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>

namespace vadev {

namespace {
// What the move must keep: every table's rows, counted and summed by key, and a file that is whole.
QList<QVariant> contentDigest(const Connection &connection)
{
    QList<QVariant> digest;
    for (const char *table : {"data", "userdb", "rz"}) {
        Statement rows(connection, QStringLiteral("SELECT count(*), total(rowid) FROM %1").arg(QLatin1String(table)));
        if (rows.step())
            digest << rows.value(0) << rows.value(1);
    }
    return digest;
}

void checkCopy(const Connection &original, const QString &copy, const QByteArray &key)
{
    Connection check;
    check.openReadOnly(copy, key);
    Statement integrity(check, QStringLiteral("PRAGMA integrity_check"));
    if (!integrity.step() || integrity.value(0).toString() != QLatin1String("ok"))
        throw Error(QStringLiteral("新密钥的账本没有通过检查，原账本没有改动"));
    if (contentDigest(check) != contentDigest(original))
        throw Error(QStringLiteral("新密钥的账本与原账本的内容不同，原账本没有改动"));
}

// A new private file beside path with from's pages under key, checked and synced; removed again on failure.
QString writeCheckedCopy(Connection &from, const QString &path, const QByteArray &key)
{
    QString temporary = createPrivateFileBeside(path);
    try {
        {
            Connection fresh;
            fresh.create(temporary, key);
            copyDatabase(from, fresh);
        }
        syncFile(temporary);
        checkCopy(from, temporary, key);
        return temporary;
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

void replaceWith(const QString &temporary, const QString &path)
{
    try {
        renameDurably(temporary, path);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}
} // namespace

bool keyOpens(const QString &path, const QByteArray &key, bool readOnly)
{
    try {
        Connection connection;
        if (readOnly)
            connection.openReadOnly(path, key);
        else
            connection.open(path, key);
        return true;
    } catch (const DbError &e) {
        if (e.kind() == DbErrorKind::Damaged)
            return false;
        throw;
    }
}

void moveLedgerToKey(const QString &path, const QByteArray &oldKey, const QByteArray &newKey,
                     const std::function<void()> &keepNewKey)
{
    // Opening rolls back a journal another copy left. The write lock then keeps every other copy from
    // committing until the new file has the name: a commit to the old file after the copy would be lost.
    Connection writer;
    writer.open(path, oldKey);
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    Connection reader;
    reader.openReadOnly(path, oldKey);
    const QString temporary = writeCheckedCopy(reader, path, newKey);
    try {
        keepNewKey();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    reader.close();
    // Another copy that has the old file open finds it moved: its next write fails instead of landing in a file
    // nobody reads.
    replaceWith(temporary, path);
    writer.exec(QStringLiteral("ROLLBACK"));
}

bool moveCopyToKey(const QString &path, const QByteArray &oldKey, const QByteArray &newKey)
{
    if (!keyOpens(path, oldKey, true))
        return false;
    Connection reader;
    reader.openReadOnly(path, oldKey);
    const QString temporary = writeCheckedCopy(reader, path, newKey);
    reader.close();
    replaceWith(temporary, path);
    return true;
}

} // namespace vadev
