/*
 * Start-up helpers for the program's look: a proxy over the Fusion style that shows tooltips with
 * no wake-up delay, a pass that sets the date boxes of the open top-level windows to yyyy-MM-dd,
 * and a restore of the stored skin. useProgramDateFormat only reaches date boxes that already
 * exist when it is called.
 */
#include "app/Appearance.h"

#include "app/Skins.h"
#include "platform/Services.h"

#include <QApplication>
#include <QDateEdit>
#include <QProxyStyle>

namespace vadev {

namespace {
class InstantHintStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void useInstantHints()
{
    // Calling this again keeps the installed proxy rather than wrapping it a second time.
    if (dynamic_cast<InstantHintStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new InstantHintStyle(QStringLiteral("Fusion")));
}

void useProgramDateFormat()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QDateEdit *box : top->findChildren<QDateEdit *>())
            box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void restoreStoredSkin()
{
    const Settings &settings = *services().settings;
    if (!settings.keyExists())
        return;
    const QString value = settings.read(QStringLiteral("skin"));
    bool ok = false;
    const int index = value.toInt(&ok);
    // The one-character test turns away values such as "01" that toInt would still read as a valid
    // index.
    if (ok && value.size() == 1 && index >= 0 && index < skinCount)
        applySkin(index);
}

} // namespace vadev
