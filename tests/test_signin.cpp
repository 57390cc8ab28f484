// The sign-in gate: the password check, the stored month-filter preference, giving up, the log
// row of a full run and the desktop entry.
#include "support/Fixture.h"

#include "app/Startup.h"
#include "app/TMainForm.h"
#include "data/PasswordHash.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "platform/posix/DesktopEntryFile.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// The account every test signs in as; its password is "602", and keyFilters shows it is the first
// entry of the sign-in's user list.
const QString admin = QStringLiteral("超级管理员");

// Stores the password only as hashPassword's output, so the sign-in can only match it by hashing
// what is typed; the two values fill userdb's columns by position, name first.
void addAccount(Fixture &f, const QString &name, const QString &password)
{
    f.dm().ADOConnection1().exec(QStringLiteral("INSERT INTO userdb VALUES (?,?)"), {name, hashPassword(password)});
}

// Controls are found by their names, as the windows' forms give them.
template <typename T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    // A control that is not found ends the whole run here, so a renamed control fails by name
    // instead of as a null pointer later.
    if (!found)
        qFatal("no control %s", name);
    return found;
}
// These object names match the focus column of check_data ("ComboBox1", "Edit1"), so renaming a
// control in the form means changing both.
QComboBox *userBox(Tloginfm &login)
{
    return child<QComboBox>(login, "ComboBox1");
}
QLineEdit *passwordBox(Tloginfm &login)
{
    return child<QLineEdit>(login, "Edit1");
}
QPushButton *okButton(Tloginfm &login)
{
    return child<QPushButton>(login, "bitbtn4");
}
QCheckBox *monthFilter(TMainForm &main)
{
    return child<QCheckBox>(main, "monthFilterCheck");
}
QPushButton *refreshButton(TMainForm &main)
{
    return child<QPushButton>(main, "refreshButton");
}

// Each sign-in that succeeds adds one row to rz, and a refused or abandoned one adds none, so this
// count tells them apart.
int rzRows(Fixture &f)
{
    return f.scalar(QStringLiteral("select count(*) from rz")).toInt();
}

// Runs action as soon as the modal sign-in is up; the modal loop returns when the window closes.
void whenShown(Tloginfm &login, std::function<void()> action)
{
    // The timer is parented to the window so it goes with it; polling is needed because the caller
    // is already blocked in the modal loop when the action has to run.
    auto *timer = new QTimer(&login);
    QObject::connect(timer, &QTimer::timeout, &login, [timer, &login, action] {
        // Ticks that come before the modal loop puts the window on screen do nothing, and the
        // timer keeps polling.
        if (!login.isVisible())
            return;
        // Stopped before the action so that a nested event loop inside it, such as a message box
        // after a wrong password, cannot run the action a second time.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(10);
}

// Returns false so every event still reaches the window; fullRun uses the count of Show events to
// prove the sign-in is asked for only once.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};
} // namespace

class TestSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_data();
    void check();
    void keyFilters();
    void storedMonthFilter_data();
    void storedMonthFilter();
    void givingUp_data();
    void givingUp();
    void fullRun();
    void wholeProgram_data();
    void wholeProgram();
    void databaseErrors_data();
    void databaseErrors();
    void desktopEntry();
    void desktopEntryQuoting_data();
    void desktopEntryQuoting();

private:
    QTemporaryDir m_home; // desktop and icons of every test land here, never on the real desktop
};

