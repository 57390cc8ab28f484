#include "data/sqlite/DatabaseCopy.h"

#include "data/sqlite/Connection.h"
#include "platform/PrivateFiles.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QThread>

namespace vadev {

void copyDatabase(Connection &from, Connection &to, const std::function<void(int done, int total)> &progress)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw engineError(sqlite3_errcode(to.handle()), QString::fromUtf8(sqlite3_errmsg(to.handle())), to.path());
    // The busy handlers already waited on each lock; a step that still finds one taken is tried again
    // until the same time has passed once more.
    QElapsedTimer waited;
    waited.start();
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, progress ? 2048 : -1);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE))
            progress(sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup),
                     sqlite3_backup_pagecount(backup));
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < Connection::busyTimeoutMs)
            QThread::msleep(20);
        else if (rc != SQLITE_OK)
            break;
    } while (rc != SQLITE_DONE);
    // Finishing an unfinished backup rolls the target's transaction back.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw engineError(rc, engineErrorText(rc, QString::fromUtf8(sqlite3_errstr(rc))), to.path());
}

void writeDatabaseCopy(Connection &from, const QString &target, const QByteArray &key)
{
    writeReplacing(target, [&](const QString &temporary) {
        Connection copy;
        copy.create(temporary, key);
        copyDatabase(from, copy);
    });
}

} // namespace vadev
