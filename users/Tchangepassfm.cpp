/*
 * Implements the password-change tool window. The constructor links labels and boxes and wires the
 * handlers. FormShow reloads the account list whenever the program shows the window. On Enter the
 * key hooks move the focus from the old password to the new one, then to the repeat, then to
 * bitbtn4. bitbtn4Click checks the selection and the inputs, verifies the old password against the
 * store and only then stores the new one.
 */
#include "users/Tchangepassfm.h"

#include "ui_Tchangepassfm.h"

#include "data/AccountStore.h"
#include "data/Dataset.h"
#include "platform/Boxes.h"
#include "platform/Guard.h"
#include "platform/Text.h"
#include "users/Accounts.h"
#include "users/PasswordBox.h"
#include "users/ToolWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace vadev {

Tchangepassfm::Tchangepassfm(QWidget *owner) : QWidget(owner), m_ui(std::make_unique<Ui::Tchangepassfm>())
{
    m_ui->setupUi(this);
    setUpToolWindow(this);
    const std::pair<QLabel *, QWidget *> buddies[] = {{m_ui->Label1, m_ui->ComboBox1},
                                                      {m_ui->Label2, m_ui->Edit1},
                                                      {m_ui->Label26, m_ui->Edit14},
                                                      {m_ui->Label27, m_ui->Edit15}};
    for (const auto &[label, box] : buddies) {
        label->setBuddy(box);
        // Each control takes its label's text as its accessible name, so screen readers announce
        // the same words the window shows.
        box->setAccessibleName(label->text());
    }
    for (QLineEdit *box : {m_ui->Edit1, m_ui->Edit14, m_ui->Edit15}) {
        setUpPasswordBox(box);
        box->setAccessibleDescription(m_ui->Label28->text());
    }
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *>{m_ui->bitbtn4, m_ui->BitBtn1, m_ui->CheckBox1})
        button->setAccessibleName(button->text());

    connect(m_ui->ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(); });
    KeyPressHook::install(m_ui->Edit1, [this](QKeyEvent *key) { return Edit1KeyPress(key); });
    KeyPressHook::install(m_ui->Edit14, [this](QKeyEvent *key) { return Edit14KeyPress(key); });
    KeyPressHook::install(m_ui->Edit15, [this](QKeyEvent *key) { return Edit15KeyPress(key); });
    // Only the change runs through guarded, so an exception from the store, such as accountStore's
    // missing-module error, is handed to guarded instead of leaving the slot.
    connect(m_ui->bitbtn4, &QPushButton::clicked, this, [this] { guarded(this, [this] { bitbtn4Click(); }); });
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

Tchangepassfm::~Tchangepassfm() = default;

void Tchangepassfm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, skip FormShow, so the list is not
    // reloaded and the focus is not moved each time the window system re-shows the window.
    if (!event->spontaneous())
        FormShow();
}

void Tchangepassfm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void Tchangepassfm::FormShow()
{
    centreOnScreen(this);
    // The names are read from the store on each show, so accounts added or removed since the
    // window was last shown appear.
    guarded(this, [this] { fillCombo(m_ui->ComboBox1, [&] { return accountStore().sortedNames(); }); });
    m_ui->ComboBox1->setFocus(Qt::OtherFocusReason);
}

void Tchangepassfm::ComboBox1Click()
{
    m_ui->Edit1->setFocus(Qt::OtherFocusReason);
}

bool Tchangepassfm::Edit1KeyPress(QKeyEvent *key)
{
    return passwordKeyPress(key, m_ui->Edit14);
}

bool Tchangepassfm::Edit14KeyPress(QKeyEvent *key)
{
    return passwordKeyPress(key, m_ui->Edit15);
}

bool Tchangepassfm::Edit15KeyPress(QKeyEvent *key)
{
    return passwordKeyPress(key, m_ui->bitbtn4);
}

void Tchangepassfm::bitbtn4Click()
{
    const QString name = m_ui->ComboBox1->currentText();
    const QString newPassword = trimmed(m_ui->Edit14->text());
    const QString repeated = trimmed(m_ui->Edit15->text());
    // With no account chosen the change would touch no row, yet report success: refuse it first.
    if (!CheckComboFilled(m_ui->ComboBox1, QStringLiteral("必须选择用户！")) ||
        !CheckEditFilled(m_ui->Edit1, QStringLiteral("必须输入旧口令！")) ||
        !CheckEditFilled(m_ui->Edit14, QStringLiteral("新口令长度不能为空！")))
        return;
    // On a mismatch only the repeat box is cleared and focused; the old and new passwords stay
    // typed.
    if (newPassword != repeated) {
        showMessage(this, QStringLiteral("两次输入的密码不一致！请重新输入！"));
        m_ui->Edit15->clear();
        m_ui->Edit15->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only whoever knows the old password may replace it.
    AccountStore &query = accountStore();
    if (!accountVerifies(query, name, trimmed(m_ui->Edit1->text()))) {
        showMessage(this, QStringLiteral("密码不正确！请重新输入！"));
        m_ui->Edit1->clear();
        m_ui->Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    setAccountPassword(query, name, newPassword);
    showMessage(this, QStringLiteral("你已经成功修改了密码！下次运行程序时生效！"));
    // When CheckBox1 is ticked the window closes, but the boxes below are cleared in either case,
    // so no password stays in them.
    if (m_ui->CheckBox1->isChecked())
        close();
    m_ui->Edit15->clear();
    m_ui->Edit14->clear();
    m_ui->Edit1->clear();
}

void Tchangepassfm::BitBtn1Click()
{
    close();
}

void Tchangepassfm::FormClose()
{
    // The account store keeps nothing of this window's between calls.
}

} // namespace vadev
