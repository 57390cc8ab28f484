#pragma once

#include "platform/Dialogs.h"

namespace vadev {

class QtDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *parent, const MessageRequest &request) override;
    QString chooseFile(QWidget *parent, const FileRequest &request) override;
};

} // namespace vadev
