#include "users/Tloginfm.h"

#include "app/TMainForm.h"
#include "data/Tdmfm.h"
#include "data/mylib.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "users/PasswordHash.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vadev {

Tloginfm::Tloginfm(TMainForm *mainForm)
    : QDialog(mainForm), m_mainForm(mainForm), m_user(new QComboBox(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("用户登录"));
    m_user->setEditable(true);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(10);
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("用户名称："), m_user);
    layout->addRow(QStringLiteral("输入密码："), m_password);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    layout->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { signIn(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Tloginfm::showModalFor(TMainForm &mainForm)
{
    m_signedIn = false;
    if (Tdmfm *dm = Tdmfm::instance())
        guarded(this, [&] { FillComboFromColumn(dm->ADOQuery1(), QStringLiteral("username"), QStringLiteral("userdb"), m_user); });
    if (m_user->count() > 0)
        m_user->setCurrentIndex(0);
    exec();
    if (!m_signedIn)
        mainForm.close();
}

void Tloginfm::signIn()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm)
        return;
    const QString name = m_user->currentText();
    OpenQuery(dm->ADOQuery1(), QStringLiteral("select passwd from userdb where username=?"), {name});
    int matches = 0;
    for (int row = 0; row < dm->ADOQuery1().recordCount(); ++row)
        matches += verifyPassword(trimmed(m_password->text()), dm->ADOQuery1().value(row, 0).toString()) ? 1 : 0;
    if (matches != 1) {
        showMessage(this, QStringLiteral("密码不正确！请重新输入！"));
        m_password->clear();
        return;
    }
    m_signedIn = true;
    ExecQuery(dm->ADOQuery1(), QStringLiteral("Insert into rz (username,btime) values (?,?)"),
              {name, dateTimeText(services().clock->now())});
    OpenQuery(dm->ADOQuery1(), QStringLiteral("select max(id) as maxid from rz"));
    m_mainForm->setSignInId(dm->ADOQuery1().value(0, 0).toInt());
    m_mainForm->setOperatorName(name);
    m_mainForm->refresh();
    accept();
}

} // namespace vadev
