// The main window under a real window manager (openbox on its own X server, see run-under-openbox.sh):
// it opens centred, the sign-in opens centred over it once the window manager has placed it, it can be
// maximised and restored, and the grid follows the outer height with the frame included.
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "grid/LedgerGrid.h"
#include "platform/WindowFrame.h"
#include "users/Tloginfm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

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
} // namespace

class TestOpenboxWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placementMaximiseRestore();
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
    QVERIFY(near(outerGeometry(form).center(), desktop.center()));
    checkRegions(form);
}

QTEST_MAIN(TestOpenboxWindow)
#include "test_openbox_window.moc"
