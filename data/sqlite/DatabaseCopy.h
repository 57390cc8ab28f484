#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vadev {

class Connection;

// Copies every page of from's database into to's through the engine's online backup. The source is read
// under its shared lock in one step, so no commit of another connection can land half-way through the copy;
// the target is written in one transaction of its own, so its readers see its old content or the copy, never
// a mix, and a crash on the way leaves its journal to put the old content back. Throws DbError; a source or
// target another connection keeps locked beyond the busy timeout fails with the engine's "database is locked".
// With progress, the pages go over in steps and progress(done, total) is told after each; the source must then be
// held in a read transaction of its own (a restore source is), or a commit of another copy restarts the copy.
void copyDatabase(Connection &from, Connection &to, const std::function<void(int done, int total)> &progress = {});

// A consistent copy of from's database as a private file at target: written beside it under a temporary name,
// synced and then renamed over it in one step, so target is whole: the copy, or what it was before.
void writeDatabaseCopy(Connection &from, const QString &target, const QByteArray &key);

} // namespace vadev
