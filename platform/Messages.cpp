#include "platform/BuildConfigAccess.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

#include <QCoreApplication>

namespace vadev {

QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    // When no application name has been set, the build's product name serves as the title.
    return name.isEmpty() ? productName() : name;
}

QString Dialogs::askRecoveryCode(QWidget *, const RecoveryCodeRequest &)
{
    // The base class cannot ask anyone, so it always returns the empty text that callers read as
    // giving up.
    return {};
}

void Dialogs::showRecoveryCode(QWidget *parent, const QString &ledger, const QString &code)
{
    // Without an on-screen override, the code is shown as an ordinary information box with one OK.
    ask(parent, {QStringLiteral("账本恢复码"), QStringLiteral("账本“%1”的恢复码：\n\n%2").arg(ledger, code),
                 MsgIcon::Information, Ok, Ok});
}

void showMessage(QWidget *parent, const QString &text)
{
    services().dialogs->ask(parent, {applicationTitle(), text, MsgIcon::None, Ok, Ok});
}

void showWarning(QWidget *parent, const QString &text)
{
    services().dialogs->ask(parent, {QStringLiteral("Warning"), text, MsgIcon::Warning, Ok, Ok});
}

bool confirmWarning(QWidget *parent, const QString &text)
{
    // Cancel is the default, so pressing Enter does not confirm; only an explicit OK returns true.
    return services().dialogs->ask(parent, {QStringLiteral("警告！"), text, MsgIcon::Warning, Ok | Cancel, Cancel}) ==
           Ok;
}

bool askYesNo(QWidget *parent, const QString &caption, const QString &text, MsgButton defaultButton, MsgIcon icon)
{
    return services().dialogs->ask(parent, {caption, text, icon, Yes | No, defaultButton}) == Yes;
}

void showError(QWidget *parent, const QString &text)
{
    services().dialogs->ask(parent, {applicationTitle(), text, MsgIcon::Critical, Ok, Ok});
}

} // namespace vadev
