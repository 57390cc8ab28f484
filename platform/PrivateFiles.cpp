/*
 * Creates private temporary files beside a target and uses them to replace the target whole. The
 * platform calls createPrivateFile, syncFile and renameDurably do the system work. writeReplacing
 * runs in a fixed order: create, let the caller write, sync, then rename.
 */
#include "platform/PrivateFiles.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace vadev {

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString createPrivateFileBeside(const QString &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo info(target);
    // Each try adds 8 characters drawn from the 62 letters and digits, e.g. "a.ledger" becomes
    // "a.ledger.k3Fq9ZaB"; createPrivateFile returns false only for a taken name, so up to 100
    // fresh names are tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 8; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        QString path = info.absolutePath() + QLatin1Char('/') + info.fileName() + QLatin1Char('.') + suffix;
        if (createPrivateFile(path))
            return path;
    }
    // After 100 taken names the failure is reported with the system's "file exists" text.
    throw Error(QStringLiteral("“%1”：%2").arg(target, systemErrorText(EEXIST)));
}

void writeReplacing(const QString &target, const std::function<void(const QString &temporaryFile)> &write)
{
    const QString temporary = createPrivateFileBeside(target);
    try {
        write(temporary);
        // Syncing before the rename means the name never points at data that is not yet on disk.
        syncFile(temporary);
        renameDurably(temporary, target);
    } catch (...) {
        // Any exception, including one from the caller's write, removes the temporary file and is
        // rethrown unchanged.
        QFile::remove(temporary);
        throw;
    }
}

} // namespace vadev
