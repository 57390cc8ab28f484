#pragma once

#include "app/Skins.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace vadev {

class TMainForm;
class Tbeifen;

// The main window's settings menu and its "数据备份" and "技术支持" buttons: the skins, the backup
// window and the support page. The password and user windows are opened by whoever listens to the
// two request signals.
class AppearanceCommands final : public QObject {
    Q_OBJECT
public:
    explicit AppearanceCommands(TMainForm &mainForm);

    QMenu &settingsMenu() { return *m_menu; }
    QAction &changePasswordItem() { return *m_changePassword; }
    QAction &userAdministrationItem() { return *m_userAdministration; }
    QAction &skinItem(int index) { return *m_skinItems[index]; }

    // Loads store entry index and remembers it as "skin"; an index outside the store changes nothing.
    void chooseSkin(int index);
    void openBackup();
    void openSupportPage();

Q_SIGNALS:
    void changePasswordRequested();
    void userAdministrationRequested();

private:
    TMainForm &m_mainForm;
    QMenu *m_menu;
    QAction *m_changePassword;
    QAction *m_userAdministration;
    QAction *m_skinItems[skinCount] = {};
    QPointer<Tbeifen> m_backup;
};

} // namespace vadev