void TestSignIn::initTestCase()
{
    // The tests close the sign-in and main windows many times, and the application must not quit
    // when they do; wholeProgram turns this on for its own run and back off.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Desktop entries and icons written on show land under m_home; desktopEntry changes these
    // variables and calls initTestCase again to put them back.
    qputenv("XDG_DESKTOP_DIR", (m_home.path() + QStringLiteral("/Desktop")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/share")).toLocal8Bit());
}

void TestSignIn::check_data()
{
    // setup names a change made to the database before the window opens; an empty setup leaves the
    // fixture's data as it is.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: signed in
    QTest::addColumn<QString>("focus");

    const QString wrong = QStringLiteral("密码不正确！请重新输入！");
    QTest::newRow("administrator") << "" << admin << "602"
                                   << ""
                                   << "";
    // The account is "abc"/"abc1", so this row and the next show that both the name and the
    // password match without regard to letter case.
    QTest::newRow("password in capitals") << "abc"
                                          << "abc"
                                          << "ABC1"
                                          << ""
                                          << "";
    QTest::newRow("name in capitals") << "abc"
                                      << "ABC"
                                      << "abc1"
                                      << ""
                                      << "";
    // Blanks around the password are dropped before the check, while a trailing blank in the name
    // is kept and fails.
    QTest::newRow("blanks around password") << "" << admin << "  602 "
                                            << ""
                                            << "";
    // The name reaches the database as a bound value, so a quote in it neither breaks the query
    // nor, as in "sql in a name", widens it.
    QTest::newRow("quote in a name") << "quote"
                                     << "o'neil"
                                     << "602"
                                     << ""
                                     << "";
    // Another desk signs in at the same moment: its log row lands right after ours.
    QTest::newRow("two desks at once") << "race" << admin << "602"
                                       << ""
                                       << "";
    QTest::newRow("wrong password") << "" << admin << "603" << wrong << "Edit1";
    // A hash whose cost would hold the sign-in for ever is no password at all.
    QTest::newRow("hash of huge cost") << "costly" << admin << "602" << wrong << "Edit1";
    QTest::newRow("unknown user") << ""
                                  << "nobody"
                                  << "602" << wrong << "Edit1";
    QTest::newRow("trailing blank in name") << "" << admin + " "
                                            << "602" << wrong << "Edit1";
    QTest::newRow("sql in a name") << ""
                                   << "x' or '1'='1"
                                   << "602" << wrong << "Edit1";
    // With no accounts the user list is empty and any name is refused with the wrong-password
    // message.
    QTest::newRow("empty userdb") << "empty" << admin << "602" << wrong << "Edit1";
    // Two rows for one name make the sign-in refuse rather than pick either of them.
    QTest::newRow("duplicated account") << "duplicate" << admin << "602" << wrong << "Edit1";
    // A name made only of blanks counts as no name, and focus goes back to the user box.
    QTest::newRow("no name") << ""
                             << "  "
                             << "602"
                             << "必须选择用户！"
                             << "ComboBox1";
    QTest::newRow("no password") << "" << admin << " "
                                 << "必须输入密码！"
                                 << "Edit1";
}

void TestSignIn::check()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    Connection &db = f.dm().ADOConnection1();
    if (setup == QLatin1String("abc"))
        addAccount(f, QStringLiteral("abc"), QStringLiteral("abc1"));
    if (setup == QLatin1String("quote"))
        addAccount(f, QStringLiteral("o'neil"), QStringLiteral("602"));
    if (setup == QLatin1String("empty"))
        db.exec(QStringLiteral("delete from userdb"));
    // The trigger stands in for another desk: after each rz insert by anyone but 'other' it adds a
    // row for 'other' with the same btime, and the WHEN clause stops it firing on its own row.
    if (setup == QLatin1String("race"))
        db.exec(QStringLiteral("CREATE TRIGGER other_desk AFTER INSERT ON rz WHEN new.username <> 'other' BEGIN "
                               "INSERT INTO rz (username, btime) VALUES ('other', new.btime); END"));
    // Raises the cost parameters written inside each stored hash string, so checking "602" would
    // take far too long; the row expects a refusal instead.
    if (setup == QLatin1String("costly"))
        db.exec(QStringLiteral("UPDATE userdb SET passwd = replace(replace(passwd, 'm=65536,', 'm=4194304,'), "
                               "'t=2,', 't=4000,')"));
    if (setup == QLatin1String("duplicate")) {
        // An older file without the unique index can hold the same account twice.
        db.exec(QStringLiteral("drop index userdb_username"));
        // Possible only because the index that kept names unique was dropped first.
        addAccount(f, admin, QStringLiteral("602"));
    }
    TMainForm main;
    Tloginfm login(&main);
    login.show();
    // The user list is read from userdb, so with the table emptied it holds no entries.
    if (setup == QLatin1String("empty"))
        QCOMPARE(userBox(login)->count(), 0);
    userBox(login)->setEditText(name);
    passwordBox(login)->setText(password);
    okButton(login)->click();

    // An empty message column means the sign-in should succeed.
    if (message.isEmpty()) {
        QVERIFY(f.dialogs->shown.isEmpty());
        QCOMPARE(login.signInResult(), 1);
        QVERIFY(!login.isVisible());
        QCOMPARE(rzRows(f), setup == QLatin1String("race") ? 2 : 1);
        // The sign-in keeps the id of the row it inserted itself; with the "race" trigger the
        // other desk's row comes later, so the right id is min(id), not the last row.
        QCOMPARE(main.signInId(), f.scalar(QStringLiteral("select min(id) from rz")).toInt());
        QCOMPARE(f.scalar(QStringLiteral("select username from rz where id=?"), {main.signInId()}).toString(), name);
        // btime is the time the fixture's clock gives at sign-in; in the "race" row both rows
        // carry the same value.
        QCOMPARE(f.scalar(QStringLiteral("select btime from rz")).toString(), QStringLiteral("2010-09-16 10:30:00"));
        QVERIFY(passwordBox(login)->text().isEmpty()); // not kept in a window that lives on
        // The name is shown as typed: in "name in capitals" it is "ABC", as rz also records, not
        // the stored "abc".
        QCOMPARE(main.operatorPanel().text(), name);
        return;
    }
    // Exactly one message, with that text.
    QCOMPARE(f.dialogs->texts(), QStringList{message});
    QVERIFY(login.isVisible());
    QCOMPARE(login.focusWidget()->objectName(), focus);
    const QString wrongPassword = QStringLiteral("密码不正确！请重新输入！");
    // A wrong password empties the box and captions the message with the program's title, while
    // missing-field messages are captioned "Warning".
    if (message == wrongPassword) {
        QVERIFY(passwordBox(login)->text().isEmpty());
        QCOMPARE(f.dialogs->shown.first().request.caption, applicationTitle());
    } else {
        QCOMPARE(f.dialogs->shown.first().request.caption, QStringLiteral("Warning"));
    }
    // A refusal writes no log row and leaves the main window's sign-in id at zero.
    QCOMPARE(rzRows(f), 0);
    QCOMPARE(main.signInId(), 0);
    // Unlimited retries: the right password still signs in.
    if (setup.isEmpty() && message == wrongPassword) {
        // Retried only when setup is empty, because rows like "empty", "costly" or "duplicate"
        // leave the administrator unable to sign in at all.
        userBox(login)->setEditText(admin);
        passwordBox(login)->setText(QStringLiteral("602"));
        okButton(login)->click();
        QCOMPARE(login.signInResult(), 1);
    }
}

void TestSignIn::keyFilters()
{
    Fixture f;
    TMainForm main;
    Tloginfm login(&main);
    login.show();
    QCOMPARE(userBox(login)->currentText(), admin); // the first entry is chosen
    QCOMPARE(login.focusWidget(), userBox(login));

    QTest::keyClick(userBox(login), Qt::Key_Return);
    QCOMPARE(login.focusWidget(), passwordBox(login));
    QLineEdit *edit = passwordBox(login);
    // The box takes only letters and digits: blanks, quotes and punctuation are dropped, so "a
    // b'1!Z-9.," becomes "ab1Z9".
    QTest::keyClicks(edit, QStringLiteral("a b'1!Z-9.,"));
    QCOMPARE(edit->text(), QStringLiteral("ab1Z9"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("ab1Z"));
    // Text committed through an input method is refused too, so "密" does not get in.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("密"));
    QApplication::sendEvent(edit, &composed);
    QCOMPARE(edit->text(), QStringLiteral("ab1Z"));
    // Four characters are already there and ten digits are typed, so the length stays at ten:
    // "ab1Z" plus "012345".
    QTest::keyClicks(edit, QStringLiteral("0123456789"));
    QCOMPARE(edit->text().size(), 10);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);

    // Tab still walks on.
    QTest::keyClick(edit, Qt::Key_Tab);
    // Tab is not swallowed by the password box's key filter; focus leaves it.
    QVERIFY(login.focusWidget() != edit);
    edit->setFocus();

    // Enter moves to "确定" without pressing it; a second Enter presses it.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(login.focusWidget(), okButton(login));
    QVERIFY(f.dialogs->shown.isEmpty());
    QTest::keyClick(okButton(login), Qt::Key_Return);
    // "ab1Z012345" is not the password, so the second Enter did press "确定".
    QCOMPARE(f.dialogs->texts(), QStringList{QStringLiteral("密码不正确！请重新输入！")});

    // Enter on a focused "退出" presses "退出", not the default "确定".
    f.dialogs->clear();
    // The right password is in the box, so leaving through "退出" is shown not to sign in even then.
    passwordBox(login)->setText(QStringLiteral("602"));
    QPushButton *exit = child<QPushButton>(login, "BitBtn1");
    exit->setFocus();
    QTest::keyClick(exit, Qt::Key_Return);
    // Giving up gives a result of 0, where a sign-in gives 1.
    QCOMPARE(login.signInResult(), 0);
    QVERIFY(!login.isVisible());
    QCOMPARE(main.signInId(), 0);
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestSignIn::storedMonthFilter_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<QString>("n0");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("baseQuery");
    QTest::addColumn<int>("refreshes");

    const QString untouched = QStringLiteral("untouched");
    const QString all = QStringLiteral("all lines");
    // Ticking the month filter runs its own rule: the month query, a refresh, and "n0" stored again.
    const QString month = QStringLiteral("month");
    // However many parts ask for it, the sign-in reads the ledger once.
    QTest::newRow("no") << true << "no" << true << month << 1;
    // Only the stored value "no" ticks the month filter, "yes" switches to all lines, and any
    // other value, "No" included, leaves the query as it was.
    QTest::newRow("yes") << true << "yes" << false << all << 1;
    QTest::newRow("empty") << true << "" << false << untouched << 1;
    QTest::newRow("capital No") << true << "No" << false << untouched << 1;
    // When the settings report no key, the stored "no" is never read and nothing changes.
    QTest::newRow("missing key") << false << "no" << false << untouched << 1;
}

void TestSignIn::storedMonthFilter()
{
    QFETCH(bool, keyExists);
    QFETCH(QString, n0);
    QFETCH(bool, checked);
    QFETCH(QString, baseQuery);
    QFETCH(int, refreshes);
    Fixture f;
    // Whether the key exists is set apart from its value, so "missing key" can hold "no" and still
    // count as absent.
    f.settings->exists = keyExists;
    f.settings->values.insert(QStringLiteral("n0"), n0);
    // A query no part of the program sets, to see whether the sign-in replaced it.
    LedgerQuery untouched;
    untouched.summaryContains = QStringLiteral("untouched");
    // Row names map to the query each row expects; the month query is built from the fixture's
    // clock.
    const QHash<QString, LedgerQuery> expected{{QStringLiteral("untouched"), untouched},
                                               {QStringLiteral("all lines"), LedgerQuery::allLines()},
                                               {QStringLiteral("month"), LedgerQuery::month(f.clock->today())}};
    TMainForm main;
    main.setBaseQuery(untouched);
    QSignalSpy toggled(monthFilter(main), &QCheckBox::toggled);
    QSignalSpy refreshed(refreshButton(main), &QPushButton::clicked);
    Tloginfm login(&main);
    login.show();
    passwordBox(login)->setText(QStringLiteral("602"));
    okButton(login)->click();
    QCOMPARE(login.signInResult(), 1);
    QCOMPARE(monthFilter(main)->isChecked(), checked);
    QCOMPARE(toggled.count(), checked ? 1 : 0); // ticking from code runs the box's own rule once
    QVERIFY(main.baseQuery() == expected.value(baseQuery));
    QCOMPARE(refreshed.count(), refreshes);
    QCOMPARE(f.settings->writes, checked ? 1 : 0); // the sign-in itself only reads the preference
}

void TestSignIn::givingUp_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("退出") << "button";
    QTest::newRow("close box") << "close";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("after a wrong password") << "wrong";
}

