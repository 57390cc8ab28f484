/*
 * Reads the program's own options from the argument list and builds the version text and the
 * bilingual usage text. Arguments that are neither known options nor begin with a double dash are
 * passed over silently.
 */
#include "app/CommandLine.h"

#include "BuildConfig.h"
#include "data/LedgerFile.h"
#include "platform/BuildConfigAccess.h"

namespace vadev {

ProgramOptions parseProgramOptions(const QStringList &arguments)
{
    ProgramOptions options;
    // Repeats only set the same flags again. An unknown double-dash option is kept only when none
    // was kept before, so "--a --b" keeps "--a".
    for (const QString &argument : arguments) {
        // The short forms -h and -v are matched exactly; other single-dash arguments, such as Qt's
        // -style, fall through untouched.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            options.help = true;
        else if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            options.version = true;
        else if (argument == QLatin1String("--user-data"))
            options.userDataFolder = true;
        else if (argument.startsWith(QLatin1String("--")) && options.unknown.isEmpty())
            options.unknown = argument;
    }
    return options;
}

QString versionText()
{
    // %1 is the product name and %2 the build's version string; the trailing newline lets the text
    // be printed as it is.
    return QStringLiteral("%1 (vadev) %2\n").arg(productName(), QString::fromLatin1(build::version));
}

QString usageText()
{
    return QStringLiteral("用法: vadev [--user-data] [--help] [--version]\n"
                          "Usage: vadev [--user-data] [--help] [--version]\n"
                          "\n"
                          "%1：小商户现金账。账本是工作文件夹中的 %2；没有时程序会询问是否新建。\n"
                          "A cash-book for small shops. The ledger is %2 in the working folder; without one\n"
                          "the program asks whether to make a new, empty ledger there.\n"
                          "\n"
                          "  --user-data  使用用户数据文件夹 ~/.local/share/vadev 作为工作文件夹（菜单启动时如此）\n"
                          "               keep the ledger in the user's data folder, ~/.local/share/vadev\n"
                          "               (as the application menu starts it)\n"
                          "  --help       显示本说明 / print this help and exit\n"
                          "  --version    显示版本 / print the version and exit\n"
                          "\n"
                          "VADEV_DB_KEY  测试和工具用的账本密钥 / one key for every ledger, for tests and tools\n")
        .arg(productName(), QString::fromUtf8(ledgerFileName));
}

} // namespace vadev
