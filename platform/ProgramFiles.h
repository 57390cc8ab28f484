#pragma once

#include <QString>

#include <optional>

// What the file system allows with program files: replacing one, running one from a folder.
namespace vadev {

// Whether this user may replace the file at path: true when nothing is there yet, else only for a plain file
// the user may write to.
bool userMayReplaceFile(const QString &path);
// False when the folder lies on a volume from which no program may be started (mounted noexec).
bool volumeRunsPrograms(const QString &folder);
// Whether accounts other than its owner may create, rename or delete files in the folder (a group or
// everybody may write to it, with or without the sticky bit): a file found there may be another account's.
bool folderOpenToOthers(const QString &folder);
// The bytes this user may still write on the folder's volume; nothing when it cannot be asked.
std::optional<qint64> freeBytesForUser(const QString &folder);

// Every running copy of the program holds a shared lock on its own program file, so that an upgrade started
// by any account can see that a copy still runs. Holds it for the rest of the process (never handed to a
// started program); false when the file cannot be locked.
bool holdRunningCopyLock(const QString &programPath);
// Whether another process, of any account, holds that lock on the file (this process's own lock aside).
bool runningCopyLockedElsewhere(const QString &programPath);

} // namespace vadev
