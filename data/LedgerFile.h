#pragma once

#include "data/LedgerSummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace vadev {

inline constexpr const char *administratorName = "超级管理员";
inline constexpr const char *defaultPassword = "602";
// The ledger's file name in its folder.
inline constexpr const char *ledgerFileName = "data.mdb";

// The key tests and tools use: VADEV_DB_KEY in the environment, else the old default key (LedgerKeys.h). The
// program itself opens each ledger with the key of its own that this desk holds.
QByteArray databaseKey();

// A file offered to replace the ledger, opened once: what is checked is what is copied, even if the file at its
// path is replaced meanwhile.
class RestoreSource {
public:
    virtual ~RestoreSource() = default;
    // Why it may not become the ledger, or an empty text when it is a whole ledger of this program: exactly the
    // program's tables and columns and no other objects, every page intact, every password a hash of ours whose
    // cost is no higher than ours.
    virtual QString problem() = 0;
    // What the source holds (after problem() said nothing), read as problem() read it.
    virtual LedgerSummary summary() = 0;
    // Replaces the ledger at ledger with this source (after problem() said nothing): a copy of the current ledger
    // is kept under keptLedgerName first, then the ledger takes the source's content in one step that other
    // copies of the program see whole, before or after. Returns the kept copy's path (empty when there was no
    // ledger to keep); throws Error, the ledger as it was.
    virtual QString restoreOver(const QString &ledger, const QDateTime &when) = 0;
    // restoreOver tells progress(done, total) how far the copy into the ledger has come, from the thread it runs on.
    void reportProgressTo(std::function<void(int done, int total)> progress) { m_progress = std::move(progress); }

protected:
    std::function<void(int done, int total)> m_progress;
};

// What only a ledger kept in a file of its own offers: making one, a consistent copy for a backup and the
// restore. Every file it writes is private to the user.
class LedgerFile {
public:
    virtual ~LedgerFile() = default;
    // A new ledger at path (which must not exist yet) with the administrator's account; never half-made.
    virtual void create(const QString &path) = 0;
    // A consistent copy of the ledger at ledger into the new, empty file target, while other copies of the
    // program may go on writing the ledger.
    virtual void copy(const QString &ledger, const QString &target) = 0;
    // Opens a restore source under sourceKey (the ledger's own key when empty); a file that cannot be opened at
    // all is reported by its problem(). The restore writes the ledger and its kept copy under the ledger's key.
    // path is a file nobody else uses (a RestoreCopy of what the user chose, a backup just written): one the
    // engine keeps in its write-ahead mode is put in the ledger's journal mode first; no other file is written.
    virtual std::unique_ptr<RestoreSource> openRestoreSource(const QString &path, const QByteArray &sourceKey) = 0;
    std::unique_ptr<RestoreSource> openRestoreSource(const QString &path) { return openRestoreSource(path, {}); }
    // What the ledger at ledger holds now, read through a read-only connection of its own (any thread).
    virtual LedgerSummary summary(const QString &ledger) = 0;
};

// The file engine with the given key.
std::unique_ptr<LedgerFile> ledgerFile(const QByteArray &key = databaseKey());

// How many lines the backup file at path holds, read without writing it: backups are files whatever engine keeps
// the ledger. Throws DbError when it cannot be read with key.
qint64 linesInBackupFile(const QString &path, const QByteArray &key);

// The dated name under which a ledger replaced at when is kept beside it: data.mdb.before-restore-YYYYMMDD-HHMMSS.
QString keptLedgerName(const QString &ledger, const QDateTime &when);

} // namespace vadev
