// The main window under a real window manager (openbox on its own X server, see run-under-openbox.sh):
// it opens centred, the sign-in opens centred over it once the window manager has placed it, it can be
// maximised and restored, and the grid follows the outer height with the frame included. The window
// manager's close and maximise are asked for as a user's click on the frame asks for them.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/AppearanceCommands.h"
#include "app/TMainForm.h"
#include "grid/LedgerGrid.h"
#include "platform/QtDialogs.h"
#include "platform/WindowFrame.h"
#include "report/PrintExportActions.h"
#include "users/Tloginfm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vadev;
using vadev::test::Fixture;

namespace {
// The grid takes the outer height less 162 pixels; the bottom panel fills the rest above the status bar.
// The window manager may change the frame after the window's last move or resize: the program lays the
// regions out again when its size check runs, a moment later.
void checkRegions(TMainForm &form)
{
    const vadev::test::MainWindowControls controls(form);
    QTRY_COMPARE_WITH_TIMEOUT(controls.DBGrid1->height(), outerGeometry(form).height() - TMainForm::gridHeightAllowance,
                              2000);
    QCOMPARE(controls.bottomPanel->geometry().bottom() + 1, form.centralWidget()->height());
    QCOMPARE(controls.bottomPanel->y(), controls.DBGrid1->height());
}

bool near(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength() <= 2;
}

xcb_connection_t *x11()
{
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x11(), xcb_intern_atom(x11(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// Asks the window manager to do something to a window, as a pager or a click on the frame does.
void askWindowManager(const QWidget &window, const char *message, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.windowHandle()->winId());
    event.type = atom(message);
    std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
    xcb_send_event(x11(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(x11());
}

void clickClose(const QWidget &window)
{
    askWindowManager(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

void clickMaximise(const QWidget &window, bool on)
{
    askWindowManager(window, "_NET_WM_STATE",
                     {on ? 1u : 0u, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

// Signs in as the administrator once the sign-in has been on screen for half a second.
void signIn(TMainForm &form, Tloginfm &login)
{
    QTimer watcher;
    int seen = 0;
    QObject::connect(&watcher, &QTimer::timeout, &form, [&] {
        if (!login.isVisible() || !login.windowHandle() || !login.windowHandle()->isExposed() || ++seen < 10)
            return;
        watcher.stop();
        login.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("602"));
        login.findChild<QPushButton *>(QStringLiteral("bitbtn4"))->click();
    });
    watcher.start(50);
    if (!form.isVisible())
        form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.signInId() != 0, 20000);
}

// The window other than the main window that the window manager shows, once it does.
QWidget *toolWindow(const QWidget &mainWindow)
{
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &mainWindow && w->isVisible() && !qobject_cast<QMenu *>(w) && w->windowHandle() &&
                    w->windowHandle()->isExposed())
                    found = w;
            return found != nullptr;
        },
        10000);
    return found;
}

// Holds back the window system's news of a window's new state, as a busy machine delivers it late.
class LateStateNews final : public QObject {
public:
    explicit LateStateNews(QWindow &window) : m_window(window) { window.installEventFilter(this); }
    void deliver()
    {
        m_window.removeEventFilter(this);
        for (const Qt::WindowStates old : std::exchange(m_held, {})) {
            QWindowStateChangeEvent event(old);
            QCoreApplication::sendEvent(&m_window, &event);
        }
    }
    int held() const { return int(m_held.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window || event->type() != QEvent::WindowStateChange)
            return false;
        m_held.push_back(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        return true;
    }

private:
    QWindow &m_window;
    std::vector<Qt::WindowStates> m_held;
};
} // namespace

class TestOpenboxWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void placementMaximiseRestore();
    void maximiseHoldsWhenItsStateComesLate();
    void firstCloseRequestCloses_data();
    void firstCloseRequestCloses();
    void messageBoxShowsItsCaption();
};

void TestOpenboxWindow::placementMaximiseRestore()
{
    Fixture f;
    TMainForm form;
    Tloginfm login(&form);
    form.setLoginWindow(&login);

    // Looks at the sign-in once the window manager has had time to place it, then signs in.
    QRect mainAtSignIn;
    QRect loginFrame;
    QTimer watcher;
    int seen = 0;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!login.isVisible() || !login.windowHandle() || !login.windowHandle()->isExposed())
            return;
        if (++seen < 10) // half a second of being shown
            return;
        watcher.stop();
        mainAtSignIn = outerGeometry(form);
        loginFrame = outerGeometry(login);
        login.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("602"));
        login.findChild<QPushButton *>(QStringLiteral("bitbtn4"))->click();
    });
    watcher.start(50);
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.signInId() != 0, 20000);
    QVERIFY(!frameMargins(form).isNull()); // the window manager's frame is there

    const QRect desktop = form.screen()->availableGeometry();
    QVERIFY2(near(outerGeometry(form).center(), desktop.center()),
             qPrintable(QStringLiteral("main window at %1,%2 %3x%4")
                            .arg(outerGeometry(form).x())
                            .arg(outerGeometry(form).y())
                            .arg(outerGeometry(form).width())
                            .arg(outerGeometry(form).height())));
    QCOMPARE(mainAtSignIn, outerGeometry(form));
    QVERIFY2(near(loginFrame.center(), mainAtSignIn.center()),
             qPrintable(QStringLiteral("sign-in at %1,%2, main window at %3,%4")
                            .arg(loginFrame.center().x())
                            .arg(loginFrame.center().y())
                            .arg(mainAtSignIn.center().x())
                            .arg(mainAtSignIn.center().y())));
    QCOMPARE(form.size(), QSize(TMainForm::clientWidth, TMainForm::clientHeight));
    checkRegions(form);

    form.showMaximized();
    const auto describe = [&] {
        const QRect frame = outerGeometry(form);
        return QStringLiteral("maximised %1, frame %2,%3 %4x%5, desktop %6x%7")
            .arg(form.isMaximized())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(desktop.width())
            .arg(desktop.height());
    };
    QTRY_VERIFY2_WITH_TIMEOUT(form.isMaximized() && outerGeometry(form).size() == desktop.size(),
                              qPrintable(describe()), 5000);
    QTest::qWait(200);
    checkRegions(form);

    form.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(
        !form.isMaximized() && form.size() == QSize(TMainForm::clientWidth, TMainForm::clientHeight), 5000);
    QTest::qWait(200);
    QVERIFY2(near(outerGeometry(form).center(), desktop.center()), qPrintable(describe()));
    checkRegions(form);
}

