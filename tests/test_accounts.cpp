// Operator accounts: the password change and the administrator's user management.
#include "support/Fixture.h"

#include "app/OpenOrRaise.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/sqlite/Connection.h"
#include "users/Accounts.h"
#include "users/Tchangepassfm.h"
#include "users/Tuserglfm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// The administrator's account name. The fixture's ledger already holds this account with password
// 602, as the refusal rows of changePassword confirm by still signing in with it afterwards.
const QString admin = QStringLiteral("超级管理员");

// Looks up a named control anywhere under the window. A missing name stops the whole run through
// qFatal, so a renamed control fails loudly instead of being dereferenced as null.
template <typename T> T *child(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void addAccount(Fixture &f, const QString &name, const QString &password)
{
    // Writes the row straight into userdb, password hashed as stored accounts are, so a test gets
    // a second account without going through any window.
    f.dm().ADOConnection1().exec(QStringLiteral("INSERT INTO userdb VALUES (?,?)"), {name, hashPassword(password)});
}

bool signsIn(Fixture &f, const QString &name, const QString &password)
{
    // Verifies a name and password against the stored hashes through accountVerifies. The
    // change-password rows use it to prove both what was written and what was left alone.
    return accountVerifies(f.dm().accounts(), name, password);
}

QStringList names(Fixture &f)
{
    // Account names in the order accountNames returns them; userAdmin compares the window's list
    // with this before sorting either.
    return accountNames(f.dm().accounts());
}

// The texts of all list rows, top to bottom, so they can be compared with the database's order.
QStringList items(QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}
} // namespace

// Each data-driven slot has a matching _data table, and QtTest runs the slot once per row; every
// slot builds its own Fixture, so no row sees another's changes.
class TestAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changePassword_data();
    void changePassword();
    void changePasswordWindow();
    void userAdmin_data();
    void userAdmin();
    void userAdminWindow();
    void openOrRaiseOnce();
    void namesAreUnique();
};

// Each row sets the four inputs and the close-after box, then gives the single message expected,
// where focus lands after a refusal (empty when the change goes through) and what the three boxes
// hold afterwards.
void TestAccounts::changePassword_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");     // where the focus ends after a refusal
    QTest::addColumn<QStringList>("boxes"); // Edit1, Edit14, Edit15 afterwards

    const QString done = QStringLiteral("你已经成功修改了密码！下次运行程序时生效！");
    // findText("") returns -1, so this row leaves the combo with no account chosen.
    QTest::newRow("no account chosen") << ""
                                       << "602"
                                       << "a1"
                                       << "a1" << true << "必须选择用户！"
                                       << "ComboBox1" << QStringList{"602", "a1", "a1"};
    QTest::newRow("no old password") << admin << " "
                                     << "a1"
                                     << "a1" << true << "必须输入旧口令！"
                                     << "Edit1" << QStringList{" ", "a1", "a1"};
    QTest::newRow("no new password") << admin << "602"
                                     << "  "
                                     << "" << true << "新口令长度不能为空！"
                                     << "Edit14" << QStringList{"602", "  ", ""};
    // The repeat is compared with exact letter case, so "abc" against "ABC" is refused and only
    // the repeat box is emptied, although the stored password is later matched without case.
    QTest::newRow("differ in letter case") << admin << "602"
                                           << "abc"
                                           << "ABC" << true << "两次输入的密码不一致！请重新输入！"
                                           << "Edit15" << QStringList{"602", "abc", ""};
    // A wrong old password empties only the old-password box and sends focus back to it.
    QTest::newRow("wrong old password") << admin << "603"
                                        << "abc"
                                        << "abc" << true << "密码不正确！请重新输入！"
                                        << "Edit1" << QStringList{"", "abc", "abc"};
    // Blanks around the new password are dropped before comparing it with the repeat, so " Abc9 "
    // and "Abc9" agree; all three boxes are emptied on success.
    QTest::newRow("changed and closed") << admin << "602"
                                        << " Abc9 "
                                        << "Abc9" << true << done << "" << QStringList{"", "", ""};
    // The account added in changePassword has password "xyz", so "XYZ" passing as the old password
    // shows that check ignores letter case; closeAfter false keeps the window open.
    QTest::newRow("changed, window stays") << "abc"
                                           << "XYZ"
                                           << "new1"
                                           << "new1" << false << done << "" << QStringList{"", "", ""};
}

