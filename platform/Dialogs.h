#pragma once

#include <QString>

class QWidget;

namespace vadev {

enum class MsgIcon { None, Information, Warning, Critical, Question };

enum MsgButton : int { NoButton = 0x0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    int buttons = Ok;
    MsgButton defaultButton = Ok;
};

struct FileRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QString caption;
    QString directory; // starting folder or file
    QString filter;    // Qt filter text, e.g. "Microsoft Excel xls文件 (*.xls)"
    QString defaultSuffix;
    // Off where the caller asks its own question before replacing a chosen file: one question, not two.
    bool confirmOverwrite = true;
};

struct RecoveryCodeRequest {
    QString ledger;  // the file that needs its code
    QString problem; // why the code typed last did not open it; empty the first time
};

// Every message box and file dialog of the program goes through this, so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgButton ask(QWidget *parent, const MessageRequest &request) = 0;
    // The chosen path, or an empty text when the dialog was cancelled.
    virtual QString chooseFile(QWidget *parent, const FileRequest &request) = 0;
    // The recovery code typed for a ledger this desk holds no key for, or an empty text when the user gave up
    // (which is all a stand-in that cannot ask does).
    virtual QString askRecoveryCode(QWidget *parent, const RecoveryCodeRequest &request);
    // Shows a ledger's recovery code, once, until the user says it is written down; on screen it offers to print
    // it, elsewhere it is a message like any other.
    virtual void showRecoveryCode(QWidget *parent, const QString &ledger, const QString &code);
};

// The three kinds of message the program shows, and its general error display.
QString applicationTitle();
void showMessage(QWidget *parent, const QString &text);    // application title, OK
void showWarning(QWidget *parent, const QString &text);    // "Warning", warning icon, OK
bool confirmWarning(QWidget *parent, const QString &text); // "警告！", OK/Cancel, Cancel default; true on OK
bool askYesNo(QWidget *parent, const QString &caption, const QString &text, MsgButton defaultButton = No,
              MsgIcon icon = MsgIcon::Question);
void showError(QWidget *parent, const QString &text);

} // namespace vadev
