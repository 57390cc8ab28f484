#include "app/CommandLine.h"
#include "app/Startup.h"
#include "platform/ProgramFiles.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Help and version are answered before anything needs a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const vadev::ProgramOptions options = vadev::parseProgramOptions(arguments);
    if (options.help || options.version) {
        std::fputs((options.help ? vadev::usageText() : vadev::versionText()).toUtf8().constData(), stdout);
        if (options.version && !VADEV_SELF_UPGRADE)
            std::fputs("自动升级：关闭（由系统的软件包管理器升级）\n"
                       "Self-upgrade: off (upgrades come from the system's package manager)\n",
                       stdout);
        if (options.version && !VADEV_DESKTOP_SHORTCUT)
            std::fputs("桌面快捷方式：不写入（由软件包的菜单项启动）\n"
                       "Desktop shortcut: off (the package's menu entry starts the program)\n",
                       stdout);
        return 0;
    }
    if (!options.unknown.isEmpty()) {
        std::fprintf(stderr, "vadev: 未知选项 / unknown option %s\n\n", options.unknown.toLocal8Bit().constData());
        std::fputs(vadev::usageText().toUtf8().constData(), stderr);
        return 2;
    }
    QApplication app(argc, argv);
    // Every running copy holds it, so that an upgrade started by any account sees this one.
    vadev::holdRunningCopyLock(QCoreApplication::applicationFilePath());
    vadev::useWindowDialogs();
    // A program installed from a package is upgraded by the package manager and never asks the server.
    return vadev::runProgram(app, VADEV_SELF_UPGRADE != 0, VADEV_DESKTOP_SHORTCUT != 0);
}
