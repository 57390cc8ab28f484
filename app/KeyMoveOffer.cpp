/*
 * Offers an administrator the move of a ledger still under the old default key, and carries the
 * move out. applies checks the conditions and the per-desk list of ledger paths already asked
 * about. run records the path first, then asks, rewrites the main file, reopens the data module,
 * and re-keys each companion copy. A companion that fails is collected in a list rather than
 * stopping the run.
 */
#include "app/KeyMoveOffer.h"

#include "backup/AutoBackup.h"
#include "data/LedgerFile.h"
#include "data/LedgerKeys.h"
#include "data/Tdmfm.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace vadev {

namespace {
// This settings value holds absolute ledger paths joined by newlines.
const QString offeredValue = QStringLiteral("keyMoveOffered");

QString ledgerId(const Tdmfm &dm)
{
    return QFileInfo(dm.databasePath()).absoluteFilePath();
}

// The copies of the ledger the program wrote under its key: the automatic backups and the kept copies.
QStringList companionsOf(const QString &ledger)
{
    QStringList files;
    const QDir backups(AutoBackup::folderFor(ledger));
    for (const QString &name : backups.entryList({QStringLiteral("*.mdb")}, QDir::Files))
        files << backups.filePath(name);
    const QFileInfo info(ledger);
    // Kept copies begin with the file name keptLedgerName gives for an empty second argument; a
    // wildcard after it finds each one, and names ending in -journal are left out.
    const QString keptPrefix = QFileInfo(keptLedgerName(ledger, {})).fileName();
    for (const QString &name : info.absoluteDir().entryList({keptPrefix + QLatin1Char('*')}, QDir::Files))
        if (!name.endsWith(QLatin1String("-journal")))
            files << info.absoluteDir().filePath(name);
    return files;
}
} // namespace

bool KeyMoveOffer::applies(const Tdmfm &dm, const QString &operatorName, const Settings &settings)
{
    return environmentKey().isEmpty() && !dm.onServer() && dm.key() == oldDefaultKey() &&
           operatorName.compare(QString::fromUtf8(administratorName), Qt::CaseInsensitive) == 0 &&
           !settings.read(offeredValue).split(QLatin1Char('\n')).contains(ledgerId(dm));
}

void KeyMoveOffer::run(QWidget *parent, Tdmfm &dm, Settings &settings, const std::function<void()> &reopened)
{
    // The path is recorded before asking, so a "no" or a closed dialog still counts as the one
    // offer.
    QStringList offered = settings.read(offeredValue).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered << ledgerId(dm);
    settings.write(offeredValue, offered.join(QLatin1Char('\n')));
    const QString question = QStringLiteral(
        "这个账本还用所有旧账本共用的公开密钥加密：拿到 data.mdb 或它的备份的人都能打开它。\n\n"
        "要改用只属于这个账本的密钥吗？账本的内容、用户和登录记录都不变。改好后会显示恢复码，请务必抄下或打印。");
    if (!askYesNo(parent, QStringLiteral("账本密钥"), question, Yes, MsgIcon::Question))
        return;
    const QString ledger = dm.databasePath();
    const QByteArray oldKey = dm.key();
    const LedgerSecret secret = LedgerSecret::generate();
    LedgerKeys keys(*services().secrets);
    // The connection is closed before the file is rewritten. Both paths below reconnect, so
    // reopened runs whether the move worked or not.
    dm.disconnect();
    try {
        // keys.keep is passed into the move rather than called after it; when moveLedgerToKey
        // throws, useKey is skipped and dm keeps the old key.
        moveLedgerToKey(ledger, oldKey, secret.databaseKey(), [&] { keys.keep(secret, ledger); });
        dm.useKey(secret.databaseKey());
    } catch (const Error &e) {
        dm.reconnect();
        reopened();
        showError(parent,
                  QStringLiteral("账本没有改用新密钥，仍然用原来的密钥，内容没有改动。\n(%1)").arg(e.message()));
        return;
    }
    dm.reconnect();
    reopened();
    QStringList notMoved;
    // A failing copy does not stop the loop; its native path and error message are listed for the
    // user to delete.
    for (const QString &file : companionsOf(ledger)) {
        try {
            moveCopyToKey(file, oldKey, secret.databaseKey());
        } catch (const Error &e) {
            notMoved << QDir::toNativeSeparators(file) + QStringLiteral("：") + e.message();
        }
    }
    announceRecoveryCode(parent, ledger, secret);
    QString done = QStringLiteral("账本已改用自己的密钥，自动备份和恢复前保存的副本也已改好。\n"
                                  "以前用“数据备份”存到别处的文件仍是旧密钥，任何人都能打开：请重新备份，"
                                  "然后删除那些旧的备份文件。");
    if (!notMoved.isEmpty())
        done += QStringLiteral("\n\n下列文件没能改用新密钥，请删除它们：\n") + notMoved.join(QLatin1Char('\n'));
    showMessage(parent, done);
}

} // namespace vadev
