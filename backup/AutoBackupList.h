#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vadev {

// One of the automatic backups in the 备份 folder beside a ledger.
struct ListedBackup {
    QDate day;
    QString path;
};

// The automatic backups of the ledger, newest first; only the folder is read.
QList<ListedBackup> autoBackupsOf(const QString &ledger);

// The number of lines in a backup read under key, or -1 when it cannot be read with it. Reads the file: run it off
// the window's thread.
qint64 linesInBackup(const QString &path, const QByteArray &key);

// How the backup window lists one's lines: the count, or why it has none (-1: unreadable; nothing: being read).
QString listedLinesText(std::optional<qint64> lines);

} // namespace vadev
