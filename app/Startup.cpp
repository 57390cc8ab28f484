#include "app/Startup.h"

#include "resources/ProgramIcon.h"
#include "app/TMainForm.h"
#include "data/Tdmfm.h"
#include "platform/Dialogs.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Error.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vadev {

void installChineseTranslations(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void useProgramFonts(QApplication &app)
{
    // Ask for Chinese families by name so that Linux never falls back to Japanese glyph shapes.
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    app.setFont(font);
}

int runProgram(QApplication &app)
{
    QApplication::setApplicationName(productName());
    QApplication::setOrganizationName(QStringLiteral("vorvik"));
    QApplication::setWindowIcon(programIcon());
    installChineseTranslations(app);
    useProgramFonts(app);
    // The only parameter the program reads is the restart parameter, and that start is a normal one.
    TMainForm mainForm;
    Tloginfm login(&mainForm);
    std::unique_ptr<Tdmfm> dataModule;
    try {
        dataModule = std::make_unique<Tdmfm>(QStringLiteral("data.mdb"));
    } catch (const Error &e) {
        showError(nullptr, e.message());
        return 1;
    }
    mainForm.setLoginWindow(&login);
    mainForm.show();
    return app.exec();
}

} // namespace vadev
