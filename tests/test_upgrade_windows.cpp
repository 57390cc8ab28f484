// The upgrader's three windows: the question, the password window and the progress window.
#include "support/Fixture.h"

#include "upgrade/TupSelfUpgraderPasswordForm.h"
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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
template <typename T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Runs `act` once the modal window is up (inside its exec).
void whenShown(std::function<QWidget *()> window, std::function<void(QWidget &)> act)
{
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [=] {
        QWidget *w = window();
        if (w && w->isVisible()) {
            act(*w);
            // A failed check above leaves the window up: close it so the test ends instead of waiting.
            QTimer::singleShot(0, [window] {
                if (QWidget *still = window(); still && still->isVisible())
                    still->hide();
            });
        } else
            QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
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
    QTest::newRow("Chinese, three lines") << wlChineseSimplified << "一、修正打印\n二、加快查询\n三、新皮肤"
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
                          QCOMPARE(child<QLabel>(form, "Label1")->text(), expected);
                          QCOMPARE(form.windowTitle(), UpgradeText(0));
                          QCOMPARE(child<QPushButton>(form, "YesBtn")->text(), UpgradeText(14));
                          QCOMPARE(child<QPushButton>(form, "LaterBtn")->text(), UpgradeText(19));
                          QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
                          QVERIFY(child<QPushButton>(form, "YesBtn")->isDefault());
                          // The whole text shows, and the buttons sit below it.
                          const QLabel &label = *child<QLabel>(form, "Label1");
                          QVERIFY(label.height() >= label.heightForWidth(label.width()));
                          QVERIFY(child<QWidget>(form, "BottomPanel")->y() >= label.geometry().bottom());
                          QCOMPARE(child<QWidget>(form, "BottomPanel")->geometry().bottom(), form.height() - 1);
                      }
                      child<QPushButton>(form, "LaterBtn")->click();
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
                      child<QPushButton>(form, "YesBtn")->click();
                  else if (action == QLatin1String("later"))
                      child<QPushButton>(form, "LaterBtn")->click();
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
                  QVERIFY(child<QLabel>(form, "Label1")->text().contains(QStringLiteral("\"vadev.inf\"")));
                  QVERIFY(child<QLabel>(form, "Label1")->text().contains(QStringLiteral("\n\n")));
                  QCOMPARE(child<QLabel>(form, "UsernameLab")->text(), QStringLiteral("帐号"));
                  QCOMPARE(child<QLabel>(form, "PasswordLab")->text(), QStringLiteral("密码"));
                  QCOMPARE(child<QPushButton>(form, "OKBtn")->text(), QStringLiteral("[&O]确定"));
                  QCOMPARE(child<QPushButton>(form, "CancelBtn")->text(), QStringLiteral("[&C]取消"));
                  QCOMPARE(child<QLineEdit>(form, "PasswordEdit")->echoMode(), QLineEdit::Password);
                  QCOMPARE(child<QLineEdit>(form, "UsernameEdit")->accessibleName(), QStringLiteral("帐号"));
                  QVERIFY(child<QWidget>(form, "BottomPanel")->geometry().bottom() == form.height() - 1);
                  child<QLineEdit>(form, "UsernameEdit")->setText(QStringLiteral("会计"));
                  child<QLineEdit>(form, "PasswordEdit")->setText(QStringLiteral("s3cret"));
                  QTest::keyClick(child<QLineEdit>(form, "PasswordEdit"), Qt::Key_Return);
              });
    QVERIFY(TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.inf"), username, password));
    QCOMPARE(username, QStringLiteral("会计"));
    QCOMPARE(password, QStringLiteral("s3cret"));
    settle();

    // The next request shows the name from last time and an empty password; cancel changes nothing.
    whenShown([] { return TupSelfUpgraderPasswordForm::instance(); },
              [&](QWidget &w) {
                  auto &form = static_cast<TupSelfUpgraderPasswordForm &>(w);
                  QCOMPARE(child<QLineEdit>(form, "UsernameEdit")->text(), QStringLiteral("会计"));
                  QVERIFY(child<QLineEdit>(form, "PasswordEdit")->text().isEmpty());
                  child<QLineEdit>(form, "PasswordEdit")->setText(QStringLiteral("other"));
                  QTest::keyClick(&form, Qt::Key_Escape);
              });
    QVERIFY(!TupSelfUpgraderPasswordForm::ShowPasswordWindow(QStringLiteral("vadev.exe"), username, password));
    QCOMPARE(password, QStringLiteral("s3cret"));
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
    QVERIFY(form && form == TupSelfUpgraderWizardForm::instance());
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form->windowTitle(), QStringLiteral("软件升级精灵"));
    QCOMPARE(child<QLabel>(*form, "WizardTitle")->text(), QStringLiteral("文档下载中"));
    QCOMPARE(child<QGroupBox>(*form, "LCurrentFile")->title(), QStringLiteral(" 当前的文档 "));
    QCOMPARE(child<QGroupBox>(*form, "LAllFiles")->title(), QStringLiteral(" 全部的文档 "));
    QCOMPARE(child<QLabel>(*form, "LDownloadingFileFrom")->text(), QStringLiteral("文档下载源"));
    QCOMPARE(child<QLabel>(*form, "EstimatedTimeLeftLab")->text(), QStringLiteral("准备中"));
    QCOMPARE(child<QLabel>(*form, "AboutLabel")->text(), QStringLiteral(" SelfUpgrader "));
    QCOMPARE(child<QLabel>(*form, "AboutShadow")->text(), child<QLabel>(*form, "AboutLabel")->text());
    QCOMPARE(child<QLabel>(*form, "AboutShadow")->pos(), child<QLabel>(*form, "AboutLabel")->pos() + QPoint(1, 1));
    QCOMPARE(child<QPushButton>(*form, "FinishBtn")->text(), QStringLiteral("[&N]下一个>"));
    QVERIFY(!child<QPushButton>(*form, "FinishBtn")->isEnabled());
    QCOMPARE(child<QPushButton>(*form, "CancelBtn")->text(), QStringLiteral("[&C]取消"));
    QVERIFY(child<QPushButton>(*form, "CancelBtn")->isDefault());
    QCOMPARE(child<QLabel>(*form, "Image1")->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(child<QLineEdit>(*form, "FileURL")->focusPolicy(), Qt::ClickFocus);

    form->setFileURL(QStringLiteral("https://update.zenlo.example/vadev"));
    form->showFileCount(2, 3);
    form->showFileSize(2560);
    form->showTransferRate(12.26);
    form->setProgressCurrentFile(40);
    form->setProgressAllFiles(150);
    SelectLanguage(wlEnglish);
    form->showTimeLeft(3725);
    QCOMPARE(child<QLabel>(*form, "AllDownloading")->text(), QStringLiteral("当前正在下载:2 of 3"));
    QCOMPARE(child<QLabel>(*form, "FileSizeLab")->text(), QStringLiteral("文档大小:2.5 Kb"));
    QCOMPARE(child<QLabel>(*form, "TransferRateLab")->text(), QStringLiteral("传输速率:12.3 Kb/s"));
    QCOMPARE(child<QLabel>(*form, "EstimatedTimeLeftLab")->text(), QStringLiteral("Estimated time left: 1:02:05"));
    QCOMPARE(child<QProgressBar>(*form, "ProgressCurrentFile")->value(), 40);
    QCOMPARE(child<QProgressBar>(*form, "ProgressAllFiles")->value(), 100);

    // Typing into the address line changes nothing.
    child<QLineEdit>(*form, "FileURL")->setFocus();
    child<QLineEdit>(*form, "FileURL")->setCursorPosition(5);
    QTest::keyClicks(child<QLineEdit>(*form, "FileURL"), QStringLiteral("abc"));
    QTest::keyClick(child<QLineEdit>(*form, "FileURL"), Qt::Key_Backspace);
    QTest::keyClick(child<QLineEdit>(*form, "FileURL"), Qt::Key_Delete);
    QTest::keyClick(child<QLineEdit>(*form, "FileURL"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(child<QLineEdit>(*form, "FileURL")->text(), QStringLiteral("https://update.zenlo.example/vadev"));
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
            child<QPushButton>(*form, "CancelBtn")->click();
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
    SelectLanguage(wlEnglish);
    form->ShowCompletedState();
    QVERIFY(form->completed());
    QCOMPARE(child<QLabel>(*form, "WizardTitle")->text(), QStringLiteral("Upgrade completed!"));
    QCOMPARE(child<QLabel>(*form, "AfterNote")->text(), QStringLiteral("The update of Zenlo财务软件 has been successfully completed.\n\n"
                                                  "Press the OK button to restart program."));
    QVERIFY(child<QLabel>(*form, "AfterNote")->height() >= child<QLabel>(*form, "AfterNote")->heightForWidth(child<QLabel>(*form, "AfterNote")->width()));
    QVERIFY(child<QGroupBox>(*form, "LCurrentFile")->isHidden() && child<QGroupBox>(*form, "LAllFiles")->isHidden());
    QVERIFY(!child<QPushButton>(*form, "CancelBtn")->isEnabled());
    QCOMPARE(child<QPushButton>(*form, "FinishBtn")->text(), QStringLiteral("&OK"));
    QVERIFY(child<QPushButton>(*form, "FinishBtn")->isEnabled() && child<QPushButton>(*form, "FinishBtn")->isDefault());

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
    QPointer<TupSelfUpgraderWizardForm> form =
        TupSelfUpgraderWizardForm::ShowProgressWindow(TupSelfUpgraderWizard());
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