void TestSignIn::givingUp()
{
    QFETCH(QString, how);
    Fixture f;
    TMainForm main;
    Tloginfm login(&main);
    // With the sign-in window attached, showing the main window runs it modally, and whenShown
    // gives it up from inside that loop.
    main.setLoginWindow(&login);
    QSignalSpy refreshed(refreshButton(main), &QPushButton::clicked);
    whenShown(login, [&] {
        if (how == QLatin1String("close")) {
            login.close();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(passwordBox(login), Qt::Key_Escape);
        } else {
            if (how == QLatin1String("wrong")) {
                passwordBox(login)->setText(QStringLiteral("603"));
                okButton(login)->click();
            }
            // The "wrong" row reaches this too, so a refused password does not stop "退出" from
            // giving up.
            child<QPushButton>(login, "BitBtn1")->click();
        }
    });
    main.show();
    // Retried, because the main window hides itself only after the modal sign-in has returned.
    QTRY_VERIFY(!main.isVisible());
    QVERIFY(!login.isVisible());
    QVERIFY(login.signInResult() != 1);
    QCOMPARE(main.signInId(), 0);
    QCOMPARE(rzRows(f), 0);
    QCOMPARE(refreshed.count(), 0); // nobody has signed in: the ledger is never read
}

void TestSignIn::fullRun()
{
    Fixture f;
    TMainForm main;
    Tloginfm login(&main);
    main.setLoginWindow(&login);
    ShowCounter counter;
    // Installed before the main window is shown, so every showing of the sign-in is counted.
    login.installEventFilter(&counter);
    whenShown(login, [&] {
        passwordBox(login)->setText(QStringLiteral("602"));
        okButton(login)->click();
    });
    main.show();
    QTRY_VERIFY(main.signInId() != 0);
    QVERIFY(!login.isVisible());
    // Coming back to the main window later does not ask again.
    main.activateWindow();
    // Gives the activation time to be handled; had it asked again, a second Show would be counted.
    QTest::qWait(50);
    QCOMPARE(counter.shows, 1);
    QCOMPARE(rzRows(f), 1);
    // jtime is empty while the run lasts; only closing the main window fills it.
    QVERIFY(f.scalar(QStringLiteral("select jtime from rz")).isNull());

    // A later clock time, so closing is seen to write jtime into the same row rather than add a
    // new one.
    f.clock->at = QDateTime(QDate(2010, 9, 16), QTime(18, 5, 9));
    main.close();
    QCOMPARE(rzRows(f), 1);
    QCOMPARE(f.scalar(QStringLiteral("select btime from rz")).toString(), QStringLiteral("2010-09-16 10:30:00"));
    QCOMPARE(f.scalar(QStringLiteral("select jtime from rz")).toString(), QStringLiteral("2010-09-16 18:05:09"));
}

