#include "upgrade/SwapProgram.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// The swap program's resource lives in its own generated file; naming its initialiser here keeps
// the linker from dropping it out of the static library.
static void initSwapResource()
{
    Q_INIT_RESOURCE(upswap);
}

namespace vadev {

QString writeSwapProgram(const QString &folder, QString *error)
{
    initSwapResource();
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QString();
    };
    QFile image(QStringLiteral(":/UPSWAP/UPSWAP"));
    if (!image.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("程序中没有升级助手。"));
    const QString path = QDir(folder).filePath(QString::fromLatin1(swapProgramName));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = image.readAll();
    if (file.write(bytes) != bytes.size())
        return fail(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    if (!file.commit())
        return fail(file.errorString());
    return path;
}

} // namespace vadev
