#pragma once

#include "platform/Dialogs.h"

namespace vadev {

class QtDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *parent, const MessageRequest &request) override;
    QString chooseFile(QWidget *parent, const FileRequest &request) override;
};

// Message boxes and file dialogs on screen from now on; a program with windows calls it before its first one.
void useWindowDialogs();

} // namespace vadev
