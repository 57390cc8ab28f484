#include "upgrade/UpgradeNotices.h"

#include "upgrade/UpgradeTexts.h"

#include <QDir>

namespace vadev {

namespace {

// The text in the language in force: Chinese for both Chinese languages, English for every other.
QString inLanguage(const QString &english, const QString &simplified, const QString &traditional)
{
    switch (upgradeLanguage()) {
    case wlChineseSimplified:
        return simplified;
    case wlChineseTraditional:
        return traditional;
    default:
        return english;
    }
}

} // namespace

QString programFolderNotWritableText(const QString &folder)
{
    return inLanguage(
               QStringLiteral("The upgrade cannot be installed: the program folder\r%1\ris not writable for "
                              "this user.\r\rNothing was downloaded or changed. Please ask your "
                              "administrator to install the new version."),
               QStringLiteral("无法升级：程序所在的文件夹\r%1\r不允许当前用户写入。\r\r没有下载或更改任何文件。"
                              "请由管理员安装新版本。"),
               QStringLiteral("無法升級：程式所在的資料夾\r%1\r不允許目前的使用者寫入。\r\r沒有下載或變更任何檔案。"
                              "請由管理員安裝新版本。"))
        .arg(QDir::toNativeSeparators(folder));
}

QString swapProgramNotStartedText()
{
    return inLanguage(QStringLiteral("The upgrade program could not be started, so the new version was not "
                                     "installed.\r\rThe program keeps running; please try again later."),
                      QStringLiteral("无法启动升级程序，新版本没有安装。\r\r程序将继续运行，请稍后再试。"),
                      QStringLiteral("無法啟動升級程式，新版本沒有安裝。\r\r程式將繼續執行，請稍後再試。"));
}

QString programFileNotReplaceableText(const QString &programPath)
{
    return inLanguage(QStringLiteral("The upgrade cannot be installed: the program file\r%1\rcannot be replaced by "
                                     "this user (it is not writable).\r\rNothing was downloaded or changed. Please "
                                     "ask your administrator to install the new version."),
                      QStringLiteral("无法升级：程序文件\r%1\r不允许当前用户替换（没有写入权限）。\r\r"
                                     "没有下载或更改任何文件。请由管理员安装新版本。"),
                      QStringLiteral("無法升級：程式檔案\r%1\r不允許目前的使用者替換（沒有寫入權限）。\r\r"
                                     "沒有下載或變更任何檔案。請由管理員安裝新版本。"))
        .arg(QDir::toNativeSeparators(programPath));
}

QString programRunningElsewhereText(const QString &programPath)
{
    return inLanguage(QStringLiteral("The upgrade cannot be installed now: the program\r%1\ris also running in "
                                     "another window or for another user.\r\rNothing was downloaded or changed. "
                                     "Please close the other copies and try again."),
                      QStringLiteral("现在无法升级：程序\r%1\r还在另一个窗口或由另一个用户运行。\r\r"
                                     "没有下载或更改任何文件。请关闭其他正在运行的程序后再试。"),
                      QStringLiteral("現在無法升級：程式\r%1\r還在另一個視窗或由另一個使用者執行。\r\r"
                                     "沒有下載或變更任何檔案。請關閉其他正在執行的程式後再試。"))
        .arg(QDir::toNativeSeparators(programPath));
}

} // namespace vadev
