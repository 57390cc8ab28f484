// The upgrader's three windows: the question, the password window and the progress window.
#include "support/Fixture.h"

#include "ui_TupSelfUpgraderPasswordForm.h"
#include "ui_TupSelfUpgraderUpgradeMessageForm.h"
#include "ui_TupSelfUpgraderWizardForm.h"
#include "upgrade/TupSelfUpgraderPasswordForm.h"
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vadev;
using vadev::test::Fixture;

Q_DECLARE_METATYPE(vadev::TupSelfUpgraderLanguage)

namespace {

// Runs `act` once the modal window is up (inside its exec). Each try schedules a copy of itself, so
// nothing is left behind once the window was found.
struct WhenShown {
    std::function<QWidget *()> window;
    std::function<void(QWidget &)> act;
    void operator()() const
    {
        QWidget *w = window();
        if (w && w->isVisible()) {
            act(*w);
            // A failed check above leaves the window up: close it so the test ends instead of waiting.
            QTimer::singleShot(0, [still = QPointer<QWidget>(w)] {
                if (still && still->isVisible())
                    still->hide();
            });
        } else
            QTimer::singleShot(10, *this);
    }
};

void whenShown(std::function<QWidget *()> window, std::function<void(QWidget &)> act)
{
    QTimer::singleShot(0, WhenShown{std::move(window), std::move(act)});
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestUpgradeWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void questionTextAndHeight_data();
    void questionTextAndHeight();
    void questionAnswers_data();
    void questionAnswers();
    void passwordWindow();
    void progressWindowDownloading();
    void progressWindowCloseQuestion_data();
    void progressWindowCloseQuestion();
    void progressWindowCompleted();
    void stopDestroysWithoutQuestion();
};

void TestUpgradeWindows::init()
{
    QApplication::setApplicationName(QStringLiteral("Zenlo财务软件"));
}

void TestUpgradeWindows::cleanup()
{
    TupSelfUpgraderWizardForm::destroyInstance();
    TupSelfUpgraderUpgradeMessageForm::destroyInstance();
    settle();
    SelectLanguage(wlEnglish);
}

void TestUpgradeWindows::questionTextAndHeight_data()
{
    QTest::addColumn<TupSelfUpgraderLanguage>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English, empty message")
        << wlEnglish << QString()
        << "A newer version of Zenlo财务软件 was released.\n\nDo you want to update your version with the latest one?";
    QTest::newRow("Chinese, three lines")
        << wlChineseSimplified << "一、修正打印\n二、加快查询\n三、新皮肤"
        << "Zenlo财务软件已经有新版本推出，\n\n一、修正打印\n二、加快查询\n三、新皮肤\n\n"
           "您要升级到新版本吗？";
}

void TestUpgradeWindows::questionTextAndHeight()
{
    QFETCH(TupSelfUpgraderLanguage, language);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    SelectLanguage(language);
    int heightWithout = 0;
    int heightWith = 0;
    for (const QString &text : {QString(), message}) {
        whenShown([] { return TupSelfUpgraderUpgradeMessageForm::instance(); },
                  [&](QWidget &w) {
                      auto &form = static_cast<TupSelfUpgraderUpgradeMessageForm &>(w);
                      (text.isEmpty() ? heightWithout : heightWith) = form.height();
                      if (text == message) {
                          QCOMPARE(form.ui().Label1->text(), expected);
                          QCOMPARE(form.windowTitle(), UpgradeText(0));
                          QCOMPARE(form.ui().YesBtn->text(), UpgradeText(14));
                          QCOMPARE(form.ui().LaterBtn->text(), UpgradeText(19));
                          QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
                          QVERIFY(form.ui().YesBtn->isDefault());
                          // The whole text shows, and the buttons sit below it.
                          const QLabel &label = *form.ui().Label1;
                          QVERIFY(label.height() >= label.heightForWidth(label.width()));
                          QVERIFY(form.ui().BottomPanel->y() >= label.geometry().bottom());
                          QCOMPARE(form.ui().BottomPanel->geometry().bottom(), form.height() - 1);
                      }
                      form.ui().LaterBtn->click();
                  });
        QVERIFY(!TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(text));
    }
    if (!message.isEmpty())
        QVERIFY2(heightWith > heightWithout, "the window grows with the message");
}

void TestUpgradeWindows::questionAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("Yes") << "yes" << true;
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Later") << "later" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestUpgradeWindows::questionAnswers()
{
    QFETCH(QString, action);
    QFETCH(bool, upgrade);
    whenShown([] { return TupSelfUpgraderUpgradeMessageForm::instance(); },
              [&](QWidget &w) {
                  auto &form = static_cast<TupSelfUpgraderUpgradeMessageForm &>(w);
                  if (action == QLatin1String("yes"))
                      form.ui().YesBtn->click();
                  else if (action == QLatin1String("later"))
                      form.ui().LaterBtn->click();
                  else if (action == QLatin1String("enter"))
                      QTest::keyClick(&form, Qt::Key_Return);
                  else if (action == QLatin1String("escape"))
                      QTest::keyClick(&form, Qt::Key_Escape);
                  else
                      form.close();
              });
    QCOMPARE(TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(QStringLiteral("notes")), upgrade);
    QVERIFY(!TupSelfUpgraderUpgradeMessageForm::instance());
}

void TestUpgradeWindows::passwordWindow()
{
    SelectLanguage(wlChineseSimplified);
    QString username;
    QString password;
    // First request: typed name and password go to the caller.
    whenShown([] { return TupSelfUpgraderPasswordForm::instance(); },
              [&](QWidget &w) {
                  auto &form = static_cast<TupSelfUpgraderPasswordForm &>(w);
                  QCOMPARE(form.windowTitle(), QStringLiteral("请输入密码"));
                  QVERIFY(form.ui().Label1->text().contains(QStringLiteral("\"vadev.inf\"")));
                  QVERIFY(form.ui().Label1->text().contains(QStringLiteral("\n\n")));
                  QCOMPARE(form.ui().UsernameLab->text(), QStringLiteral("帐号"));
                  QCOMPARE(form.ui().PasswordLab->text(), QStringLiteral("密码"));
                  QCOMPARE(form.ui().OKBtn->text(), QStringLiteral("[&O]确定"));
                  QCOMPARE(form.ui().CancelBtn->text(), QStringLiteral("[&C]取消"));
                  QCOMPARE(form.ui().PasswordEdit->echoMode(), QLineEdit::Password);
                  QCOMPARE(form.ui().UsernameEdit->accessibleName(), QStringLiteral("帐号"));
                  QVERIFY(form.ui().BottomPanel->geometry().bottom() == form.height() - 1);
                  form.ui().UsernameEdit->setText(QStringLiteral("会计"));
                  form.ui().PasswordEdit->setText(QStringLiteral("s3cret"));
                  QTest::keyClick(form.ui().PasswordEdit, Qt::Key_Return);
              });
    QVERIFY(TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.inf"), username, password));
    QCOMPARE(username, QStringLiteral("会计"));
    QCOMPARE(password, QStringLiteral("s3cret"));
    settle();

    // The next request shows the name from last time and an empty password; cancel changes nothing.
    whenShown([] { return TupSelfUpgraderPasswordForm::instance(); },
              [&](QWidget &w) {
                  auto &form = static_cast<TupSelfUpgraderPasswordForm &>(w);
                  QCOMPARE(form.ui().UsernameEdit->text(), QStringLiteral("会计"));
                  QVERIFY(form.ui().PasswordEdit->text().isEmpty());
                  form.ui().PasswordEdit->setText(QStringLiteral("other"));
                  QTest::keyClick(&form, Qt::Key_Escape);
              });
    QVERIFY(!TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.exe"), username, password));
    QCOMPARE(password, QStringLiteral("s3cret"));
    settle();

    // Where the password goes, and how: said under the request, the window grown to hold it.
    whenShown([] { return TupSelfUpgraderPasswordForm::instance(); },
              [&](QWidget &w) {
                  auto &form = static_cast<TupSelfUpgraderPasswordForm &>(w);
                  QVERIFY(form.ui().Label1->text().endsWith(
                      QStringLiteral("\n\n密码只通过加密连接（HTTPS）发送给 update.zenlo.example。")));
                  QVERIFY(form.ui().Label1->geometry().bottom() < form.ui().BottomPanel->y());
                  QVERIFY(form.ui().BottomPanel->geometry().bottom() == form.height() - 1);
                  if (qEnvironmentVariableIsSet("VADEV_SHOT_DIR"))
                      form.grab().save(
                          QDir(qEnvironmentVariable("VADEV_SHOT_DIR")).filePath(QStringLiteral("password-window.png")));
                  QTest::keyClick(&form, Qt::Key_Escape);
              });
    QVERIFY(!TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.inf"), username, password,
                                                             QStringLiteral("update.zenlo.example")));
}

void TestUpgradeWindows::progressWindowDownloading()
{
    Fixture f(false);
    SelectLanguage(wlChineseSimplified);
    TupSelfUpgraderWizard settings;
    settings.setLanguage(wlChineseSimplified);
    QPixmap own(118, 218);
    own.fill(Qt::red);
    settings.Pic118x218 = own;
    TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::ShowProgressWindow(settings);
    Ui::TupSelfUpgraderWizardForm &ui = form->ui();
    QVERIFY(form && form == TupSelfUpgraderWizardForm::instance());
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form->windowTitle(), QStringLiteral("软件升级精灵"));
    QCOMPARE(ui.WizardTitle->text(), QStringLiteral("文档下载中"));
    QCOMPARE(ui.LCurrentFile->title(), QStringLiteral(" 当前的文档 "));
    QCOMPARE(ui.LAllFiles->title(), QStringLiteral(" 全部的文档 "));
    QCOMPARE(ui.LDownloadingFileFrom->text(), QStringLiteral("文档下载源"));
    QCOMPARE(ui.EstimatedTimeLeftLab->text(), QStringLiteral("准备中"));
    QCOMPARE(ui.AboutLabel->text(), QStringLiteral(" SelfUpgrader "));
    QCOMPARE(ui.AboutShadow->text(), ui.AboutLabel->text());
    QCOMPARE(ui.AboutShadow->pos(), ui.AboutLabel->pos() + QPoint(1, 1));
    QCOMPARE(ui.FinishBtn->text(), QStringLiteral("[&N]下一个>"));
    QVERIFY(!ui.FinishBtn->isEnabled());
    QCOMPARE(ui.CancelBtn->text(), QStringLiteral("[&C]取消"));
    QVERIFY(ui.CancelBtn->isDefault());
    QCOMPARE(ui.Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(ui.FileURL->focusPolicy(), Qt::ClickFocus);

    form->setFileURL(QStringLiteral("https://update.zenlo.example/vadev"));
    form->showFileCount(2, 3);
    form->showFileSize(2560);
    form->showTransferRate(12.26);
    form->setProgressCurrentFile(40);
    form->setProgressAllFiles(150);
    SelectLanguage(wlEnglish);
    form->showTimeLeft(3725);
    QCOMPARE(ui.AllDownloading->text(), QStringLiteral("当前正在下载:2 of 3"));
    QCOMPARE(ui.FileSizeLab->text(), QStringLiteral("文档大小:2.5 Kb"));
    QCOMPARE(ui.TransferRateLab->text(), QStringLiteral("传输速率:12.3 Kb/s"));
    QCOMPARE(ui.EstimatedTimeLeftLab->text(), QStringLiteral("Estimated time left: 1:02:05"));
    QCOMPARE(ui.ProgressCurrentFile->value(), 40);
    QCOMPARE(ui.ProgressAllFiles->value(), 100);

    // Typing into the address line changes nothing.
    ui.FileURL->setFocus();
    ui.FileURL->setCursorPosition(5);
    QTest::keyClicks(ui.FileURL, QStringLiteral("abc"));
    QTest::keyClick(ui.FileURL, Qt::Key_Backspace);
    QTest::keyClick(ui.FileURL, Qt::Key_Delete);
    QTest::keyClick(ui.FileURL, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ui.FileURL->text(), QStringLiteral("https://update.zenlo.example/vadev"));
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestUpgradeWindows::progressWindowCloseQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void TestUpgradeWindows::progressWindowCloseQuestion()
{
    QFETCH(QString, how);
    Fixture f(false);
    TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::ShowProgressWindow(TupSelfUpgraderWizard());
    SelectLanguage(wlEnglish);
    QSignalSpy aborts(form, &TupSelfUpgraderWizardForm::abortConfirmed);
    QSignalSpy closes(form, &TupSelfUpgraderWizardForm::closed);
    auto attempt = [&] {
        if (how == QLatin1String("cancel"))
            form->ui().CancelBtn->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(form, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->close();
        settle();
    };
    f.dialogs->answerNext(No);
    attempt();
    QCOMPARE(f.dialogs->shown.size(), 1);
    const MessageRequest &question = f.dialogs->shown[0].request;
    QCOMPARE(question.caption, QStringLiteral("Zenlo财务软件"));
    QCOMPARE(question.text, QStringLiteral("The update is not completed.\nWould you like to abort upgrading?"));
    QCOMPARE(question.icon, MsgIcon::Question);
    QCOMPARE(question.buttons, int(Yes | No));
    QVERIFY(form->isVisible()); // No: the download goes on undisturbed
    QCOMPARE(aborts.size(), 0);

    f.dialogs->answerNext(Yes);
    QPointer<TupSelfUpgraderWizardForm> watched = form;
    attempt();
    QCOMPARE(aborts.size(), 1);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes[0][0].toBool(), true);
    QVERIFY(!TupSelfUpgraderWizardForm::instance());
    QVERIFY(!watched); // freed on closing
}

void TestUpgradeWindows::progressWindowCompleted()
{
    Fixture f(false);
    TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::ShowProgressWindow(TupSelfUpgraderWizard());
    Ui::TupSelfUpgraderWizardForm &ui = form->ui();
    SelectLanguage(wlEnglish);
    form->ShowCompletedState();
    QVERIFY(form->completed());
    QCOMPARE(ui.WizardTitle->text(), QStringLiteral("Upgrade completed!"));
    QCOMPARE(ui.AfterNote->text(), QStringLiteral("The update of Zenlo财务软件 has been successfully completed.\n\n"
                                                  "Press the OK button to restart program."));
    QVERIFY(ui.AfterNote->height() >= ui.AfterNote->heightForWidth(ui.AfterNote->width()));
    QVERIFY(ui.LCurrentFile->isHidden() && ui.LAllFiles->isHidden());
    QVERIFY(!ui.CancelBtn->isEnabled());
    QCOMPARE(ui.FinishBtn->text(), QStringLiteral("&OK"));
    QVERIFY(ui.FinishBtn->isEnabled() && ui.FinishBtn->isDefault());

    // Esc does nothing now; the close box still asks; Enter presses OK and closes without a question.
    QTest::keyClick(form, Qt::Key_Escape);
    settle();
    QVERIFY(f.dialogs->shown.isEmpty());
    f.dialogs->answerNext(No);
    form->close();
    QCOMPARE(f.dialogs->shown.size(), 1);
    QVERIFY(form->isVisible());

    QSignalSpy finished(form, &TupSelfUpgraderWizardForm::finishClicked);
    QSignalSpy closes(form, &TupSelfUpgraderWizardForm::closed);
    QTest::keyClick(form, Qt::Key_Return);
    settle();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes[0][0].toBool(), false);
    QCOMPARE(f.dialogs->shown.size(), 1);
    QVERIFY(!TupSelfUpgraderWizardForm::instance());
}

void TestUpgradeWindows::stopDestroysWithoutQuestion()
{
    Fixture f(false);
    QPointer<TupSelfUpgraderWizardForm> form = TupSelfUpgraderWizardForm::ShowProgressWindow(TupSelfUpgraderWizard());
    QSignalSpy closes(form.data(), &TupSelfUpgraderWizardForm::closed);
    // The question window can be destroyed while it waits for its answer.
    QTimer::singleShot(0, [] { TupSelfUpgraderUpgradeMessageForm::destroyInstance(); });
    QVERIFY(!TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(QString()));
    TupSelfUpgraderWizardForm::destroyInstance();
    settle();
    QVERIFY(!form);
    QVERIFY(!TupSelfUpgraderWizardForm::instance());
    QVERIFY(!TupSelfUpgraderUpgradeMessageForm::instance());
    QCOMPARE(closes.size(), 0);
    QVERIFY(f.dialogs->shown.isEmpty());
}

QTEST_MAIN(TestUpgradeWindows)
#include "test_upgrade_windows.moc"