void TestAccounts::changePassword()
{
    QFETCH(QString, name);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeated);
    QFETCH(bool, closeAfter);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, boxes);
    Fixture f;
    addAccount(f, QStringLiteral("abc"), QStringLiteral("xyz"));
    QWidget owner;
    QPointer<Tchangepassfm> reference;
    // openOrRaise builds the window into the null guarded pointer; the pointer clears when the
    // window is destroyed, which the close checks below depend on.
    Tchangepassfm *window = openOrRaise(reference, &owner);
    auto *combo = child<QComboBox>(*window, QStringLiteral("ComboBox1"));
    combo->setCurrentIndex(combo->findText(name));
    child<QLineEdit>(*window, QStringLiteral("Edit1"))->setText(oldPassword);
    child<QLineEdit>(*window, QStringLiteral("Edit14"))->setText(newPassword);
    child<QLineEdit>(*window, QStringLiteral("Edit15"))->setText(repeated);
    child<QCheckBox>(*window, QStringLiteral("CheckBox1"))->setChecked(closeAfter);
    // bitbtn4 is the change button; everything above only fills controls, so this click runs the
    // whole check, and any message box is recorded by the fixture's dialogs.
    child<QPushButton>(*window, QStringLiteral("bitbtn4"))->click();

    // Exactly one message per attempt, on success and on every refusal alike.
    QCOMPARE(f.dialogs->texts(), QStringList{message});
    const QStringList after{child<QLineEdit>(*window, QStringLiteral("Edit1"))->text(),
                            child<QLineEdit>(*window, QStringLiteral("Edit14"))->text(),
                            child<QLineEdit>(*window, QStringLiteral("Edit15"))->text()};
    QCOMPARE(after, boxes);
    // An empty focus column marks the rows where the change goes through. A refusal keeps the
    // window open and both stored passwords intact, even when closeAfter is set.
    const bool changed = focus.isEmpty();
    if (!changed) {
        QCOMPARE(window->focusWidget()->objectName(), focus);
        QVERIFY(window->isVisible());
        QVERIFY(signsIn(f, admin, QStringLiteral("602")));
        QVERIFY(signsIn(f, QStringLiteral("abc"), QStringLiteral("xyz")));
        return;
    }
    // After a change the window hides only when the close box was checked. In that case the data
    // module's query is closed as well, and the window is destroyed once events run.
    QCOMPARE(window->isVisible(), !closeAfter);
    if (closeAfter) {
        QVERIFY(!f.dm().ADOQuery1().isOpen());
        QTRY_VERIFY(reference.isNull()); // discarded
    } else {
        // Only the stay-open row closes the window by hand, so both success rows end without it.
        window->close();
    }
    // Stored without the blanks, letter case still free, the old one gone.
    const QString stored = newPassword.trimmed();
    // Signing in with the trimmed password in upper case shows the check ignores letter case, e.g.
    // " Abc9 " leads to "ABC9" signing in.
    QVERIFY(signsIn(f, name, stored.toUpper()));
    QVERIFY(!signsIn(f, name, oldPassword));
}

