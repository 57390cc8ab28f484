/*
 * Loads the five shipped skin sheets from resources and applies one to the whole application,
 * remembering its index in current so that applying the same skin again does nothing.
 */
#include "app/Skins.h"

#include "app/SkinScope.h"

#include <QApplication>
#include <QFile>

namespace vadev {

namespace {
int current = -1;
}

QString skinCaption(int index)
{
    static const char *const captions[skinCount] = {"黑色经典(皮肤)", "蓝色幻想(皮肤)", "梦幻天空(皮肤)",
                                                    "黑色遐想(皮肤)", "梦想成真(皮肤)"};
    return index >= 0 && index < skinCount ? QString::fromUtf8(captions[index]) : QString();
}

QString skinSheet(int index)
{
    if (index < 0 || index >= skinCount)
        return {};
    // Resource file names are numbered from 0, matching the index.
    QFile sheet(QStringLiteral(":/skins/skin%1.qss").arg(index));
    if (!sheet.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(sheet.readAll());
}

bool applySkin(int index)
{
    const QString sheet = skinSheet(index);
    if (sheet.isEmpty())
        return false;
    // Applying the skin already in use skips marking and setting the sheet, but still returns
    // true.
    if (index != current) {
        markSkinnedWidgets();
        qApp->setStyleSheet(scopeSkinSheet(sheet));
        current = index;
    }
    return true;
}

void applyBuiltInSkin()
{
    qApp->setStyleSheet(QString());
    current = -1;
}

int currentSkin()
{
    return current;
}

} // namespace vadev
