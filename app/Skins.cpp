#include "app/Skins.h"

#include <QApplication>
#include <QFile>

namespace vadev {

QString skinCaption(int index)
{
    static const char *const captions[skinCount] = {"黑色经典(皮肤)", "蓝色幻想(皮肤)", "梦幻天空(皮肤)",
                                                     "黑色遐想(皮肤)", "梦想成真(皮肤)"};
    return index >= 0 && index < skinCount ? QString::fromUtf8(captions[index]) : QString();
}

bool applySkin(int index)
{
    if (index < 0 || index >= skinCount)
        return false;
    QFile sheet(QStringLiteral(":/skins/skin%1.qss").arg(index));
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

void applyBuiltInSkin()
{
    qApp->setStyleSheet(QString());
}

} // namespace vadev
