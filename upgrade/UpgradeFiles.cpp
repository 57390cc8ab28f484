/*
 * Names and finds the temporary release copies an upgrade writes beside the program, using the
 * suffix from the swap folder code. It also checks two conditions before a swap: that the program
 * folder accepts new files, and that no other process runs the program.
 */
#include "upgrade/UpgradeFiles.h"

#include "swap/Process.h"
#include "upgrade/upUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace vadev {

QString releaseFileName(const QString &url)
{
    QString name = URLToFileName(url);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // Control characters below 32 and DEL are rejected.
    for (const QChar c : name)
        if (c.unicode() < 32 || c == QChar(0x7f))
            return {};
    // The limit counts bytes in the file system's encoding plus the suffix, so names with
    // multibyte characters reach it with fewer characters.
    if (QFile::encodeName(name).size() + qsizetype(qstrlen(upgradeTempSuffix)) > 255)
        return {};
    return name;
}

QString upgradeTempFile(const QString &programFolder, const QString &name)
{
    return QDir(programFolder).filePath(name + QLatin1String(upgradeTempSuffix));
}

QStringList upgradeTempFiles(const QString &programFolder)
{
    QStringList paths;
    const QDir dir(programFolder);
    // The Hidden flag is needed to list names that begin with a dot; the result holds files only,
    // sorted by name.
    const auto entries = dir.entryList({QStringLiteral("*") + QLatin1String(upgradeTempSuffix)},
                                       QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        paths << dir.filePath(entry);
    return paths;
}

int removeUpgradeTempFiles(const QString &programFolder)
{
    int left = 0;
    for (const QString &path : upgradeTempFiles(programFolder))
        if (!QFile::remove(path))
            ++left;
    return left;
}

bool folderWritable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vadev-upgrade-XXXXXX")));
    // The probe file is removed again when probe goes out of scope.
    return probe.open();
}

bool programRunningElsewhere(const QString &programPath)
{
    // Passing this process's id leaves the current process out of the search.
    return upswap::isRunBySomeProcess(QFile::encodeName(programPath).toStdString(),
                                      pid_t(QCoreApplication::applicationPid()));
}

} // namespace vadev
