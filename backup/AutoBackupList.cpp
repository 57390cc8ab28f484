/*
 * Lists the automatic backups beside a ledger, newest first, and formats the line counts the
 * backup window shows for them.
 */
#include "backup/AutoBackupList.h"

#include "backup/AutoBackup.h"
#include "data/LedgerFile.h"
#include "platform/Error.h"

#include <QLocale>

namespace vadev {

QList<ListedBackup> autoBackupsOf(const QString &ledger)
{
    const QString folder = AutoBackup::folderFor(ledger);
    QList<ListedBackup> listed;
    for (const QDate &day : AutoBackup::datesIn(folder))
        listed << ListedBackup{day, AutoBackup::fileIn(folder, day)};
    return listed;
}

qint64 linesInBackup(const QString &path, const QByteArray &key)
{
    try {
        return linesInBackupFile(path, key);
    } catch (const Error &) {
        return -1; // listed all the same: choosing it says why it cannot be restored
    }
}

QString listedLinesText(std::optional<qint64> lines)
{
    if (!lines)
        return QStringLiteral("正在读取…");
    // The count is grouped in the Chinese locale, so 12345 lines reads as "12,345 行".
    return *lines < 0 ? QStringLiteral("无法读取")
                      : QStringLiteral("%1 行").arg(QLocale(QLocale::Chinese, QLocale::China).toString(*lines));
}

} // namespace vadev
