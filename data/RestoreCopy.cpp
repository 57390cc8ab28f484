#include "data/RestoreCopy.h"

#include "platform/Error.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vadev {

namespace {
const QString folderInfix = QStringLiteral(".restore-");

// The engine's logs that belong to a database file: while one of them holds anything, part of the ledger may be
// in it rather than in the file.
QString unfinishedLogBeside(const QString &source)
{
    for (const char *suffix : {"-wal", "-journal"}) {
        const QFileInfo log(source + QLatin1String(suffix));
        if (log.exists() && log.size() > 0)
            return log.filePath();
    }
    return {};
}

void refuseUnfinishedLog(const QString &source)
{
    const QString log = unfinishedLogBeside(source);
    if (!log.isEmpty())
        throw Error(QStringLiteral("“%1”旁边有未写完的日志文件“%2”：这个数据库可能正被另一个程序使用，或者上次没有"
                                   "正常关闭，单独这个文件不是完整的账本。请先用那个程序把它正常关闭再恢复。")
                        .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(log)));
}

void copyContent(const QString &source, const QString &target)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取“%1”：%2").arg(QDir::toNativeSeparators(source), from.errorString()));
    if (!createPrivateFile(target))
        throw Error(QStringLiteral("无法建立临时文件“%1”").arg(QDir::toNativeSeparators(target)));
    QFile to(target);
    if (!to.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), to.errorString()));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(buffer.data(), buffer.size());
        if (got < 0)
            throw Error(QStringLiteral("无法读取“%1”：%2").arg(QDir::toNativeSeparators(source), from.errorString()));
        if (got == 0)
            break;
        if (to.write(buffer.constData(), got) != got)
            throw Error(QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), to.errorString()));
    }
    if (!to.flush())
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), to.errorString()));
}
} // namespace

RestoreCopy::RestoreCopy(const QString &source, const QString &ledger)
    : m_folder(QFileInfo(ledger).absoluteFilePath() + folderInfix + QStringLiteral("XXXXXX"))
{
    if (!m_folder.isValid())
        throw Error(QStringLiteral("无法在“%1”旁建立临时文件夹：%2")
                        .arg(QDir::toNativeSeparators(QFileInfo(ledger).absoluteFilePath()), m_folder.errorString()));
    // Made with the owner's rights alone already; said again, as the copy holds what the ledger holds.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    refuseUnfinishedLog(source);
    m_path = m_folder.filePath(QFileInfo(source).fileName());
    copyContent(source, m_path);
    // A log that appeared while the file was read may hold part of what was copied: the copy is not to be trusted.
    refuseUnfinishedLog(source);
}

QString RestoreCopy::folderPattern(const QString &ledgerFileName)
{
    return QRegularExpression::escape(ledgerFileName) + QRegularExpression::escape(folderInfix) +
           QStringLiteral("[A-Za-z0-9]{6}");
}

} // namespace vadev