void TestAccounts::changePasswordWindow()
{
    // Added in reverse order, yet the combo lists "abc" before "zed". It holds three names with
    // the administrator, none chosen, and focus starts on it.
    Fixture f;
    addAccount(f, QStringLiteral("zed"), QStringLiteral("1"));
    addAccount(f, QStringLiteral("abc"), QStringLiteral("1"));
    QWidget owner;
    QPointer<Tchangepassfm> reference;
    Tchangepassfm *window = openOrRaise(reference, &owner);
    QCOMPARE(window->windowTitle(), QStringLiteral("更改密码"));
    auto *combo = child<QComboBox>(*window, QStringLiteral("ComboBox1"));
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("abc"));
    QCOMPARE(combo->itemText(1), QStringLiteral("zed"));
    QCOMPARE(window->focusWidget(), combo);

    // Letters and digits only; Enter walks old -> new -> repeat -> "更改密码" without pressing it.
    QLineEdit *boxes[] = {child<QLineEdit>(*window, QStringLiteral("Edit1")),
                          child<QLineEdit>(*window, QStringLiteral("Edit14")),
                          child<QLineEdit>(*window, QStringLiteral("Edit15"))};
    // The control that Enter in each box must focus: old to new, new to repeat, repeat to the
    // change button.
    QWidget *next[] = {boxes[1], boxes[2], child<QPushButton>(*window, QStringLiteral("bitbtn4"))};
    for (int i = 0; i < 3; ++i) {
        // Space, hyphen and underscore are filtered out as typed, so "a 1-B_" becomes "a1B"; each
        // box also caps input at 10 characters.
        QTest::keyClicks(boxes[i], QStringLiteral("a 1-B_"));
        QCOMPARE(boxes[i]->text(), QStringLiteral("a1B"));
        QCOMPARE(boxes[i]->maxLength(), 10);
        QTest::keyClick(boxes[i], Qt::Key_Return);
        QCOMPARE(window->focusWidget(), next[i]);
    }
    // Enter on the last box only focused the button, so no message was shown.
    QVERIFY(f.dialogs->shown.isEmpty());
    // BitBtn1 closes the window, and the guarded pointer clearing proves it was destroyed, not
    // just hidden.
    child<QPushButton>(*window, QStringLiteral("BitBtn1"))->click();
    QTRY_VERIFY(reference.isNull());
}

// A row either starts signed in (602 entered, then "abc" chosen) or not. It then types text into
// one box, clicks one button and answers any question with answer. It lists the messages, the
// accounts afterwards in any order, and an account that must then verify with 602, empty for none.
void TestAccounts::userAdmin_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("accounts"); // userdb afterwards
    QTest::addColumn<QString>("signsInWith602");

    const QStringList start{admin, "abc"};
    const QString reset = QStringLiteral("已经成功将密码初始化为：602");
    const QString added = QStringLiteral("成功添加新用户！缺省口令是：602,请此用户下次登录时及时修改口令！");
    const QString question = QStringLiteral("你真的要删除用户：abc吗?");
    const int no = MsgButton::No;
    const int yes = MsgButton::Yes;
    // BitBtn4 with nothing typed only shows the hint about what a reset does.
    QTest::newRow("hint") << true << ""
                          << ""
                          << "BitBtn4" << no << QStringList{"初始化口令用于忘记密码的用户，将口令更改为:602"} << start
                          << "";
    QTest::newRow("reset, none chosen") << true << "Edit5"
                                        << " "
                                        << "BitBtn5" << no << QStringList{"请选择用户名！"} << start << "";
    QTest::newRow("reset a missing name") << true << "Edit5"
                                          << "ghost"
                                          << "BitBtn5" << no << QStringList{"该用户不存在！"} << start << "";
    // Resetting "abc", stored with "xyz", makes 602 its password; the account list stays the same.
    QTest::newRow("reset") << true << "Edit5"
                           << "abc"
                           << "BitBtn5" << no << QStringList{reset} << start << "abc";
    QTest::newRow("reset the administrator")
        << true << "Edit5" << admin << "BitBtn5" << no << QStringList{reset} << start << admin;
    QTest::newRow("add the administrator")
        << true << "Edit6" << admin << "BitBtn7" << no << QStringList{"超级管理员只能有一个，不能增加"} << start << "";
    QTest::newRow("add, no name") << true << "Edit6"
                                  << "  "
                                  << "BitBtn7" << no << QStringList{"请选择用户名！"} << start << "";
    // " new1 " is stored trimmed as "new1" with 602 as its password, while the box keeps the
    // untrimmed text, as checked near the end of userAdmin.
    QTest::newRow("add") << true << "Edit6"
                         << " new1 "
                         << "BitBtn7" << no << QStringList{added} << QStringList{admin, "abc", "new1"} << "new1";
    QTest::newRow("add with a quote") << true << "Edit6"
                                      << "o'neil"
                                      << "BitBtn7" << no << QStringList{added} << QStringList{admin, "abc", "o'neil"}
                                      << "o'neil";
    // "ABC" counts as the existing "abc": names are compared without letter case, as
    // namesAreUnique also shows.
    QTest::newRow("add an existing name") << true << "Edit6"
                                          << "ABC"
                                          << "BitBtn7" << no << QStringList{"该用户已存在！"} << start << "";
    QTest::newRow("delete the administrator")
        << true << "Edit7" << admin << "BitBtn9" << yes << QStringList{"超级管理员不能删除！"} << start << "";
    QTest::newRow("delete, none chosen") << true << "Edit7"
                                         << ""
                                         << "BitBtn9" << yes << QStringList{"请选择用户"} << start << "";
    QTest::newRow("delete a missing name") << true << "Edit7"
                                           << "ghost"
                                           << "BitBtn9" << yes << QStringList{"该用户不存在！"} << start << "";
    // Answering No to the confirmation leaves "abc" in place, with the question as the only
    // message.
    QTest::newRow("delete, answered No") << true << "Edit7"
                                         << "abc"
                                         << "BitBtn9" << no << QStringList{question} << start << "";
    QTest::newRow("delete") << true << "Edit7"
                            << "abc"
                            << "BitBtn9" << yes << QStringList{question, "成功删除！"} << QStringList{admin} << "";
    QTest::newRow("wrong administrator password") << false << "LabeledEdit1"
                                                  << "603"
                                                  << "BitBtn3" << no << QStringList{"密码不对！"} << start << "";
    QTest::newRow("empty administrator password") << false << "LabeledEdit1"
                                                  << ""
                                                  << "BitBtn3" << no << QStringList{"密码不对！"} << start << "";
    // Blanks around the administrator password are ignored at sign-in.
    QTest::newRow("administrator signs in") << false << "LabeledEdit1"
                                            << " 602 "
                                            << "BitBtn3" << no << QStringList{"超级管理员登录成功！"} << start << "";
}

