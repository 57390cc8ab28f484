/*
 * Finds the key that opens a ledger file, and keeps the secrets of new ledgers on this desk. find
 * tries keys in a fixed order: the environment key (which then stands alone), this desk's stored
 * recovery codes, the extra keys given, and last the old default key. obtain first calls find,
 * then asks the user for a recovery code until one opens the file or the user gives up.
 * announceRecoveryCode shows a warning and then the new ledger's code.
 */
#include "data/LedgerKeys.h"

#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/Services.h"

#include <QDir>
#include <QFileInfo>

namespace vadev {

QByteArray environmentKey()
{
    return qgetenv("VADEV_DB_KEY");
}

QByteArray oldDefaultKey()
{
    return QByteArrayLiteral("jetpwd.key");
}

std::optional<LedgerKey> LedgerKeys::find(const QString &path, bool readOnly, const QList<QByteArray> &alsoTry)
{
    const QByteArray fromEnvironment = environmentKey();
    // A set variable is returned without checking that it opens path, and no other source is
    // tried.
    if (!fromEnvironment.isEmpty())
        return LedgerKey{fromEnvironment, LedgerKey::Origin::Environment};
    // A DbError thrown by keyOpens leaves this loop and goes to the caller, so an unreadable file
    // ends the search.
    for (const QString &code : m_store.secrets()) {
        // A stored code that does not parse gives no secret and is skipped, so the search goes on.
        const std::optional<LedgerSecret> secret = LedgerSecret::fromRecoveryCode(code);
        if (secret && keyOpens(path, secret->databaseKey(), readOnly))
            return LedgerKey{secret->databaseKey(), LedgerKey::Origin::Desk};
    }
    for (const QByteArray &key : alsoTry)
        if (!key.isEmpty() && key != oldDefaultKey() && keyOpens(path, key, readOnly))
            return LedgerKey{key, LedgerKey::Origin::Desk};
    if (keyOpens(path, oldDefaultKey(), readOnly))
        return LedgerKey{oldDefaultKey(), LedgerKey::Origin::OldDefault};
    return std::nullopt;
}

void LedgerKeys::keep(const LedgerSecret &secret, const QString &path)
{
    m_store.keep(
        secret.fingerprint(),
        QStringLiteral("Zenlo财务软件 账本密钥：%1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        secret.recoveryCode());
}

std::optional<LedgerKey> LedgerKeys::obtain(QWidget *parent, const QString &path, bool readOnly, bool keepCode,
                                            const QList<QByteArray> &alsoTry, const QString &shownAs)
{
    if (std::optional<LedgerKey> found = find(path, readOnly, alsoTry))
        return found;
    // With an environment key set, find has already given the only answer, so the user is never
    // asked.
    if (!environmentKey().isEmpty())
        return std::nullopt;
    RecoveryCodeRequest request{
        QDir::toNativeSeparators(QFileInfo(shownAs.isEmpty() ? path : shownAs).absoluteFilePath()), {}};
    for (;;) {
        const QString typed = services().dialogs->askRecoveryCode(parent, request);
        // Input that is empty or only spaces counts as giving up, and nothing is kept.
        if (typed.trimmed().isEmpty())
            return std::nullopt;
        const std::optional<LedgerSecret> secret = LedgerSecret::fromRecoveryCode(typed);
        if (!secret) {
            // The problem text is shown by the next dialog, so the user learns why the last code
            // failed before typing again.
            request.problem = QStringLiteral("这不是一个完整的恢复码，请检查是否抄错了字。");
            continue;
        }
        if (!keyOpens(path, secret->databaseKey(), readOnly)) {
            request.problem = QStringLiteral("这个恢复码属于另一个账本，打不开这个文件。");
            continue;
        }
        // The code is kept only after it has opened the file, so a code that fails is never stored
        // on the desk.
        if (keepCode)
            keep(*secret, path);
        return LedgerKey{secret->databaseKey(), LedgerKey::Origin::RecoveryCode};
    }
}

void announceRecoveryCode(QWidget *parent, const QString &path, const LedgerSecret &secret)
{
    const QString ledger = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    showWarning(parent, QStringLiteral("账本“%1”用它自己的密钥加密，下一步显示它的恢复码，只显示这一次。\n\n"
                                       "请把恢复码抄下或打印出来，放在安全的地方。换电脑、重装系统或在另一台电脑上"
                                       "打开这个账本或它的备份时，都需要输入恢复码。\n\n"
                                       "恢复码丢失，账本和它的所有备份就再也打不开了，任何人都无法找回。")
                            .arg(ledger));
    // The warning comes first, so the user knows the code is shown only once before it appears.
    services().dialogs->showRecoveryCode(parent, ledger, secret.recoveryCode());
}

} // namespace vadev
