/*
 * Sets the application's name, icon, translations and fonts, then builds the main and sign-in
 * windows, opens the working ledger and runs the event loop. The data module is held in
 * runProgram's scope, so it outlasts the event loop and is destroyed when runProgram returns.
 */
#include "app/Startup.h"

#include "app/CommandLine.h"
#include "app/TMainForm.h"
#include "app/WorkingLedger.h"
#include "data/Tdmfm.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "resources/ProgramIcon.h"
#include "users/DesktopEntry.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace vadev {

void installChineseTranslations(QApplication &app)
{
    // The translator is parented to the application and lives as long as it. If the Qt Chinese
    // catalogue does not load, it is simply not installed.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void useProgramFonts(QApplication &app)
{
    // Ask for Chinese families by name so that Linux never falls back to Japanese glyph shapes.
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC")});
    app.setFont(font);
}

int runProgram(QApplication &app, bool upgradeChecks, bool desktopShortcut)
{
    setDesktopEntryWanted(desktopShortcut);
    QApplication::setApplicationName(productName());
    QApplication::setOrganizationName(QStringLiteral("vorvik"));
    QApplication::setWindowIcon(programIcon());
    installChineseTranslations(app);
    useProgramFonts(app);
    // The restart parameter after an upgrade makes a normal start.
    const ProgramOptions options = parseProgramOptions(QApplication::arguments().mid(1));
    if (options.userDataFolder) {
        QString error;
        const QString folder = userDataFolder(&error);
        // A user data folder that is missing or cannot be made current ends the run with status 1;
        // the error goes both to a dialog and to stderr.
        if (folder.isEmpty() || !QDir::setCurrent(folder)) {
            showError(nullptr, error);
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    TMainForm mainForm;
    Tloginfm login(&mainForm);
    QString message;
    // Opened after both windows exist. On failure the message goes to stderr and the run ends with
    // status 1 before any window is shown.
    const std::unique_ptr<Tdmfm> dataModule = openWorkingLedger(nullptr, &message);
    if (!dataModule) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return 1;
    }
    mainForm.setUpgradeChecks(upgradeChecks);
    // The sign-in window is only handed over here; the main window decides when to show it.
    mainForm.setLoginWindow(&login);
    mainForm.show();
    return app.exec();
}

} // namespace vadev