void TestOpenboxWindow::maximiseHoldsWhenItsStateComesLate()
{
    Fixture f;
    TMainForm form;
    Tloginfm login(&form);
    form.setLoginWindow(&login);
    signIn(form, login);
    QTest::qWait(200);
    const QRect desktop = form.screen()->availableGeometry();

    // The maximised size arrives at once, the maximised state only two seconds later.
    LateStateNews late(*form.windowHandle());
    clickMaximise(form, true);
    QTRY_VERIFY_WITH_TIMEOUT(outerGeometry(form).size() == desktop.size(), 5000);
    QTest::qWait(2000);
    QVERIFY(late.held() > 0);
    QVERIFY(!form.isMaximized());
    QCOMPARE(outerGeometry(form).size(), desktop.size());
    late.deliver();
    QTRY_VERIFY(form.isMaximized());
    checkRegions(form);

    clickMaximise(form, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        !form.isMaximized() && form.size() == QSize(TMainForm::clientWidth, TMainForm::clientHeight), 5000);
    checkRegions(form);
}

void TestOpenboxWindow::firstCloseRequestCloses_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("after signing in") << QString();
    QTest::newRow("after the backup window") << QStringLiteral("backup");
    QTest::newRow("after user administration") << QStringLiteral("users");
    QTest::newRow("after the print preview") << QStringLiteral("preview");
}

void TestOpenboxWindow::firstCloseRequestCloses()
{
    QFETCH(QString, before);
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("货款"), QStringLiteral("甲"),
              {10, 10});
    TMainForm form;
    Tloginfm login(&form);
    form.setLoginWindow(&login);
    signIn(form, login);
    if (before == QLatin1String("backup") || before == QLatin1String("users")) {
        if (before == QLatin1String("backup"))
            form.appearance().openBackup();
        else
            form.appearance().openUserAdministration();
        QWidget *tool = toolWindow(form);
        QVERIFY(tool);
        QTest::qWait(300);
        const QPointer<QWidget> closing(tool);
        clickClose(*tool);
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), 5000);
    } else if (before == QLatin1String("preview")) {
        bool closedPreview = false;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() &&
                                         QApplication::activeModalWidget()->windowHandle()->isExposed(),
                                     10000);
            QTest::qWait(300);
            clickClose(*QApplication::activeModalWidget());
            closedPreview = true;
        });
        form.printExport().N5Click();
        QVERIFY(closedPreview);
    }
    QTest::qWait(300);
    clickClose(form);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 3000);
}

void TestOpenboxWindow::messageBoxShowsItsCaption()
{
    Fixture f;
    QWidget owner;
    owner.show();
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, &owner, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::activeModalWidget() && QApplication::activeModalWidget()->windowHandle()->isExposed(), 10000);
        QWidget *box = QApplication::activeModalWidget();
        width = box->width();
        needed = captionWidth(*box);
        box->close();
    });
    QtDialogs().ask(&owner, {applicationTitle(), QStringLiteral("必须选择用户！"), MsgIcon::Warning, Ok, Ok});
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

QTEST_MAIN(TestOpenboxWindow)
#include "test_openbox_window.moc"