void TestAccounts::userAdmin()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, accounts);
    QFETCH(QString, signsInWith602);
    Fixture f;
    addAccount(f, QStringLiteral("abc"), QStringLiteral("xyz"));
    QWidget owner;
    QPointer<Tuserglfm> reference;
    Tuserglfm *window = openOrRaise(reference, &owner);
    auto *list = child<QListWidget>(*window, QStringLiteral("ListBox1"));
    auto *pages = child<QTabWidget>(*window, QStringLiteral("PageControl1"));
    // Until the administrator signs in, the account list and the three pages are disabled.
    QVERIFY(!list->isEnabled());
    QVERIFY(!pages->isEnabled());
    if (signedIn) {
        child<QLineEdit>(*window, QStringLiteral("LabeledEdit1"))->setText(QStringLiteral("602"));
        child<QPushButton>(*window, QStringLiteral("BitBtn3"))->click();
        QVERIFY(list->isEnabled());
        QVERIFY(pages->isEnabled());
        // Cleared so the sign-in message is not counted among the row's messages.
        f.dialogs->clear();
        // Choosing a name is what fills the chosen-name boxes; the row overwrites them below.
        list->setCurrentItem(list->findItems(QStringLiteral("abc"), Qt::MatchExactly).value(0));
        QCOMPARE(child<QLineEdit>(*window, QStringLiteral("Edit5"))->text(), QStringLiteral("abc"));
        QCOMPARE(child<QLineEdit>(*window, QStringLiteral("Edit7"))->text(), QStringLiteral("abc"));
    }
    if (!box.isEmpty())
        child<QLineEdit>(*window, box)->setText(text);
    // Queued for whatever question the click raises; rows that raise none leave it unused.
    f.dialogs->answerNext(static_cast<MsgButton>(answer));
    child<QPushButton>(*window, button)->click();

    QCOMPARE(f.dialogs->texts(), messages);
    // Only the delete rows that reach an existing account ask this question, and it is their first
    // message.
    if (messages.first().startsWith(QStringLiteral("你真的要删除用户"))) {
        // The confirmation style of every delete: "警告！", warning icon, No the default.
        const MessageRequest &asked = f.dialogs->shown.first().request;
        QCOMPARE(asked.buttons, MsgButton::Yes | MsgButton::No);
        QCOMPARE(asked.caption, QStringLiteral("警告！"));
        QCOMPARE(asked.icon, MsgIcon::Warning);
        QCOMPARE(asked.defaultButton, MsgButton::No);
    }
    // The list must match the table row for row; both are then sorted so the expected accounts can
    // be given in any order.
    QStringList stored = names(f);
    QCOMPARE(items(list), stored); // refilled in the database's order
    stored.sort();
    accounts.sort();
    QCOMPARE(stored, accounts);
    if (!signsInWith602.isEmpty())
        QVERIFY(signsIn(f, signsInWith602, QStringLiteral("602")));
    // A sign-in attempt enables the list and pages only on success, and empties the password box
    // only then; a refused password stays in the box.
    if (button == QLatin1String("BitBtn3")) {
        const bool ok = messages.first() == QStringLiteral("超级管理员登录成功！");
        QCOMPARE(list->isEnabled(), ok);
        QCOMPARE(pages->isEnabled(), ok);
        QCOMPARE(child<QLineEdit>(*window, box)->text(), ok ? QString() : text);
    }
    if (button == QLatin1String("BitBtn7")) // the new name stays in its box
        QCOMPARE(child<QLineEdit>(*window, box)->text(), text);
    // After the delete, the delete box is emptied but the reset box still holds "abc" from the
    // choice made after sign-in.
    if (QTest::currentDataTag() == QLatin1String("delete")) {
        QVERIFY(child<QLineEdit>(*window, QStringLiteral("Edit7"))->text().isEmpty());
        QCOMPARE(child<QLineEdit>(*window, QStringLiteral("Edit5"))->text(), QStringLiteral("abc"));
    }
    window->close();
}

