/*
 * Answers POSIX questions about files and volumes through stat and statvfs: whether a file may be
 * overwritten, whether a volume lets programs run, whether a folder is writable by group or
 * others, and how much space an unprivileged user may fill.
 */
#include "platform/ProgramFiles.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vadev {

bool userMayReplaceFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && ::access(name.constData(), W_OK) == 0;
}

bool volumeRunsPrograms(const QString &folder)
{
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return (info.f_flag & ST_NOEXEC) == 0;
}

bool folderOpenToOthers(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::optional<qint64> freeBytesForUser(const QString &folder)
{
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace vadev
