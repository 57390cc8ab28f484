#include "upgrade/UpgradeNotices.h"

#include "upgrade/UpgradeTexts.h"

#include <QDir>

namespace vadev {

namespace {

enum class Script { English, Simplified, Traditional };

Script script()
{
    switch (upgradeLanguage()) {
    case wlChineseSimplified:
        return Script::Simplified;
    case wlChineseTraditional:
        return Script::Traditional;
    default:
        return Script::English;
    }
}

} // namespace

QString programFolderNotWritableText(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    switch (script()) {
    case Script::Simplified:
        return QStringLiteral("无法升级：程序所在的文件夹\r%1\r不允许当前用户写入。\r\r没有下载或更改任何文件。"
                              "请由管理员安装新版本。")
            .arg(shown);
    case Script::Traditional:
        return QStringLiteral("無法升級：程式所在的資料夾\r%1\r不允許目前的使用者寫入。\r\r沒有下載或變更任何檔案。"
                              "請由管理員安裝新版本。")
            .arg(shown);
    case Script::English:
        break;
    }
    return QStringLiteral("The upgrade cannot be installed: the program folder\r%1\ris not writable for this "
                          "user.\r\rNothing was downloaded or changed. Please ask your administrator to install "
                          "the new version.")
        .arg(shown);
}

QString swapProgramNotStartedText()
{
    switch (script()) {
    case Script::Simplified:
        return QStringLiteral("无法启动升级程序，新版本没有安装。\r\r程序将继续运行，请稍后再试。");
    case Script::Traditional:
        return QStringLiteral("無法啟動升級程式，新版本沒有安裝。\r\r程式將繼續執行，請稍後再試。");
    case Script::English:
        break;
    }
    return QStringLiteral("The upgrade program could not be started, so the new version was not "
                          "installed.\r\rThe program keeps running; please try again later.");
}

} // namespace vadev
