#include "app/WorkingLedger.h"

#include "data/LedgerFile.h"
#include "data/Tdmfm.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"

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

std::unique_ptr<Tdmfm> openWorkingLedger(QWidget *parent, QString *message)
{
    const QString folder = QDir::currentPath();
    try {
        if (!Tdmfm::keptOnServer(folder) && !QFileInfo::exists(QString::fromUtf8(ledgerFileName))) {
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
                ledgerFile()->create(QString::fromUtf8(ledgerFileName));
            } catch (const Error &e) {
                throw Error(QStringLiteral("无法在文件夹“%1”中新建账本。请检查这个文件夹是否可写、磁盘是否已满。\n(%2)")
                                .arg(QDir::toNativeSeparators(folder), e.message()));
            }
            QFile::setPermissions(QString::fromUtf8(ledgerFileName), ownerOnly);
        }
        return Tdmfm::openIn(QStringLiteral("."));
    } catch (const Error &e) {
        *message = e.message();
        showError(parent, e.message());
        return nullptr;
    }
}

} // namespace vadev
