#pragma once

#include "swap/SwapFolder.h"

#include <QString>
#include <QStringList>

// Where an upgrade keeps its files on disk: the hidden ".uTMP" copies beside the program and the place the
// swap program is written to.
namespace vadev {

inline constexpr const char *upgradeTempSuffix = upswap::handOverSuffix;

// The file-name part of a release file's address when it can name a file beside the program; empty when it
// cannot (nothing, "." or "..", a control character, or too long for the file system together with ".uTMP").
QString releaseFileName(const QString &url);
// programFolder + "/" + name + ".uTMP".
QString upgradeTempFile(const QString &programFolder, const QString &name);
// The ".uTMP" files in the folder, as full paths.
QStringList upgradeTempFiles(const QString &programFolder);
// Deletes every ".uTMP" file of the folder; returns how many could not be deleted.
int removeUpgradeTempFiles(const QString &programFolder);
// Whether files can be created, renamed and deleted in the folder by this user (probed, so read-only mounts
// and access rules all count).
bool folderWritable(const QString &folder);
// Whether a process other than this one runs the program file: the swap program would wait for it in vain.
bool programRunningElsewhere(const QString &programPath);

} // namespace vadev
