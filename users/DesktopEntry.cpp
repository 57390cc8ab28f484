#include "users/DesktopEntry.h"

#include "platform/BuildConfigAccess.h"
#include "data/Tdmfm.h"
#include "resources/ProgramIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace vadev {

namespace {
const QString entryName = productName();

// A value of a desktop entry: backslash and line breaks escaped.
QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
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
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// The icon lives with the user's other application icons, where the entry can name it by path.
QString writeIconFile()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return {};
    const QString folder = dataHome + QStringLiteral("/icons/hicolor/256x256/apps");
    if (!QDir().mkpath(folder))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    programIconImage(256).save(&buffer, "PNG");
    const QString path = folder + QStringLiteral("/zenlo-vadev.png");
    return saveIfChanged(path, png) ? path : QString();
}
} // namespace

QString desktopFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString desktopEntryFileName()
{
    return entryName + QStringLiteral(".desktop");
}

QString desktopEntryText(const DesktopEntry &entry)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + entryName + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + entryName + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + escapeValue(quoteExecArgument(entry.program)) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeValue(entry.workingDirectory) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeValue(entry.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool writeDesktopEntry()
{
    const QString folder = desktopFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    DesktopEntry entry;
    entry.program = QCoreApplication::applicationFilePath();
    // The entry starts the program where the ledger it opened lives, which need not be the program's folder.
    const Tdmfm *dm = Tdmfm::instance();
    entry.workingDirectory =
        (dm ? QFileInfo(dm->databasePath()).absolutePath() : QDir::currentPath()) + QLatin1Char('/');
    entry.icon = writeIconFile();
    const QString path = QDir(folder).filePath(desktopEntryFileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(desktopEntryText(entry).toUtf8());
    if (!file.commit())
        return false;
    // Desktops start only entries that are marked executable.
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace vadev
