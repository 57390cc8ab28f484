#include "app/AppearanceCommands.h"

#include "ui_TMainForm.h"

#include "app/OpenOrRaise.h"
#include "app/Skins.h"
#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Guard.h"
#include "platform/Services.h"

#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace vadev {

AppearanceCommands::AppearanceCommands(TMainForm &mainForm)
    : QObject(&mainForm), m_mainForm(mainForm), m_menu(new QMenu(&mainForm))
{
    m_menu->setObjectName(QStringLiteral("settingsMenu"));
    m_menu->setAccessibleName(QStringLiteral("设置选项"));
    m_changePassword = m_menu->addAction(QStringLiteral("修改密码"));
    m_changePassword->setObjectName(QStringLiteral("changePasswordItem"));
    m_userAdministration = m_menu->addAction(QStringLiteral("用户管理"));
    m_userAdministration->setObjectName(QStringLiteral("userAdministrationItem"));
    m_menu->addSeparator();
    for (int i = 0; i < skinCount; ++i) {
        m_skinItems[i] = m_menu->addAction(skinCaption(i));
        m_skinItems[i]->setObjectName(QStringLiteral("SkinItem%1").arg(i));
        connect(m_skinItems[i], &QAction::triggered, this, [this, i] { chooseSkin(i); });
    }
    connect(m_changePassword, &QAction::triggered, this, &AppearanceCommands::changePasswordRequested);
    connect(m_userAdministration, &QAction::triggered, this, &AppearanceCommands::userAdministrationRequested);

    Ui::TMainForm &ui = mainForm.ui();
    ui.settingsButton->setMenu(m_menu);
    ui.settingsButton->setPopupMode(QToolButton::InstantPopup);
    connect(ui.backupButton, &QToolButton::clicked, this, &AppearanceCommands::openBackup);
    connect(ui.supportButton, &QToolButton::clicked, this, &AppearanceCommands::openSupportPage);
}

void AppearanceCommands::chooseSkin(int index)
{
    if (!applySkin(index))
        return;
    // A value that cannot be stored is reported; the skin stays for this run.
    guarded(&m_mainForm, [index] { services().settings->write(QStringLiteral("skin"), QString::number(index)); });
}

void AppearanceCommands::openBackup()
{
    guarded(&m_mainForm, [this] { openOrRaise(m_backup, &m_mainForm); });
}

void AppearanceCommands::openSupportPage()
{
    // Nothing is reported when no browser opens.
    services().shell->openUrl(QUrl(QString::fromUtf8(vendorUrl())));
}

} // namespace vadev
