#include "platform/Services.h"

#include "platform/QtSettings.h"

#include <cstdio>

namespace vadev {

namespace {
// Until a program with windows installs its dialogs (useWindowDialogs), a message goes to the standard error
// and every question takes its default answer, so tools and rule tests never wait on a window.
class UnattendedDialogs final : public Dialogs {
public:
    MsgButton ask(QWidget *, const MessageRequest &request) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return request.defaultButton;
    }
    QString chooseFile(QWidget *, const FileRequest &) override { return {}; }
};
} // namespace

Services &services()
{
    static Services instance{std::make_shared<UnattendedDialogs>(), std::make_shared<SystemClock>(),
                             std::make_shared<QtSettings>(), std::make_shared<QtShell>(), deskSecretStore()};
    return instance;
}

} // namespace vadev
