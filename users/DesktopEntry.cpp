#include "users/DesktopEntry.h"

#include "data/Tdmfm.h"
#include "platform/BuildConfigAccess.h"
#include "platform/DesktopShortcut.h"
#include "resources/ProgramIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vadev {

namespace {
bool entryWanted = true;
}

void setDesktopEntryWanted(bool wanted)
{
    entryWanted = wanted;
}

bool writeDesktopEntry()
{
    if (!entryWanted)
        return false;
    DesktopShortcut shortcut;
    shortcut.name = productName();
    shortcut.program = QCoreApplication::applicationFilePath();
    // The shortcut starts the program where the ledger it opened lives, which need not be the program's folder.
    const Tdmfm *dm = Tdmfm::instance();
    shortcut.workingDirectory =
        (dm ? QFileInfo(dm->databasePath()).absolutePath() : QDir::currentPath()) + QLatin1Char('/');
    shortcut.icon = programIconImage(256);
    shortcut.iconName = QStringLiteral("zenlo-vadev");
    return writeDesktopShortcut(shortcut);
}

} // namespace vadev
