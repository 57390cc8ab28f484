/*
 * Administrator's account window: showing it programmatically centres it, fills the name list from
 * the account store and focuses the password box. The administrator password check (BitBtn3)
 * enables the list and the page control. Picking a name copies it into the reset and delete boxes.
 * Reset, add and delete each work on the trimmed name against the account store, and add and
 * delete refill the list afterwards. Every button click runs its handler through guarded.
 */
#include "users/Tuserglfm.h"

#include "ui_Tuserglfm.h"

#include "data/AccountStore.h"
#include "data/Dataset.h"
#include "data/LedgerFile.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/Text.h"
#include "users/Accounts.h"
#include "users/PasswordBox.h"
#include "users/ToolWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace vadev {

namespace {
// Add and delete compare the trimmed name box against this, so the administrator account can be
// neither added nor deleted here.
QString administrator()
{
    return QString::fromUtf8(administratorName);
}

// The password that reset writes and that new accounts get.
QString initialPassword()
{
    return QString::fromUtf8(defaultPassword);
}
} // namespace

Tuserglfm::Tuserglfm(QWidget *owner) : QWidget(owner), m_ui(std::make_unique<Ui::Tuserglfm>())
{
    m_ui->setupUi(this);
    setUpToolWindow(this);
    setUpPasswordBox(m_ui->LabeledEdit1);
    // A label's buddy takes the focus from the label's shortcut, and the box is announced by the
    // label's text.
    const std::pair<QLabel *, QWidget *> buddies[] = {{m_ui->LabeledEdit1Label, m_ui->LabeledEdit1},
                                                      {m_ui->Label1, m_ui->ListBox1},
                                                      {m_ui->resetUserLabel, m_ui->Edit5},
                                                      {m_ui->newUserLabel, m_ui->Edit6},
                                                      {m_ui->deleteUserLabel, m_ui->Edit7}};
    for (const auto &[label, box] : buddies) {
        label->setBuddy(box);
        box->setAccessibleName(label->text());
    }
    for (QPushButton *button :
         {m_ui->BitBtn2, m_ui->BitBtn3, m_ui->BitBtn4, m_ui->BitBtn5, m_ui->BitBtn7, m_ui->BitBtn9})
        button->setAccessibleName(button->text());
    m_ui->PageControl1->setAccessibleName(QStringLiteral("用户操作"));
    m_ui->PageControl1->setCurrentIndex(0);

    // Key presses in the password box go to passwordKeyPress together with the sign-in button
    // BitBtn3.
    KeyPressHook::install(m_ui->LabeledEdit1, [this](QKeyEvent *key) { return LabeledEdit1KeyPress(key); });
    const std::pair<QPushButton *, void (Tuserglfm::*)()> actions[] = {
        {m_ui->BitBtn3, &Tuserglfm::BitBtn3Click}, {m_ui->BitBtn4, &Tuserglfm::BitBtn4Click},
        {m_ui->BitBtn5, &Tuserglfm::BitBtn5Click}, {m_ui->BitBtn7, &Tuserglfm::BitBtn7Click},
        {m_ui->BitBtn9, &Tuserglfm::BitBtn9Click}, {m_ui->BitBtn2, &Tuserglfm::BitBtn2Click}};
    // clang 14 cannot capture a structured binding in a lambda: the handler is copied out first.
    for (const auto &action : actions) {
        const auto handler = action.second;
        connect(action.first, &QPushButton::clicked, this,
                [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    }
    // A keyboard move changes the row. Clicking the item that is already current emits no row
    // change, so itemClicked covers a repeated click on one name.
    connect(m_ui->ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(m_ui->ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
}

void Tuserglfm::keyPressEvent(QKeyEvent *event)
{
    // Esc presses "退出" wherever the focus is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Esc runs the same guarded BitBtn2Click as the mouse, which
        // closes the window.
        m_ui->BitBtn2->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

Tuserglfm::~Tuserglfm() = default;

void Tuserglfm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only a
    // show requested by code re-centres and refills.
    if (!event->spontaneous())
        FormShow();
}

void Tuserglfm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void Tuserglfm::FormShow()
{
    centreOnScreen(this);
    guarded(this, [this] { fillList(); });
    m_ui->LabeledEdit1->setFocus(Qt::OtherFocusReason);
}

void Tuserglfm::fillList()
{
    // Refilling is not a choice of the user: the chosen-name boxes keep their texts.
    const QSignalBlocker blocker(m_ui->ListBox1);
    m_ui->ListBox1->clear();
    m_ui->ListBox1->addItems(accountNames(accountStore()));
}

bool Tuserglfm::LabeledEdit1KeyPress(QKeyEvent *key)
{
    return passwordKeyPress(key, m_ui->BitBtn3);
}

void Tuserglfm::BitBtn3Click()
{
    // The typed password is trimmed before it is checked against the administrator account. On
    // failure nothing is enabled and the typed text stays.
    if (!accountVerifies(accountStore(), administrator(), trimmed(m_ui->LabeledEdit1->text()))) {
        showMessage(this, QStringLiteral("密码不对！"));
        return;
    }
    showMessage(this, QStringLiteral("超级管理员登录成功！"));
    m_ui->ListBox1->setEnabled(true);
    m_ui->PageControl1->setEnabled(true);
    // Once the list and pages are enabled, the password is no longer needed and is not kept in the
    // box.
    m_ui->LabeledEdit1->clear();
}

void Tuserglfm::ListBox1Click()
{
    // No item is current when the list is empty or nothing has been chosen yet.
    const QListWidgetItem *item = m_ui->ListBox1->currentItem();
    if (!item)
        return;
    // Only the reset and delete boxes follow the choice. The new-user box Edit6 keeps whatever was
    // typed.
    m_ui->Edit5->setText(item->text());
    m_ui->Edit7->setText(item->text());
}

void Tuserglfm::BitBtn4Click()
{
    showMessage(this, QStringLiteral("初始化口令用于忘记密码的用户，将口令更改为:") + initialPassword());
}

void Tuserglfm::BitBtn5Click()
{
    // Trimming means " bob " and "bob" name the same account.
    const QString name = trimmed(m_ui->Edit5->text());
    if (name.isEmpty()) {
        showMessage(this, QStringLiteral("请选择用户名！"));
        return;
    }
    AccountStore &query = accountStore();
    // A name deleted meanwhile would otherwise be "reset" without touching a row.
    if (!accountExists(query, name)) {
        showMessage(this, QStringLiteral("该用户不存在！"));
        return;
    }
    setAccountPassword(query, name, initialPassword());
    showMessage(this, QStringLiteral("已经成功将密码初始化为：") + initialPassword());
}

void Tuserglfm::BitBtn7Click()
{
    const QString name = trimmed(m_ui->Edit6->text());
    // The administrator test comes before the empty test, and this refusal is the only outcome
    // that skips the refill at the end.
    if (name == administrator()) {
        showMessage(this, QStringLiteral("超级管理员只能有一个，不能增加"));
        return;
    }
    AccountStore &query = accountStore();
    if (name.isEmpty()) {
        showMessage(this, QStringLiteral("请选择用户名！"));
    } else if (accountExists(query, name)) {
        // Two accounts of one name could never sign in (the sign-in wants exactly one match).
        showMessage(this, QStringLiteral("该用户已存在！"));
    } else {
        addAccount(query, name, initialPassword());
        showMessage(this, QStringLiteral("成功添加新用户！缺省口令是：602,请此用户下次登录时及时修改口令！"));
    }
    // The list is refilled after a refusal as well as after a success, so it shows the store's
    // current names.
    fillList();
}

void Tuserglfm::BitBtn9Click()
{
    const QString name = trimmed(m_ui->Edit7->text());
    if (name == administrator()) {
        showMessage(this, QStringLiteral("超级管理员不能删除！"));
        return;
    }
    if (name.isEmpty()) {
        showMessage(this, QStringLiteral("请选择用户"));
        return;
    }
    AccountStore &query = accountStore();
    if (!accountExists(query, name)) {
        showMessage(this, QStringLiteral("该用户不存在！"));
    } else if (askYesNo(this, QStringLiteral("警告！"),
                        QStringLiteral("你真的要删除用户：") + name + QStringLiteral("吗?"), No, MsgIcon::Warning)) {
        deleteAccount(query, name);
        showMessage(this, QStringLiteral("成功删除！"));
        // Only Edit7 is cleared. Edit5 may still hold the deleted name, and a reset then answers
        // that the user does not exist.
        m_ui->Edit7->clear();
    }
    fillList();
}

void Tuserglfm::BitBtn2Click()
{
    // close() raises closeEvent, which runs FormClose before the window closes.
    close();
}

void Tuserglfm::FormClose()
{
    // The account store keeps nothing of this window's between calls.
}

} // namespace vadev
