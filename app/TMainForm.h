#pragma once

#include "data/LedgerQuery.h"
#include "users/SignInHost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;
class QMenu;

namespace Ui {
class TMainForm;
}

namespace vadev {

class EntryController;
class AppearanceCommands;
class EntryPanel;
class LedgerController;
class PrintExportActions;
class Tloginfm;
class TupSelfUpgrader;

// The ledger window: the frame that holds the grid, the entry panel, the quick query, the toolbar and
// the status bar; the sign-in gate on activation; the sign-out time on close.
class TMainForm final : public QMainWindow, public SignInHost {
    Q_OBJECT
public:
    static constexpr int clientWidth = 938;
    static constexpr int clientHeight = 629;
    static constexpr int gridHeightAllowance = 162;

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    static TMainForm *instance();
    EntryController &entryController() { return *m_entryController; }
    EntryPanel &entryPanel() { return *m_entryPanel; }
    // Refresh, quick query, month filter and balance of the ledger.
    LedgerController &ledger() { return *m_ledger; }
    // The grid's pop-up menu; items go before its separator (LedgerGrid::insertMenuItem).
    QMenu &PopupMenu1();
    // The settings menu, the skins, the backup window and the support page.
    AppearanceCommands &appearance() { return *m_appearance; }
    TupSelfUpgrader &upSelfUpgrader1() { return *m_upSelfUpgrader1; }
    // Printing ("打印报表") and the export to .xls: its actions Excel1 and N5 belong in the grid's pop-up menu.
    PrintExportActions &printExport() { return *m_printExport; }

    // The sign-in id: the rz row of the current operator, 0 while nobody is signed in.
    int signInId() const { return m_signInId; }
    void setSignInId(int id) override { m_signInId = id; }

    // The statement the refresh runs.
    const LedgerQuery &baseQuery() const;
    void setBaseQuery(const LedgerQuery &query);

    void setOperatorName(const QString &name) override;
    QLabel &hintPanel() { return *m_panels[0]; }
    QLabel &operatorPanel() { return *m_panels[1]; }
    QLabel &todayPanel() { return *m_panels[2]; }
    QLabel &vendorPanel() { return *m_panels[3]; }

    // Every part brings the ledger up to date through a click on "全部记录" (LedgerController::refresh).
    void refresh() override;
    QWidget *guardedWindow() override { return this; }
    void finishSignIn(const std::function<void()> &closeSignIn) override;
    void setLoginWindow(Tloginfm *login);
    // Off in a build that leaves upgrades to the system's package manager: no check is ever started.
    void setUpgradeChecks(bool on) { m_upgradeChecks = on; }

    // The grid's height follows the window: outer height minus 162 pixels.
    void layoutRegions();

Q_SIGNALS:
    void firstShown();
    void activated();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildStatusBar();
    void buildToolbar();
    void onFirstShow();
    void onActivated();
    void startUpgradeCheck();
    void scheduleSignIn();
    void createUpgrader();
    void askForSignIn();
    void writeSignOutTime();
    void placeOnDesktop();
    void settlePlacement();
    void keepNormalSize(const QSize &before);

    std::unique_ptr<Ui::TMainForm> m_ui;
    EntryController *m_entryController = nullptr;
    EntryPanel *m_entryPanel = nullptr;
    LedgerController *m_ledger = nullptr;
    AppearanceCommands *m_appearance = nullptr;
    TupSelfUpgrader *m_upSelfUpgrader1 = nullptr;
    PrintExportActions *m_printExport = nullptr;
    QLabel *m_panels[4] = {};
    QPointer<Tloginfm> m_login;
    int m_signInId = 0;
    bool m_shownOnce = false;
    bool m_signInPending = false;
    bool m_closing = false;
    bool m_placed = false; // the window manager has shown the window where it stays
    bool m_upgradeChecks = true;
};

} // namespace vadev
