#include "app/WorkingLedger.h"

#include "backup/LeftoverFiles.h"

#include "data/LedgerFile.h"
#include "data/LedgerKeys.h"
#include "data/Tdmfm.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vadev {

namespace {
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
} // namespace

QString userDataFolder(QString *error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = dataHome.isEmpty() ? QString() : dataHome + QStringLiteral("/vadev");
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) ||
        !QFile::setPermissions(folder, ownerOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser)) {
        if (error)
            *error =
                QStringLiteral("无法建立数据文件夹“%1”。请检查主文件夹的权限或剩余空间。")
                    .arg(QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral("~/.local/share/vadev") : folder));
        return {};
    }
    return folder;
}

QString noLedgerSentence(const QString &folder)
{
    return QStringLiteral("文件夹“%1”中没有账本文件 %2。")
        .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(ledgerFileName));
}

namespace {
// A new ledger at path under a key of its own, kept on this desk before the file needs it; its recovery code is
// shown once it is made. Tests and tools that set VADEV_DB_KEY get a ledger under that key.
QByteArray createLedger(QWidget *parent, const QString &path)
{
    if (!environmentKey().isEmpty()) {
        ledgerFile(environmentKey())->create(path);
        return environmentKey();
    }
    const LedgerSecret secret = LedgerSecret::generate();
    LedgerKeys(*services().secrets).keep(secret, path);
    ledgerFile(secret.databaseKey())->create(path);
    announceRecoveryCode(parent, path, secret);
    return secret.databaseKey();
}

// The key of the ledger at path: this desk's, the old default one, or the recovery code the user types. Without
// any, the ledger opens under the default key so that the engine says what is wrong with the file.
QByteArray keyOfLedger(QWidget *parent, const QString &path)
{
    const std::optional<LedgerKey> key = LedgerKeys(*services().secrets).obtain(parent, path, false, true);
    return key ? key->key : databaseKey();
}
} // namespace

std::unique_ptr<Tdmfm> openWorkingLedger(QWidget *parent, QString *message)
{
    const QString folder = QDir::currentPath();
    try {
        if (Tdmfm::keptOnServer(folder))
            return Tdmfm::openIn(QStringLiteral("."));
        QByteArray key;
        if (!QFileInfo::exists(QString::fromUtf8(ledgerFileName))) {
            const QString question =
                noLedgerSentence(folder) +
                QStringLiteral("\n\n要在这里新建一个空账本吗？新账本中只有管理员“%1”，初始密码为 %2，"
                               "登录后请及时修改密码。")
                    .arg(QString::fromUtf8(administratorName), QString::fromUtf8(defaultPassword));
            if (!askYesNo(parent, applicationTitle(), question, Yes)) {
                *message = noLedgerSentence(folder);
                return nullptr;
            }
            try {
                key = createLedger(parent, QString::fromUtf8(ledgerFileName));
            } catch (const Error &e) {
                throw Error(QStringLiteral("无法在文件夹“%1”中新建账本。请检查这个文件夹是否可写、磁盘是否已满。\n(%2)")
                                .arg(QDir::toNativeSeparators(folder), e.message()));
            }
            QFile::setPermissions(QString::fromUtf8(ledgerFileName), ownerOnly);
        } else {
            key = keyOfLedger(parent, QString::fromUtf8(ledgerFileName));
        }
        auto dataModule = std::make_unique<Tdmfm>(QString::fromUtf8(ledgerFileName), key);
        // What a killed backup or restore left is gone once the ledger opens; an hour's grace spares the files
        // another copy of the program is writing now.
        removeLeftoverTemporaries(dataModule->databasePath(), services().clock->now().addSecs(-3600));
        return dataModule;
    } catch (const Error &e) {
        *message = e.message();
        showError(parent, e.message());
        return nullptr;
    }
}

} // namespace vadev
