// Saves pictures of the program's windows for review and for the README:
//   vadev-shots OUTPUT_FOLDER   (run in a folder that holds data.mdb)
#include "app/AppearanceCommands.h"
#include "app/MonthEndCommands.h"
#include "app/Skins.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "grid/LedgerGrid.h"
#include "ledger/EntryController.h"
#include "ledger/EntryPanel.h"
#include "monthend/windows/CsvImportWindow.h"
#include "monthend/windows/MonthTotalsWindow.h"
#include "monthend/windows/UnitBalancesWindow.h"
#include "platform/QtDialogs.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "report/GridPrintDocument.h"
#include "report/PrintExportActions.h"
#include "report/TExportProgress.h"
#include "report/TPrintGrid.h"
#include "report/TPrintPreview.h"
#include "upgrade/TupSelfUpgraderPasswordForm.h"
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"
#include "users/Tchangepassfm.h"
#include "users/Tloginfm.h"
#include "users/Tuserglfm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
// Five rounds of event processing let pending layouts, paints and already-due timers run before a
// window is grabbed; it does not wait for any time to pass.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Writes FOLDER/NAME.png from the widget's own rendering and prints one saved or FAILED line per
// picture; no caller here checks the result, so a failed picture does not stop the run.
bool save(QWidget &window, const QString &folder, const QString &name)
{
    settle();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}
// The upgrader's three windows in one language; the modal two are taken while they wait for an answer.
void saveUpgradeWindows(const QString &folder, vadev::TupSelfUpgraderLanguage language, const QString &suffix)
{
    using namespace vadev;
    SelectLanguage(language);
    // Armed before the blocking call: ShowUpgradeQuestion waits in its own loop, inside which this
    // timer fires after 100 ms, saves the window and rejects it so the call returns. The
    // references it captures stay valid because it runs while this function is still waiting.
    QTimer::singleShot(100, [&] {
        if (auto *form = TupSelfUpgraderUpgradeMessageForm::instance()) {
            save(*form, folder, QStringLiteral("upgrade-question-") + suffix);
            form->reject();
        }
    });
    TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(
        language == wlEnglish ? QStringLiteral("- Faster ledger queries\n- Printing fixed for A4 paper")
                              : QStringLiteral("一、查询更快\n二、修正了A4纸打印"));
    // The same arrangement takes and dismisses the password window.
    QTimer::singleShot(100, [&] {
        if (auto *form = TupSelfUpgraderPasswordForm::instance()) {
            save(*form, folder, QStringLiteral("upgrade-password-") + suffix);
            form->reject();
        }
    });
    QString user = QStringLiteral("zenlo");
    QString password;
    TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.inf"), user, password);

    TupSelfUpgraderWizard settings;
    settings.setLanguage(language);
    // The progress window does not wait for an answer, so it is filled with fixed sample figures
    // and grabbed straight away, then switched to its completed state in the same window.
    TupSelfUpgraderWizardForm *wizard = TupSelfUpgraderWizardForm::ShowProgressWindow(settings);
    wizard->setFileURL(QStringLiteral("https://update.zenlo.example/vadev"));
    wizard->showFileCount(1, 2);
    wizard->showFileSize(3481600);
    wizard->showTransferRate(245.3);
    wizard->showTimeLeft(3725);
    wizard->setProgressCurrentFile(37);
    wizard->setProgressAllFiles(18);
    save(*wizard, folder, QStringLiteral("upgrade-progress-") + suffix);
    wizard->ShowCompletedState();
    save(*wizard, folder, QStringLiteral("upgrade-completed-") + suffix);
    // Destroyed and settled before the next language's run builds a new one.
    TupSelfUpgraderWizardForm::destroyInstance();
    settle();
}

