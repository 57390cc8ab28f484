#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace vadev {

class TMainForm;

// The sign-in gate in front of the ledger.
class Tloginfm final : public QDialog {
    Q_OBJECT
public:
    explicit Tloginfm(TMainForm *mainForm);
    // Shows the window modally; a sign-in that is given up closes the main window.
    void showModalFor(TMainForm &mainForm);

private:
    void signIn();
    TMainForm *m_mainForm;
    QComboBox *m_user;
    QLineEdit *m_password;
    bool m_signedIn = false;
};

} // namespace vadev