void TestSignIn::wholeProgram_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<int>("rows");
    QTest::newRow("giving up ends the program") << false << 0;
    QTest::newRow("a run logs in and out") << true << 1;
}

void TestSignIn::wholeProgram()
{
    QFETCH(bool, signIn);
    QFETCH(int, rows);
    // The data file is left for the program to open, so this run goes through the program's own
    // start.
    Fixture f(true, false); // the program opens data.mdb itself
    // The program's event loop must end when its last window closes; switched back off after the
    // run for the remaining tests.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    int signInShows = 0;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *login = qobject_cast<Tloginfm *>(window);
            // Each tick acts once on a visible sign-in and returns, so the main window is not
            // looked at in the same tick.
            if (login && login->isVisible()) {
                ++signInShows;
                if (!signIn) {
                    child<QPushButton>(*login, "BitBtn1")->click();
                } else {
                    passwordBox(*login)->setText(QStringLiteral("602"));
                    okButton(*login)->click();
                }
                return;
            }
            auto *main = qobject_cast<TMainForm *>(window);
            // The main window is closed only after a sign-in, which ends runProgram's loop and
            // writes jtime.
            if (main && main->isVisible() && main->signInId() != 0)
                main->close();
        }
    });
    driver.start(20);
    // Both giving up and a full run should end with status 0.
    const int status = runProgram(*qApp);
    driver.stop();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCOMPARE(status, 0);
    // The click hides the sign-in at once, so later ticks find it hidden and do not count it
    // again.
    QCOMPARE(signInShows, 1);
    Connection db;
    // A fresh connection reads what the program left in the file, with the same key the program
    // uses.
    db.open(f.path(QStringLiteral("data.mdb")), databaseKey());
    Statement count(db, QStringLiteral("select count(*), count(btime), count(jtime) from rz"));
    QVERIFY(count.step());
    // count(btime) and count(jtime) count only non-null values, so every row must have both its
    // sign-in and sign-out time.
    QCOMPARE(count.value(0).toInt(), rows);
    QCOMPARE(count.value(1).toInt(), rows);
    QCOMPARE(count.value(2).toInt(), rows);
}

