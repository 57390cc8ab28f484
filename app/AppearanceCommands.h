#pragma once

#include "app/Skins.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QToolButton;

namespace vadev {

class TMainForm;
class ServerSettingsWindow;
class Tbeifen;
class Tchangepassfm;
class Tuserglfm;

// The main window's settings menu and its "数据备份" and "技术支持" buttons: the skins, the backup
// window, the password and user windows, the ledger server's settings and the support page.
class AppearanceCommands final : public QObject {
    Q_OBJECT
public:
    AppearanceCommands(TMainForm &mainForm, QToolButton *settingsButton, QToolButton *backupButton,
                       QToolButton *supportButton);

    QMenu &settingsMenu() { return *m_menu; }
    QAction &changePasswordItem() { return *m_changePassword; }
    QAction &userAdministrationItem() { return *m_userAdministration; }
    QAction &serverSettingsItem() { return *m_serverSettings; }
    QAction &skinItem(int index) { return *m_skinItems[index]; }

    // Loads store entry index and remembers it as "skin"; an index outside the store changes nothing.
    void chooseSkin(int index);
    void openBackup();
    void openChangePassword();
    void openUserAdministration();
    void openServerSettings();
    void openSupportPage();

private:
    TMainForm &m_mainForm;
    QMenu *m_menu;
    QAction *m_changePassword;
    QAction *m_userAdministration;
    QAction *m_serverSettings;
    QAction *m_skinItems[skinCount] = {};
    QPointer<Tbeifen> m_backup;
    QPointer<Tchangepassfm> m_changePass;
    QPointer<Tuserglfm> m_userAdmin;
    QPointer<ServerSettingsWindow> m_serverSettingsWindow;
};

} // namespace vadev
