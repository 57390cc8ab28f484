#include "backup/LeftoverFiles.h"

#include "backup/AutoBackup.h"
#include "data/RestoreCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vadev {

namespace {
// The temporary names createPrivateFileBeside gives, for targets named by targetPattern.
QRegularExpression temporaryOf(const QString &targetPattern)
{
    return QRegularExpression(QStringLiteral("^%1\\.[A-Za-z0-9]{8}(-journal)?$").arg(targetPattern));
}

void removeIn(const QString &folder, const QRegularExpression &pattern, const QDateTime &notAfter, QStringList &removed)
{
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(file.fileName()).hasMatch() || file.lastModified() > notAfter)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            removed << file.absoluteFilePath();
    }
}
// A restore's private copy of its source, with what the engine made beside it there: left alone while anything in
// it is newer than notAfter, as another copy of the program may be restoring from it now.
void removeFoldersIn(const QString &folder, const QRegularExpression &pattern, const QDateTime &notAfter,
                     QStringList &removed)
{
    const QDir dir(folder);
    for (const QFileInfo &found : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (found.isSymLink() || !pattern.match(found.fileName()).hasMatch() || found.lastModified() > notAfter)
            continue;
        const QDir inside(found.absoluteFilePath());
        const QFileInfoList files = inside.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        if (std::any_of(files.begin(), files.end(),
                        [&](const QFileInfo &file) { return file.lastModified() > notAfter; }))
            continue;
        if (QDir(found.absoluteFilePath()).removeRecursively())
            removed << found.absoluteFilePath();
    }
}
} // namespace

QStringList removeLeftoverTemporaries(const QString &ledger, const QDateTime &notAfter)
{
    const QFileInfo info(ledger);
    const QString name = QRegularExpression::escape(info.fileName());
    QStringList removed;
    // The ledger itself (made, restored over a lost one, moved to its key) and its kept copies.
    removeIn(info.absolutePath(), temporaryOf(name + QStringLiteral("(\\.before-restore-\\d{8}-\\d{6}(-\\d+)?)?")),
             notAfter, removed);
    removeFoldersIn(info.absolutePath(),
                    QRegularExpression(QStringLiteral("^%1$").arg(RestoreCopy::folderPattern(info.fileName()))),
                    notAfter, removed);
    removeIn(AutoBackup::folderFor(ledger), temporaryOf(QStringLiteral("data-\\d{4}-\\d{2}-\\d{2}\\.mdb")), notAfter,
             removed);
    return removed;
}

} // namespace vadev
