/*
 * Builds the upgrade client's extra user messages, each in English, Simplified Chinese and
 * Traditional Chinese. inLanguage picks one of the three versions by upgradeLanguage. Functions
 * that take a folder, program path, file name or host then fill it into the chosen text with arg.
 * Paths go in with native separators; names and hosts go in unchanged. Line breaks inside a
 * message are single \r characters, and \r\r leaves a blank line.
 */
#include "upgrade/UpgradeNotices.h"

#include "upgrade/UpgradeTexts.h"

#include <QDir>

namespace vadev {

namespace {

// The text in the language in force: Chinese for both Chinese languages, English for every other.
QString inLanguage(const QString &english, const QString &simplified, const QString &traditional)
{
    // Every value of upgradeLanguage other than the two Chinese ones falls through to English.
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

// The language is chosen before arg runs, so each of the three versions must keep exactly one %1.
// The folder sits on its own line between \r breaks.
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

// Takes nothing to fill in. The text tells the user the program keeps running and the new version
// was not installed.
QString swapProgramNotStartedText()
{
    return inLanguage(QStringLiteral("The upgrade program could not be started, so the new version was not "
                                     "installed.\r\rThe program keeps running; please try again later."),
                      QStringLiteral("无法启动升级程序，新版本没有安装。\r\r程序将继续运行，请稍后再试。"),
                      QStringLiteral("無法啟動升級程式，新版本沒有安裝。\r\r程式將繼續執行，請稍後再試。"));
}

// Names the program file itself rather than its folder. Like the folder notice, it shows the path
// with native separators and says nothing was downloaded or changed.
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

// Asks the user to close the other copies and try again. The path shown is the program's own,
// converted to native separators.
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

// In all three versions the %1 line is followed directly by a blank line, with no sentence ending
// after the folder.
QString programFolderOpenToOthersText(const QString &folder)
{
    return inLanguage(
               QStringLiteral("The upgrade cannot be installed: other users may change the files in the "
                              "program folder\r%1\r\rNothing was downloaded or changed. Please ask your "
                              "administrator to close the folder to other users or to install the new "
                              "version."),
               QStringLiteral("无法升级：程序所在的文件夹\r%1\r允许其他用户更改其中的文件。\r\r"
                              "没有下载或更改任何文件。请由管理员取消其他用户的写入权限，或由管理员安装新版本。"),
               QStringLiteral("無法升級：程式所在的資料夾\r%1\r允許其他使用者變更其中的檔案。\r\r"
                              "沒有下載或變更任何檔案。請由管理員取消其他使用者的寫入權限，或由管理員安裝新版本。"))
        .arg(QDir::toNativeSeparators(folder));
}

// No argument: the text says only that the information had expired, so whether a newer version
// exists could not be decided.
QString infoFileOutOfDateText()
{
    return inLanguage(QStringLiteral("The upgrade information on the server is out of date (it has expired), so "
                                     "it cannot tell whether a newer version exists.\r\rNothing was downloaded "
                                     "or changed. Please try again later or contact the supplier."),
                      QStringLiteral("服务器上的升级信息已经过期，无法判断是否有新版本。\r\r"
                                     "没有下载或更改任何文件。请稍后再试，或与供应商联系。"),
                      QStringLiteral("伺服器上的升級資訊已經過期，無法判斷是否有新版本。\r\r"
                                     "沒有下載或變更任何檔案。請稍後再試，或與供應商聯絡。"));
}

// One text covers both another product and another platform, so the user is not told which of the
// two did not match.
QString infoFileForOtherProgramText()
{
    return inLanguage(QStringLiteral("The upgrade information on the server is for another program or another "
                                     "system, not for this one.\r\rNothing was downloaded or changed. Please "
                                     "contact the supplier."),
                      QStringLiteral("服务器上的升级信息是给其他程序或其他系统的，不适用于本程序。\r\r"
                                     "没有下载或更改任何文件。请与供应商联系。"),
                      QStringLiteral("伺服器上的升級資訊是給其他程式或其他系統的，不適用於本程式。\r\r"
                                     "沒有下載或變更任何檔案。請與供應商聯絡。"));
}

// Unlike the notices above, this one says only that nothing was changed, not that nothing was
// downloaded.
QString diskFullText(const QString &folder)
{
    return inLanguage(QStringLiteral("The upgrade was stopped: there is not enough free space on the disk of\r%1"
                                     "\r\rNothing was changed. Please free some space and try again."),
                      QStringLiteral("升级已停止：以下位置所在的磁盘空间不足\r%1\r\r"
                                     "没有更改任何文件。请腾出磁盘空间后再试。"),
                      QStringLiteral("升級已停止：以下位置所在的磁碟空間不足\r%1\r\r"
                                     "沒有變更任何檔案。請騰出磁碟空間後再試。"))
        .arg(QDir::toNativeSeparators(folder));
}

// The name is inserted unchanged, with no separator conversion. The Chinese versions quote it with
// “” and 「」 instead of straight quotes.
QString releaseFileTooLargeText(const QString &name)
{
    return inLanguage(QStringLiteral("The upgrade was stopped: the file \"%1\" from the server is larger than the "
                                     "signed upgrade information says.\r\rNothing was changed. Please contact "
                                     "the supplier."),
                      QStringLiteral("升级已停止：服务器上的文件“%1”比签名的升级信息所写的大小更大。\r\r"
                                     "没有更改任何文件。请与供应商联系。"),
                      QStringLiteral("升級已停止：伺服器上的檔案「%1」比簽名的升級資訊所寫的大小更大。\r\r"
                                     "沒有變更任何檔案。請與供應商聯絡。"))
        .arg(name);
}

// The 2 GB written into all three texts matches largestReleaseFile in the information check, so
// changing that cap means changing these strings too.
QString releaseFileOverCapText(const QString &name)
{
    return inLanguage(QStringLiteral("The upgrade was stopped: the file \"%1\" from the server is larger than any "
                                     "upgrade file may be (2 GB).\r\rNothing was changed. Please contact the "
                                     "supplier."),
                      QStringLiteral("升级已停止：服务器上的文件“%1”超过了升级文件允许的最大大小（2 GB）。\r\r"
                                     "没有更改任何文件。请与供应商联系。"),
                      QStringLiteral("升級已停止：伺服器上的檔案「%1」超過了升級檔案允許的最大大小（2 GB）。\r\r"
                                     "沒有變更任何檔案。請與供應商聯絡。"))
        .arg(name);
}

// The text ties the time limit to the file's size. The name is inserted as given.
QString downloadTooSlowText(const QString &name)
{
    return inLanguage(QStringLiteral("The upgrade was stopped: the file \"%1\" did not arrive in the time allowed "
                                     "for its size.\r\rNothing was changed. Please try again later."),
                      QStringLiteral("升级已停止：文件“%1”没有在其大小所允许的时间内下载完毕。\r\r"
                                     "没有更改任何文件。请稍后再试。"),
                      QStringLiteral("升級已停止：檔案「%1」沒有在其大小所允許的時間內下載完畢。\r\r"
                                     "沒有變更任何檔案。請稍後再試。"))
        .arg(name);
}

// A single line with no \r breaks. The host is inserted as given, and every language states that
// the connection is HTTPS.
QString passwordGoesOnlyToText(const QString &host)
{
    return inLanguage(QStringLiteral("The password is sent only to %1, over an encrypted connection (HTTPS)."),
                      QStringLiteral("密码只通过加密连接（HTTPS）发送给 %1。"),
                      QStringLiteral("密碼只透過加密連線（HTTPS）傳送給 %1。"))
        .arg(host);
}

} // namespace vadev