void TestSignIn::databaseErrors_data()
{
    QTest::addColumn<QString>("broken");
    // Dropping userdb breaks the password check, and dropping rz breaks writing the log row after
    // a right password.
    QTest::newRow("checking") << "userdb";
    QTest::newRow("logging") << "rz";
}

void TestSignIn::databaseErrors()
{
    QFETCH(QString, broken);
    Fixture f;
    TMainForm main;
    Tloginfm login(&main);
    login.show();
    // Dropped after show, so the user list was already read and only the sign-in itself meets the
    // missing table.
    f.dm().ADOConnection1().exec(QStringLiteral("drop table ") + broken);
    userBox(login)->setEditText(admin);
    passwordBox(login)->setText(QStringLiteral("602"));
    okButton(login)->click();
    QCOMPARE(f.dialogs->shown.size(), 1);
    QCOMPARE(f.dialogs->shown.first().request.icon, MsgIcon::Critical);
    // The one critical message names the table that failed.
    QVERIFY2(f.dialogs->lastText().contains(broken), qPrintable(f.dialogs->lastText()));
    QVERIFY(login.isVisible());
    QCOMPARE(main.signInId(), 0);
}

void TestSignIn::desktopEntry()
{
    Fixture f;
    QTemporaryDir home;
    // The folder does not exist yet, and its name has non-ASCII letters and a blank, so showing
    // has to make it.
    const QString desktop = home.path() + QStringLiteral("/桌面 folder"); // missing: made on show
    qputenv("XDG_DESKTOP_DIR", desktop.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toLocal8Bit());
    const QString path = desktop + QStringLiteral("/Zenlo财务软件.desktop");
    {
        TMainForm main;
        Tloginfm login(&main);
        login.show(); // written on show, even when the sign-in is then abandoned
        login.hide();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Zenlo财务软件")));
    QVERIFY(lines.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QLatin1Char('"')));
    // It starts the program on the ledger it opened, not in the program's own folder.
    QVERIFY(lines.contains(QStringLiteral("Path=") + QDir::currentPath() + QLatin1Char('/')));
    QCOMPARE(QDir::currentPath(), QDir(f.folder.path()).canonicalPath());
    // mid(5) drops the five letters of "Icon=", leaving the icon's path, which must exist on disk.
    const QString iconLine = lines.filter(QStringLiteral("Icon=")).value(0);
    QVERIFY(QFile::exists(iconLine.mid(5)));
    // The entry is made executable for its owner.
    QVERIFY(QFile::permissions(path) & QFileDevice::ExeOwner);

    // An earlier file of that name is replaced.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    {
        TMainForm main;
        Tloginfm login(&main);
        login.show();
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("[Desktop Entry]"));
    file.close();

    // A desktop that cannot take the entry is ignored: no message, the window still works.
    QFile blocker(home.path() + QStringLiteral("/not a folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DESKTOP_DIR", blocker.fileName().toLocal8Bit());
    {
        TMainForm main;
        Tloginfm login(&main);
        login.show();
        QVERIFY(login.isVisible());
        QCOMPARE(userBox(login)->currentText(), admin);
    }
    QVERIFY(f.dialogs->shown.isEmpty());
    // Puts the XDG variables back on m_home for the tests that follow.
    initTestCase();
}

