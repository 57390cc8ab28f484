#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace vadev {

// Files that hold the ledger (the ledger itself, backups, restore copies) are readable by their owner only,
// and every rename that puts one in place is made durable: the file's data first, then its folder.
// The system's own calls live in posix/PrivateFiles.cpp and windows/PrivateFiles.cpp.

// A new, empty file at path that only its owner may open (mode 0600; on Windows an access list of the user
// alone), made exclusively, so no link or earlier file is ever followed. False when the name is taken;
// throws vadev::Error with the system's reason for any other failure.
bool createPrivateFile(const QString &path);
// Such a file beside target under a fresh name (target's name + "." + random letters). Returns its path;
// throws vadev::Error.
QString createPrivateFileBeside(const QString &target);

// The content of a private file, or nothing when there is none at path. Throws vadev::Error with the reason when
// path is a link, not a plain file, another account's file or one that others may read or write: what it holds
// could have been put there by someone else.
std::optional<QByteArray> readPrivateFile(const QString &path);

// True when both paths name one file: the same device and file number, so a hard link or another path to the
// file counts, which comparing names would miss. False when either is missing.
bool sameFile(const QString &first, const QString &second);

// Forces a file's data to disk; throws vadev::Error with the system's reason.
void syncFile(const QString &path);
// Forces the folder that holds path to disk, so that a rename or deletion in it survives a power cut.
void syncFolderOf(const QString &path);
// Renames from over to in one step (a file at to is replaced), then syncs the folder; throws vadev::Error with
// the system's reason.
void renameDurably(const QString &from, const QString &to);

// Gives the file at from the name to, which must not exist (another file there is never replaced), then syncs
// the folder; throws vadev::Error with the system's reason.
void renameNoReplace(const QString &from, const QString &to);

// Writes target whole or not at all: write fills a new private file beside it (its path is given), which is then
// synced and renamed over target. On any failure the temporary file is removed and target stays as it was.
void writeReplacing(const QString &target, const std::function<void(const QString &temporaryFile)> &write);

// The permissions a new file gets from the user's umask (0666 without the umask's bits); on Windows, which has
// no umask, read and write for the owner.
QFileDevice::Permissions newFilePermissions();

// The C library's text for an errno value ("No space left on device").
QString systemErrorText(int error);

} // namespace vadev
