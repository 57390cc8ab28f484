/*
 * Writes a freedesktop desktop entry for a program onto the user's desktop, with its icon saved as
 * a PNG under the user's hicolor icon folder. writeDesktopShortcut finds the folder and writes the
 * icon first, so that the entry can name its path. It then builds the entry text, saves it through
 * QSaveFile and marks it executable. A failed icon only leaves the Icon line out; any failure with
 * the entry itself returns false.
 */
#include "platform/posix/DesktopEntryFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace vadev {

namespace {
// A value of a desktop entry: backslash and line breaks escaped.
QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        // A value holding a line break, such as "a\nb", is written with the two characters
        // backslash and n, so it stays on one line.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of Exec: always quoted, so blanks and other reserved characters in the path are safe;
// a literal percent sign is doubled.
QString quoteExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        // These four characters keep their literal meaning inside double quotes only when escaped
        // with a backslash: /opt/my app/run$1.sh becomes "/opt/my app/run\$1.sh".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    return out + QLatin1Char('"');
}

bool saveIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    // Identical bytes already on disk are left alone, so the file's time does not change; a file
    // that cannot be read is simply rewritten.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    // QSaveFile writes to a temporary file and replaces the target only when commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// The icon lives with the user's other application icons, where the entry can name it by path.
QString writeIconFile(const DesktopShortcut &shortcut)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (shortcut.icon.isNull() || shortcut.iconName.isEmpty() || dataHome.isEmpty())
        return {};
    // Both %1 take the icon's width, so a 48-pixel icon goes to icons/hicolor/48x48/apps.
    const QString folder = dataHome + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(shortcut.icon.width());
    if (!QDir().mkpath(folder))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    shortcut.icon.save(&buffer, "PNG");
    const QString path = folder + QLatin1Char('/') + shortcut.iconName + QStringLiteral(".png");
    // An empty result makes the entry leave out its Icon line.
    return saveIfChanged(path, png) ? path : QString();
}
} // namespace

QString desktopFolder()
{
    QString fromEnvironment = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString desktopEntryText(const DesktopShortcut &shortcut, const QString &iconPath)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + escapeValue(shortcut.name) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + escapeValue(shortcut.name) + QLatin1Char('\n');
    // escapeValue runs after quoting, so each backslash the quoting added is doubled as well.
    text += QStringLiteral("Exec=") + escapeValue(quoteExecArgument(shortcut.program)) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeValue(shortcut.workingDirectory) + QLatin1Char('\n');
    if (!iconPath.isEmpty())
        text += QStringLiteral("Icon=") + escapeValue(iconPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool writeDesktopShortcut(const DesktopShortcut &shortcut)
{
    const QString folder = desktopFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString iconPath = writeIconFile(shortcut);
    const QString path = QDir(folder).filePath(shortcut.name + QStringLiteral(".desktop"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(desktopEntryText(shortcut, iconPath).toUtf8());
    if (!file.commit())
        return false;
    // Desktops start only entries that are marked executable.
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace vadev