void TestSignIn::desktopEntryQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/zenlo/vadev"
                           << "Exec=\"/opt/zenlo/vadev\"";
    QTest::newRow("blank") << "/opt/my apps/vadev"
                           << "Exec=\"/opt/my apps/vadev\"";
    // Inside the quotes, '"', '$' and '`' take a backslash, and each backslash is then doubled, so
    // '"' appears in the file as \\".
    QTest::newRow("reserved") << "/opt/a\"b$c`d/vadev"
                              << "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/vadev\"";
    // One backslash in the path becomes four in the file: doubled once for the quoted argument,
    // then once more for the string value.
    QTest::newRow("backslash") << "/opt/a\\b/vadev"
                               << "Exec=\"/opt/a\\\\\\\\b/vadev\"";
    // A percent sign is doubled, so "100%" is written as "100%%".
    QTest::newRow("percent") << "/opt/100%/vadev"
                             << "Exec=\"/opt/100%%/vadev\"";
}

void TestSignIn::desktopEntryQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    DesktopShortcut shortcut;
    shortcut.name = QStringLiteral("Zenlo财务软件");
    shortcut.program = program;
    shortcut.workingDirectory = QStringLiteral("/opt/zenlo/");
    // With an empty second argument the text has no Icon line.
    const QStringList lines = desktopEntryText(shortcut, QString()).split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(lines.filter(QStringLiteral("Icon=")).isEmpty());
}

QTEST_MAIN(TestSignIn)
#include "test_signin.moc"