void TestAccounts::userAdminWindow()
{
    Fixture f;
    QWidget owner;
    QPointer<Tuserglfm> reference;
    Tuserglfm *window = openOrRaise(reference, &owner);
    QCOMPARE(window->windowTitle(), QStringLiteral("用户管理—(管理员专用)"));
    auto *pages = child<QTabWidget>(*window, QStringLiteral("PageControl1"));
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("初始化密码"));
    QCOMPARE(pages->tabText(1), QStringLiteral("增加用户"));
    QCOMPARE(pages->tabText(2), QStringLiteral("删除用户"));
    // The first page is current on opening, and focus starts in the administrator password box.
    QCOMPARE(pages->currentIndex(), 0);
    auto *password = child<QLineEdit>(*window, QStringLiteral("LabeledEdit1"));
    QCOMPARE(window->focusWidget(), password);
    // Space and quote are dropped as typed, leaving "602".
    QTest::keyClicks(password, QStringLiteral("6 0'2"));
    QCOMPARE(password->text(), QStringLiteral("602"));
    // Enter only moves focus to the sign-in button without pressing it, so no message appears.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(window->focusWidget(), child<QPushButton>(*window, QStringLiteral("BitBtn3")));
    QVERIFY(f.dialogs->shown.isEmpty());
    // Esc is "退出".
    QTest::keyClick(password, Qt::Key_Escape);
    QTRY_VERIFY(reference.isNull());
    // Closing through Esc also closes the data module's query.
    QVERIFY(!f.dm().ADOQuery1().isOpen());
}

void TestAccounts::openOrRaiseOnce()
{
    Fixture f;
    QWidget owner;
    QPointer<Tchangepassfm> change;
    // Here admin is a local guarded pointer that hides the namespace's administrator name. Each
    // window type has its own pointer, and a pointer that still holds a window makes openOrRaise
    // return it, restored from minimised, instead of building another.
    QPointer<Tuserglfm> admin;
    Tchangepassfm *first = openOrRaise(change, &owner);
    Tuserglfm *firstAdmin = openOrRaise(admin, &owner);
    firstAdmin->showMinimized();
    QCOMPARE(openOrRaise(change, &owner), first);
    QCOMPARE(openOrRaise(admin, &owner), firstAdmin);
    QVERIFY(!firstAdmin->isMinimized());
    first->close();
    firstAdmin->close();
    QTRY_VERIFY(change.isNull() && admin.isNull());
}

void TestAccounts::namesAreUnique()
{
    Fixture f;
    addAccount(f, QStringLiteral("abc"), QStringLiteral("1"));
    // A second account whose name differs only in letter case is refused by the database itself
    // with DbError, below any window's check.
    QVERIFY_THROWS_EXCEPTION(DbError, addAccount(f, QStringLiteral("ABC"), QStringLiteral("2")));
}

QTEST_MAIN(TestAccounts)
#include "test_accounts.moc"
