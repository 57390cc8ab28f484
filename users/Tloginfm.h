#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QKeyEvent;

namespace Ui {
class Tloginfm;
}

namespace vadev {

class SignInHost;

// The sign-in gate in front of the ledger: made hidden at start, shown modally by the main window
// while nobody is signed in. Success logs the sign-in in rz; anything else ends the program.
class Tloginfm final : public QDialog {
    Q_OBJECT
public:
    // The sign-in result ("Tag"): undecided until the check succeeds (1) or the operator gives up (0).
    static constexpr int undecided = -1;

    explicit Tloginfm(SignInHost *host);
    ~Tloginfm() override;

    // Shows the window modally; returns when it has closed. A sign-in that is given up has closed
    // the guarded window by then.
    void showModal();
    int signInResult() const { return m_tag; }
    Ui::Tloginfm &ui() { return *m_ui; }

    void FormShow();
    void ComboBox1Click();
    bool ComboBox1KeyPress(QKeyEvent *key);
    bool Edit1KeyPress(QKeyEvent *key);
    void bitbtn4Click();
    void BitBtn1Click();
    void FormClose();
    void Button1Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOverGuardedWindow();
    void logSignIn();

    std::unique_ptr<Ui::Tloginfm> m_ui;
    SignInHost *m_host;
    QPointer<QWidget> m_hostWindow; // the host goes with its window
    int m_tag = undecided;
};

} // namespace vadev
