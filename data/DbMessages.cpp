/*
 * Builds the sentences a user sees when the database fails. explainDbError picks one sentence for
 * each DbErrorKind and fills in the ledger's absolute path where the sentence names the file.
 * notALedgerText builds the sentence for a file that is no ledger. Both pass their sentence
 * through withEngineText, which adds the engine's own text in brackets on a new line.
 */
#include "data/DbMessages.h"

#include <QDir>
#include <QFileInfo>

namespace vadev {

namespace {
// With an empty path the sentence names the ledger file without a path. Otherwise the path is made
// absolute and shown with the platform's separators.
QString fileName(const QString &path)
{
    return path.isEmpty()
               ? QStringLiteral("账本文件")
               : QStringLiteral("账本文件“%1”").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString withEngineText(const QString &sentence, const QString &engineText)
{
    // Example: sentence "S" and engine text "locked" give "S\n(locked)". With empty engine text
    // the sentence is returned alone, without an empty pair of brackets.
    return engineText.isEmpty() ? sentence : sentence + QStringLiteral("\n(") + engineText + QLatin1Char(')');
}
} // namespace

QString notALedgerText(const QString &path, const QString &engineText)
{
    return withEngineText(QStringLiteral("%1不是本软件的账本（缺少账本的数据表）。请换用正确的账本文件，"
                                         "或用“数据备份”恢复最近的备份。")
                              .arg(fileName(path)),
                          engineText);
}

QString explainDbError(DbErrorKind kind, const QString &engineText, const QString &path)
{
    QString sentence;
    switch (kind) {
    case DbErrorKind::NotALedger:
        // Returns at once because notALedgerText already adds the engine text; going on to the
        // shared tail would add it a second time.
        return notALedgerText(path, engineText);
    case DbErrorKind::Damaged:
        sentence = QStringLiteral("无法读取%1：数据库密钥不对，或文件已损坏。请输入这个账本建立时显示的恢复码"
                                  "；如果文件已损坏，请用“数据备份”恢复最近的备份。")
                       .arg(fileName(path));
        break;
    case DbErrorKind::Busy:
        sentence = QStringLiteral("%1正被另一个程序使用（例如另一台电脑上的本软件正在保存）。请稍等片刻再试一次。")
                       .arg(fileName(path));
        break;
    case DbErrorKind::ReadOnly:
        sentence = QStringLiteral("%1是只读的，无法保存。请检查文件和所在文件夹的权限。").arg(fileName(path));
        break;
    case DbErrorKind::Full:
        // This sentence and those for Disconnected and Other name no file, so path is not used for
        // these kinds.
        sentence = QStringLiteral("磁盘已满，无法保存。请腾出磁盘空间后再试一次。");
        break;
    case DbErrorKind::CannotOpen:
        sentence = QStringLiteral("无法打开%1。请确认文件存在、所在文件夹可以读写。").arg(fileName(path));
        break;
    case DbErrorKind::Io:
        sentence = QStringLiteral("读写%1时出错。请检查磁盘和网络共享是否正常，然后再试一次。").arg(fileName(path));
        break;
    case DbErrorKind::Disconnected:
        sentence = QStringLiteral(
            "与账本服务器的连接已断开。请检查网络和服务器，然后再试一次；刚才保存的内容请在重新连接后核对。");
        break;
    case DbErrorKind::Other:
        sentence = QStringLiteral("数据库操作没有完成。请再试一次；如果问题依旧，请把下面括号中的信息告诉技术支持。");
        break;
    }
    // Every kind except NotALedger reaches this point with its sentence set, and the engine text
    // is added once here.
    return withEngineText(sentence, engineText);
}

} // namespace vadev