// The automatic backups' lines are read by a thread of the window's own.
void waitForListedLines(const QTreeWidget &listed)
{
    // Polls every 20 ms while any row's second column still ends in an ellipsis, giving up after
    // 10 seconds, so a slow reading thread leaves those rows unfinished in the picture rather than
    // hanging the run.
    QElapsedTimer waited;
    waited.start();
    const auto reading = [&] {
        for (int row = 0; row < listed.topLevelItemCount(); ++row)
            if (listed.topLevelItem(row)->text(1).endsWith(QStringLiteral("…")))
                return true;
        return false;
    };
    while (reading() && waited.elapsed() < 10000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The newest automatic backup chosen and 恢复数据库 pressed: the question with both ledgers' figures is taken, then
// answered No, so nothing is restored.
void saveRestoreQuestion(QWidget &backup, QTreeWidget &listed, const QString &folder)
{
    listed.setCurrentItem(listed.topLevelItem(0));
    int boxes = 0;
    // Polls every 100 ms for a visible modal message box: the first is saved and answered No, and
    // any later one is accepted, so no further box can keep the click below from returning.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (boxes++ == 0) {
            save(*box, folder, QStringLiteral("restore-question"));
            box->button(QMessageBox::No)->click();
        } else {
            box->accept();
        }
    });
    answer.start(100);
    // The question as a message box on screen, not the printed stand-in the rest of the pictures use.
    const std::shared_ptr<vadev::Dialogs> printed = vadev::services().dialogs;
    vadev::useWindowDialogs();
    // The click blocks inside the message box's own loop until the timer answers it; only then is
    // the earlier dialog service put back.
    backup.findChild<QPushButton *>(QStringLiteral("BitBtn5"))->click();
    vadev::services().dialogs = printed;
}

// The print preview's pages and the export's progress window.
void savePrintAndExport(vadev::TMainForm &mainForm, const QString &folder)
{
    vadev::TPrintGrid &printGrid = mainForm.printExport().PrintGrid1();
    // The grid and the %[Today] substitution are set before document() is called, so the pages are
    // laid out from them.
    printGrid.setGrid(mainForm.printExport().grid());
    printGrid.setSubstitutions({{QStringLiteral("%[Today]"), vadev::dateText(QDate::currentDate())}});
    auto document = printGrid.document();
    vadev::TPrintPreview preview(*document, printGrid.printer(), &mainForm);
    preview.show();
    save(preview, folder, QStringLiteral("preview-page1"));
    preview.setZoom(100);
    save(preview, folder, QStringLiteral("preview-page1-100"));
    preview.setZoom(0);
    // Pages are counted from zero: with four pages, showPage(1) is the second and showPage(3) the
    // last; with exactly two, page2 and last show the same page, and with one neither is saved.
    const int pages = document->pageCount();
    if (pages > 1) {
        preview.showPage(1);
        save(preview, folder, QStringLiteral("preview-page2"));
        preview.showPage(pages - 1);
        save(preview, folder, QStringLiteral("preview-last"));
    }
    preview.close();

    vadev::TExportProgress progress(1000);
    progress.show();
    progress.setPosition(420);
    save(progress, folder, QStringLiteral("export-progress"));
}
} // namespace

