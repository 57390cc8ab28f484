#pragma once

#include <QString>

// What the file system allows with program files: replacing one, running one from a folder.
namespace vadev {

// Whether this user may replace the file at path: true when nothing is there yet, else only for a plain file
// the user may write to.
bool userMayReplaceFile(const QString &path);
// False when the folder lies on a volume from which no program may be started (mounted noexec).
bool volumeRunsPrograms(const QString &folder);

} // namespace vadev
