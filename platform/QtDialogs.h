#pragma once

#include "platform/Dialogs.h"

class QMessageBox;

namespace vadev {

class QtDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *parent, const MessageRequest &request) override;
    QString chooseFile(QWidget *parent, const FileRequest &request) override;
    QString askRecoveryCode(QWidget *parent, const RecoveryCodeRequest &request) override;
    void showRecoveryCode(QWidget *parent, const QString &ledger, const QString &code) override;
};

// How wide a window must be for the window manager to show its whole caption in the frame.
int captionWidth(const QWidget &window);
// Widens a message box to its caption's width.
void keepCaptionWhole(QMessageBox &box);

// Message boxes and file dialogs on screen from now on; a program with windows calls it before its first one.
void useWindowDialogs();

} // namespace vadev