// The month-end windows in the built-in skin and in a dark one; the import with a file holding good, bad and
// repeated lines, checked.
void saveMonthEndWindows(vadev::TMainForm &mainForm, const QString &folder)
{
    using namespace vadev;
    auto *commands = mainForm.findChild<MonthEndCommands *>();
    // The scratch folder lives until this function returns, so bank.csv is still there when each
    // import window reads it.
    QTemporaryDir scratch;
    const QString csv = QDir(scratch.path()).filePath(QStringLiteral("bank.csv"));
    QFile file(csv);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("日期,项目摘要,单位名称,金额,已结金额\n"
                                  "2026-11-02,货款,\"北京星光商店\",1200.50,800\n"
                                  "2026-11-03,房租,物业公司,-3000,-3000\n"
                                  "2026-11-3x,运费,顺达物流,-45,-45\n"
                                  "2026-11-05,=cmd|' /C calc'!A0,甲,100000000000,0\n"
                                  "2026-11-06,零售,,88,88\n")
                       .toUtf8());
    file.close();
    // -1 stands for the built-in skin and 0 for the first stored one; the suffix turns, say,
    // main-reports into main-reports-skin0 for the second pass.
    for (int skin : {-1, 0}) {
        if (skin < 0)
            applyBuiltInSkin();
        else
            applySkin(skin);
        const QString suffix = skin < 0 ? QString() : QStringLiteral("-skin%1").arg(skin);
        save(mainForm, folder, QStringLiteral("main-reports") + suffix);
        commands->menu()->popup(mainForm.mapToGlobal(QPoint(560, 560)));
        save(*commands->menu(), folder, QStringLiteral("reports-menu") + suffix);
        commands->menu()->hide();
        // Each open call may return null, in which case that window's picture is skipped.
        if (UnitBalancesWindow *units = commands->openUnitBalances()) {
            save(*units, folder, QStringLiteral("unit-balances") + suffix);
            units->close();
        }
        if (MonthTotalsWindow *months = commands->openMonthTotals()) {
            save(*months, folder, QStringLiteral("month-totals") + suffix);
            // The chart picture is saved once, in the first pass only, and by its own save() call,
            // so no saved or FAILED line is printed for it.
            if (skin < 0)
                months->chartPicture().save(QDir(folder).filePath(QStringLiteral("month-chart-print.png")));
            months->close();
        }
        if (CsvImportWindow *import = commands->openImport()) {
            import->openFile(csv);
            import->check();
            save(*import, folder, QStringLiteral("csv-import") + suffix);
            import->close();
        }
        settle();
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the output folder is read; leaving it out is a usage error with exit code 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: vadev-shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also makes any missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    QApplication::setApplicationName(QStringLiteral("Zenlo财务软件"));
    vadev::installChineseTranslations(app);
    vadev::useProgramFonts(app);
    // The upgrade windows are taken first, before the main window and the data file exist.
    saveUpgradeWindows(folder, vadev::wlChineseSimplified, QStringLiteral("zh"));
    saveUpgradeWindows(folder, vadev::wlEnglish, QStringLiteral("en"));

    vadev::TMainForm mainForm;
    std::unique_ptr<vadev::Tdmfm> dm;
    try {
        // data.mdb is opened relative to the current folder; a failure prints the exception's text
        // and exits with 1.
        dm = std::make_unique<vadev::Tdmfm>(QStringLiteral("data.mdb"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    mainForm.setSignInId(-1); // no sign-in window for pictures of the ledger
    mainForm.setOperatorName(QStringLiteral("超级管理员"));
    mainForm.show();
    settle();
    mainForm.refresh();
    save(mainForm, folder, QStringLiteral("main"));

    vadev::LedgerGrid &grid = *mainForm.findChild<vadev::LedgerGrid *>(QStringLiteral("DBGrid1"));
    grid.titleClick(1); // newest dates first
    save(mainForm, folder, QStringLiteral("main-sorted"));
    grid.titleClick(1);
    grid.titleClick(1);
    for (int column : {3, 6})
        grid.toggleColumn(column);
    save(mainForm, folder, QStringLiteral("main-hidden"));
    // Toggling the same columns a second time returns the grid to its earlier columns for the
    // pictures that follow.
    for (int column : {3, 6})
        grid.toggleColumn(column);
    mainForm.findChild<QPushButton *>(QStringLiteral("balanceButton"))->click();
    save(mainForm, folder, QStringLiteral("main-balance"));
    // The sign-in window writes a desktop entry whenever it shows: keep that away from the real desktop.
    QTemporaryDir elsewhere;
    // Both variables point into the temporary folder, which is removed when main returns.
    qputenv("XDG_DESKTOP_DIR", elsewhere.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", elsewhere.path().toLocal8Bit());
    vadev::Tloginfm login(&mainForm);
    login.show();
    // Filled only if the field is found, so the picture shows a typed password.
    if (auto *password = login.findChild<QLineEdit *>(QStringLiteral("Edit1")))
        password->setText(QStringLiteral("602"));
    save(login, folder, QStringLiteral("login"));
    login.hide();
    vadev::Tchangepassfm changePassword(&mainForm);
    changePassword.show();
    save(changePassword, folder, QStringLiteral("changepass"));
    vadev::Tuserglfm userAdmin(&mainForm);
    userAdmin.show();
    save(userAdmin, folder, QStringLiteral("usergl"));
    // The entry panel in both modes: adding after "新建记录", modifying the grid's last line.
    mainForm.findChild<QAbstractButton *>(QStringLiteral("newLineButton"))->click();
    save(mainForm.entryPanel(), folder, QStringLiteral("entry-add"));
    // The view may not be open yet; it is loaded with every line and its last row made current, so
    // openLine() opens that line for modifying.
    vadev::Dataset &view = dm->ledgerView();
    if (!view.isOpen())
        dm->ledger().load(view, vadev::LedgerQuery::allLines());
    view.last();
    mainForm.entryController().openLine();
    save(mainForm.entryPanel(), folder, QStringLiteral("entry-modify"));
    save(mainForm, folder, QStringLiteral("main-entry"));
    // The five stored skins, each with the settings menu dropped down.
    for (int skin = 0; skin < vadev::skinCount; ++skin) {
        vadev::applySkin(skin);
        save(mainForm, folder, QStringLiteral("main-skin%1").arg(skin));
        QMenu &menu = mainForm.appearance().settingsMenu();
        menu.popup(mainForm.mapToGlobal(QPoint(700, 400)));
        save(menu, folder, QStringLiteral("menu-skin%1").arg(skin));
        menu.hide();
    }

    // The backup window in the built-in skin and in a dark one, at the top and scrolled down.
    for (int skin : {-1, 0}) {
        if (skin < 0)
            vadev::applyBuiltInSkin();
        else
            vadev::applySkin(skin);
        // Opened and settled before the child lookup; if no backup window appears, the run stops
        // with exit code 1.
        mainForm.appearance().openBackup();
        settle();
        auto *backup = mainForm.findChild<vadev::Tbeifen *>();
        if (!backup)
            return 1;
        const QString suffix = skin < 0 ? QString() : QStringLiteral("-skin%1").arg(skin);
        save(*backup, folder, QStringLiteral("backup") + suffix);
        QScrollBar *bar = backup->findChild<QScrollArea *>()->verticalScrollBar();
        // Scrolled to the bottom for the restore part, and the list's lines are awaited before
        // that picture is taken.
        bar->setValue(bar->maximum());
        auto *listed = backup->findChild<QTreeWidget *>(QStringLiteral("autoBackupList"));
        waitForListedLines(*listed);
        save(*backup, folder, QStringLiteral("backup-restore") + suffix);
        // Zero margins scroll just far enough to bring the list into view.
        backup->findChild<QScrollArea *>()->ensureWidgetVisible(listed, 0, 0);
        save(*backup, folder, QStringLiteral("backup-restore-list") + suffix);
        // The restore question is taken once, in the built-in skin, and only when at least one
        // automatic backup is listed.
        if (skin < 0 && listed->topLevelItemCount() > 0)
            saveRestoreQuestion(*backup, *listed, folder);
        backup->close();
        settle();
    }
    saveMonthEndWindows(mainForm, folder);
    // Back to the built-in skin, since the month-end pass ends in stored skin 0.
    vadev::applyBuiltInSkin();
    savePrintAndExport(mainForm, folder);
    // Exits with 0 even when some pictures failed to save; only the printed lines tell.
    return 0;
}
