#include "backup/LeftoverFiles.h"

#include "backup/AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
} // namespace

QStringList removeLeftoverTemporaries(const QString &ledger, const QDateTime &notAfter)
{
    const QFileInfo info(ledger);
    const QString name = QRegularExpression::escape(info.fileName());
    QStringList removed;
    // The ledger itself (made, restored over a lost one, moved to its key) and its kept copies.
    removeIn(info.absolutePath(), temporaryOf(name + QStringLiteral("(\\.before-restore-\\d{8}-\\d{6}(-\\d+)?)?")),
             notAfter, removed);
    removeIn(AutoBackup::folderFor(ledger), temporaryOf(QStringLiteral("data-\\d{4}-\\d{2}-\\d{2}\\.mdb")), notAfter,
             removed);
    return removed;
}

} // namespace vadev
