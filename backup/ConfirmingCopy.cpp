/*
 * Copies a source file to a target after checks and an overwrite question, returning the outcome,
 * the resolved destination and a reason. The checks run in order: empty target, folder target,
 * missing source, same file, destination a folder, missing parent folder, then confirmation. The
 * caller's writer does the writing through writeReplacing.
 */
#include "backup/ConfirmingCopy.h"

#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vadev {

namespace {
using Result = ConfirmingCopy::Result;
using Outcome = ConfirmingCopy::Outcome;

Result failed(const QString &target, const QString &reason)
{
    return {Outcome::Failed, target, reason};
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

ConfirmingCopy::Result ConfirmingCopy::copy(QWidget *parent, const QString &source, const QString &target,
                                            const Writer &write)
{
    if (target.isEmpty())
        return failed(target, QStringLiteral("没有指定目标文件。"));
    QString destination = target;
    // A folder target takes the source's name, so source /a/data.mdb into /b gives /b/data.mdb.
    if (QFileInfo(target).isDir())
        destination = QDir(target).filePath(QFileInfo(source).fileName());

    if (!QFileInfo(source).isFile())
        return failed(destination, QStringLiteral("无法读取“%1”：文件不存在").arg(shown(source)));
    // Checked after resolving, so copying a file into its own folder is caught.
    if (sameFile(source, destination))
        return failed(destination, QStringLiteral("源文件和目标文件是同一个文件。"));

    const QFileInfo destinationInfo(destination);
    if (destinationInfo.isDir())
        return failed(destination, QStringLiteral("“%1”是一个文件夹。").arg(shown(destination)));
    if (!destinationInfo.absoluteDir().exists())
        return failed(destination, QStringLiteral("文件夹“%1”不存在。").arg(shown(destinationInfo.absolutePath())));
    // The question defaults to No; declining returns Declined rather than Failed so the caller can
    // tell a refusal from an error.
    if (destinationInfo.exists() &&
        !askYesNo(parent, QStringLiteral("确认文件替换"),
                  QStringLiteral("“%1”已经存在。\n要用“%2”替换它吗？").arg(shown(destination), shown(source)), No,
                  MsgIcon::Warning))
        return {Outcome::Declined, destination, QStringLiteral("没有替换已有的“%1”。").arg(shown(destination))};

    // The old target stays whole until the rename; a failure on the way removes only the temporary file.
    try {
        writeReplacing(destination, write);
    } catch (const Error &e) {
        return failed(destination, QStringLiteral("写入“%1”失败：%2").arg(shown(destination), e.message()));
    }
    return {Outcome::Copied, destination, QString()};
}

} // namespace vadev
