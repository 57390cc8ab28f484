#pragma once

#include <QString>
#include <QStringList>

namespace vadev {

// What the program was asked to do on its command line. Qt's own options (-platform, -style, ...) and the
// restart parameter after an upgrade are not ours and are let through.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool userDataFolder = false; // keep the ledger in the user's data folder (the menu entry starts it so)
    QString unknown;             // the first option of ours that is not known
};

ProgramOptions parseProgramOptions(const QStringList &arguments); // without the program's own name
QString usageText();
QString versionText();

} // namespace vadev
