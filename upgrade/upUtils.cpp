// The routines of the upgrade client that ask the system: browser, folders, network, file times.
#include "upgrade/upUtils.h"

#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkInformation>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vadev {

namespace {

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
    for (const QString &path : lists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        bool inDefaults = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            if (!inDefaults || !line.startsWith(mimeType + QLatin1Char('=')))
                continue;
            for (const QString &id : line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                ids << id.trimmed();
        }
    }
    return ids;
}

// The Exec line of a desktop entry found under the applications folders, or empty.
QString execOf(const QString &desktopId)
{
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + desktopId);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

bool hostNameLooksOnline()
{
    char name[64] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    QString last;
    for (addrinfo *a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr, text, sizeof text);
        last = QString::fromLatin1(text);
    }
    freeaddrinfo(found);
    return !last.isEmpty() && last != QLatin1String("127.0.0.1");
}

// The times a file can be given: those the upgrade's own date type holds for stamps, 1980 to 2107. Anything
// else (an unreadable Last-Modified comes out as 1899) leaves the time as it was.
timespec fileTime(TDateTime value)
{
    timespec t{0, UTIME_OMIT};
    if (value == -1)
        return t;
    const QDateTime local = fromTDateTime(value);
    if (local.isValid() && local.date().year() >= 1980 && local.date().year() <= 2107) {
        t.tv_sec = time_t(local.toSecsSinceEpoch());
        t.tv_nsec = 0;
    }
    return t;
}

} // namespace

void OpenURL(const QString &url, bool)
{
    QString address = url;
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    // The desktop's own opener knows how to start its browser, sandboxed ones included; a program taken
    // from an association's Exec line does not. A new window is the browser's own choice.
    services().shell->openUrl(QUrl(address));
}

QString DefaultProgramFor(const QString &extension)
{
    if (extension.isEmpty() || extension == QLatin1String("."))
        return {};
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    for (const QString &id : associatedApplications(type.name())) {
        const QString command = execOf(id);
        if (command.isEmpty())
            continue;
        QString program, parameters;
        SplitCommandLine(command, program, parameters);
        return program;
    }
    return {};
}

QString TempFolder()
{
    const QString temp = QDir::tempPath();
    if (QFileInfo(temp).isDir())
        return temp.endsWith(QLatin1Char('/')) ? temp : temp + QLatin1Char('/');
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

bool IsOnline()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        const auto reachability = QNetworkInformation::instance()->reachability();
        if (reachability != QNetworkInformation::Reachability::Unknown)
            return reachability == QNetworkInformation::Reachability::Online;
    }
    return hostNameLooksOnline();
}

bool SetFileDates(const QString &file, TDateTime, TDateTime lastWrite, TDateTime lastAccess)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const timespec times[2] = {fileTime(lastAccess), fileTime(lastWrite)};
    const bool ok = futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

qint64 GetFileSize64(const QString &file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

bool ResourceToStream(const QString &, const QString &name, const QString &type, QIODevice *stream)
{
    if (!stream)
        return false;
    QFile resource(QStringLiteral(":/") + type + QLatin1Char('/') + name);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    if (bytes.isEmpty())
        return false;
    return stream->write(bytes) == bytes.size();
}

} // namespace vadev
