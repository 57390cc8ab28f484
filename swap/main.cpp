// The swap program: finishes an upgrade after the program has ended. Started by the program as
//   Upgrader3.exe PROGRAM_PATH +RESTART_PARAMS METHOD_DIGIT
#include "CommandLine.h"
#include "Process.h"
#include "Swap.h"
#include "SwapFolder.h"
#include "VerifiedList.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char *const caption = "Upgrader v3.4";
const char *const description = "升级助手：由程序在升级时启动，等程序退出后换上新下载的文件，再重新启动程序。";

// Started by hand: say what the program is for, on a desktop also in a message window.
void showInformation()
{
    std::cerr << caption << ": " << description << "\n";
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return;
    const std::string title = std::string("--title=") + caption;
    const std::string text = std::string("--text=") + description;
    const std::vector<std::vector<std::string>> viewers = {
        {"/usr/bin/zenity", "--info", title, text},
        {"/usr/bin/kdialog", "--title", caption, "--msgbox", description},
        {"/usr/bin/xmessage", "-center", std::string(caption) + ": " + description},
    };
    for (const auto &viewer : viewers) {
        const std::vector<std::string> arguments(viewer.begin() + 1, viewer.end());
        if (upswap::start(viewer.front(), arguments) > 0)
            return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        showInformation();
        return 0;
    }
    const auto request = upswap::parseArguments(arguments);
    if (!request) {
        showInformation();
        return 2;
    }
    const int status = upswap::run(*request, upswap::readOwnVerifiedList(), upswap::waitLimit(), std::cerr);
    // Written out for this one upgrade: nothing is left behind in the temporary folder.
    upswap::removeOwnFolder();
    return status;
}
