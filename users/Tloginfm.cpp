#include "users/Tloginfm.h"

#include "ui_Tloginfm.h"

#include "data/AccountStore.h"
#include "data/SessionLog.h"
#include "data/Tdmfm.h"
#include "platform/Boxes.h"
#include "platform/BuildConfigAccess.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WindowFrame.h"
#include "users/Accounts.h"
#include "users/DesktopEntry.h"
#include "users/LoginBackdrop.h"
#include "users/PasswordBox.h"
#include "users/SignInHost.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace vadev {

Tloginfm::Tloginfm(SignInHost *host)
    : QDialog(host ? host->guardedWindow() : nullptr), m_ui(std::make_unique<Ui::Tloginfm>()), m_host(host),
      m_hostWindow(host ? host->guardedWindow() : nullptr)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    m_ui->Image1->setPixmap(loginBackdrop(size()));
    m_ui->Image1->lower();
    m_ui->Image1->setAccessibleName(productName());
    m_ui->Button1->hide();
    m_ui->Label1->setBuddy(m_ui->ComboBox1);
    m_ui->Label2->setBuddy(m_ui->Edit1);
    m_ui->ComboBox1->setAccessibleName(m_ui->Label1->text());
    m_ui->Edit1->setAccessibleName(m_ui->Label2->text());
    m_ui->Edit1->setAccessibleDescription(m_ui->Label3->text());
    for (QPushButton *button : {m_ui->bitbtn4, m_ui->BitBtn1, m_ui->Button1})
        button->setAccessibleName(button->text());
    m_ui->bitbtn4->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    setUpPasswordBox(m_ui->Edit1);

    connect(m_ui->ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(); });
    KeyPressHook::install(m_ui->ComboBox1, [this](QKeyEvent *key) { return ComboBox1KeyPress(key); });
    KeyPressHook::install(m_ui->Edit1, [this](QKeyEvent *key) { return Edit1KeyPress(key); });
    connect(m_ui->bitbtn4, &QPushButton::clicked, this, [this] { guarded(this, [this] { bitbtn4Click(); }); });
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

Tloginfm::~Tloginfm() = default;

void Tloginfm::showModal()
{
    m_tag = undecided;
    exec();
}

void Tloginfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOverGuardedWindow();
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
    FormShow();
}

bool Tloginfm::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window manager has framed the window its real frame is known: centre that.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &Tloginfm::centreOverGuardedWindow);
    }
    return QDialog::eventFilter(watched, event);
}

void Tloginfm::centreOverGuardedWindow()
{
    // Before the window manager has framed this window, its frame is taken to be like the guarded window's.
    if (m_hostWindow)
        centreFrameIn(*this, outerGeometry(*m_hostWindow), frameMargins(*m_hostWindow));
}

void Tloginfm::FormShow()
{
    Button1Click();
    guarded(this, [this] { fillCombo(m_ui->ComboBox1, [&] { return accountStore().sortedNames(); }); });
    m_ui->ComboBox1->setFocus(Qt::OtherFocusReason);
    if (m_ui->ComboBox1->count() > 0)
        m_ui->ComboBox1->setCurrentIndex(0);
}

void Tloginfm::ComboBox1Click()
{
    m_ui->Edit1->setFocus(Qt::OtherFocusReason);
}

bool Tloginfm::ComboBox1KeyPress(QKeyEvent *key)
{
    if (!isEnterKey(key))
        return false;
    m_ui->Edit1->setFocus(Qt::TabFocusReason);
    return true;
}

bool Tloginfm::Edit1KeyPress(QKeyEvent *key)
{
    return passwordKeyPress(key, m_ui->bitbtn4);
}

void Tloginfm::bitbtn4Click()
{
    const QString name = m_ui->ComboBox1->currentText();
    if (!CheckComboFilled(m_ui->ComboBox1, QStringLiteral("必须选择用户！")) ||
        !CheckEditFilled(m_ui->Edit1, QStringLiteral("必须输入密码！")))
        return;
    if (!accountVerifies(accountStore(), name, trimmed(m_ui->Edit1->text()))) {
        showMessage(this, QStringLiteral("密码不正确！请重新输入！"));
        m_ui->Edit1->clear();
        m_ui->Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_tag = 1;
    // The password has done its work; it does not stay in the box of a window that lives on.
    m_ui->Edit1->clear();
    if (m_host && m_hostWindow)
        m_host->finishSignIn([this] { close(); });
    else
        close();
}

void Tloginfm::BitBtn1Click()
{
    m_tag = 0;
    close();
}

void Tloginfm::done(int result)
{
    // A failed log entry keeps the window open, as if the close had not happened.
    if (!guarded(this, [this] { FormClose(); }))
        return;
    QDialog::done(result);
    if (m_tag != 1 && m_hostWindow)
        m_hostWindow->close();
}

void Tloginfm::FormClose()
{
    // Nobody has signed in: the ledger stays unread and the program ends (done() closes the main
    // window once this window is gone, so the application sees its last window close).
    if (m_tag != 1)
        return;
    if (m_hostWindow)
        m_host->refresh();
    if (!m_hostWindow)
        return;
    if (m_hostWindow->isVisible())
        m_hostWindow->activateWindow();
    m_host->setOperatorName(m_ui->ComboBox1->currentText());
    logSignIn();
}

void Tloginfm::logSignIn()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        throw Error(QStringLiteral("数据库未连接"));
    m_host->setSignInId(
        static_cast<int>(dm->sessions().signIn(m_ui->ComboBox1->currentText(), services().clock->now())));
}

void Tloginfm::Button1Click()
{
    // A desktop that cannot take the entry is no reason to stop anybody signing in.
    writeDesktopEntry();
}

} // namespace vadev
