#include "platform/DefaultProgram.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace vadev {

namespace {

// Every value of a key inside one group of a freedesktop key file (mimeapps.list, a desktop entry), in the
// order the file gives them.
QStringList groupValues(const QString &path, QLatin1String group, const QString &key)
{
    QStringList values;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QString prefix = key + QLatin1Char('=');
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == group;
        else if (inGroup && line.startsWith(prefix))
            values << line.mid(prefix.size());
    }
    return values;
}

// The desktop ids associated with a MIME type, most preferred first, from the mimeapps.list files in the
// order the freedesktop standard gives them.
QStringList associatedApplications(const QString &mimeType)
{
    QStringList lists;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    QStringList ids;
    for (const QString &path : lists)
        for (const QString &value : groupValues(path, QLatin1String("[Default Applications]"), mimeType))
            for (const QString &id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                ids << id.trimmed();
    return ids;
}

// The Exec line of a desktop entry found under the applications folders, or empty.
QString execOf(const QString &desktopId)
{
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + desktopId);
    return groupValues(path, QLatin1String("[Desktop Entry]"), QStringLiteral("Exec")).value(0);
}

} // namespace

QString defaultOpenCommand(const QString &extension)
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    for (const QString &id : associatedApplications(type.name())) {
        QString command = execOf(id);
        if (!command.isEmpty())
            return command;
    }
    return {};
}

} // namespace vadev
