/*
 * Builds the main window's settings menu and connects it and two tool buttons to their commands.
 * Each window command runs inside guarded with the main form as parent. openOrRaise is handed one
 * QPointer field per window, so a window still open can be brought up again instead of a second
 * one being made. A skin choice is applied first and only then stored under "skin".
 */
#include "app/AppearanceCommands.h"

#include "app/OpenOrRaise.h"
#include "app/ServerSettingsWindow.h"
#include "app/Skins.h"
#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "users/Tchangepassfm.h"
#include "users/Tuserglfm.h"

#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace vadev {

// The menu and this object are both children of the main form, so they live exactly as long as it
// does.
AppearanceCommands::AppearanceCommands(TMainForm &mainForm, QToolButton *settingsButton, QToolButton *backupButton,
                                       QToolButton *supportButton)
    : QObject(&mainForm), m_mainForm(mainForm), m_menu(new QMenu(&mainForm))
{
    m_menu->setObjectName(QStringLiteral("settingsMenu"));
    m_menu->setAccessibleName(QStringLiteral("设置选项"));
    m_changePassword = m_menu->addAction(QStringLiteral("修改密码"));
    m_changePassword->setObjectName(QStringLiteral("changePasswordItem"));
    m_userAdministration = m_menu->addAction(QStringLiteral("用户管理"));
    m_userAdministration->setObjectName(QStringLiteral("userAdministrationItem"));
    m_serverSettings = m_menu->addAction(QStringLiteral("账本服务器"));
    m_serverSettings->setObjectName(QStringLiteral("serverSettingsItem"));
    m_menu->addSeparator();
    // One item per skin; the lambda captures i by value so each item passes its own index to
    // chooseSkin.
    for (int i = 0; i < skinCount; ++i) {
        m_skinItems[i] = m_menu->addAction(skinCaption(i));
        m_skinItems[i]->setObjectName(QStringLiteral("SkinItem%1").arg(i));
        connect(m_skinItems[i], &QAction::triggered, this, [this, i] { chooseSkin(i); });
    }
    connect(m_changePassword, &QAction::triggered, this, &AppearanceCommands::openChangePassword);
    connect(m_userAdministration, &QAction::triggered, this, &AppearanceCommands::openUserAdministration);
    connect(m_serverSettings, &QAction::triggered, this, &AppearanceCommands::openServerSettings);

    settingsButton->setMenu(m_menu);
    // InstantPopup opens the menu on any click, so the settings button has no action of its own.
    settingsButton->setPopupMode(QToolButton::InstantPopup);
    connect(backupButton, &QToolButton::clicked, this, &AppearanceCommands::openBackup);
    connect(supportButton, &QToolButton::clicked, this, &AppearanceCommands::openSupportPage);
}

void AppearanceCommands::chooseSkin(int index)
{
    // When applySkin reports false the stored value stays as it was, so an index it rejects is
    // never written.
    if (!applySkin(index))
        return;
    // A value that cannot be stored is reported; the skin stays for this run.
    guarded(&m_mainForm, [index] { services().settings->write(QStringLiteral("skin"), QString::number(index)); });
}

void AppearanceCommands::openBackup()
{
    guarded(&m_mainForm, [this] {
        Tbeifen *backup = openOrRaise(m_backup, &m_mainForm);
        // When openOrRaise hands back the backup window already open, UniqueConnection keeps one
        // refresh per ledger reopen rather than adding one per click.
        connect(backup, &Tbeifen::ledgerReopened, &m_mainForm, &TMainForm::refresh, Qt::UniqueConnection);
    });
}

void AppearanceCommands::openChangePassword()
{
    guarded(&m_mainForm, [this] { openOrRaise(m_changePass, &m_mainForm); });
}

void AppearanceCommands::openUserAdministration()
{
    guarded(&m_mainForm, [this] { openOrRaise(m_userAdmin, &m_mainForm); });
}

void AppearanceCommands::openServerSettings()
{
    guarded(&m_mainForm, [this] { openOrRaise(m_serverSettingsWindow, &m_mainForm); });
}

void AppearanceCommands::openSupportPage()
{
    // Nothing is reported when no browser opens.
    services().shell->openUrl(QUrl(QString::fromUtf8(vendorUrl())));
}

} // namespace vadev
