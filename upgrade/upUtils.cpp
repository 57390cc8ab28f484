// The routines of the upgrade client that ask the system: browser, folders, network, file times.
#include "upgrade/upUtils.h"

#include "platform/DefaultProgram.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QUrl>

#include <utility>

namespace vadev {

namespace {

// Whether the computer's host name resolves to an IPv4 address other than 127.0.0.1 (the last one the
// resolver gives). Qt's resolver is the system's, on every system.
bool hostNameLooksOnline()
{
    const QList<QHostAddress> addresses = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    QString last;
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            last = address.toString();
    return !last.isEmpty() && last != QLatin1String("127.0.0.1");
}

// The times a file can be given: those the upgrade's own date type holds for stamps, 1980 to 2107, in whole
// seconds. Anything else (an unreadable Last-Modified comes out as 1899) leaves the time as it was.
QDateTime fileTime(TDateTime value)
{
    if (value == -1)
        return {};
    const QDateTime local = fromTDateTime(value);
    if (!local.isValid() || local.date().year() < 1980 || local.date().year() > 2107)
        return {};
    return QDateTime::fromSecsSinceEpoch(local.toSecsSinceEpoch());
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
    QString program, parameters;
    SplitCommandLine(defaultOpenCommand(extension), program, parameters);
    return program;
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

bool SetFileDates(const QString &file, TDateTime creation, TDateTime lastWrite, TDateTime lastAccess)
{
    // Opened for writing without truncating: the times may be set by the file's owner or a writer.
    QFile target(file);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    bool ok = true;
    const std::pair<TDateTime, QFileDevice::FileTime> times[] = {{lastWrite, QFileDevice::FileModificationTime},
                                                                 {lastAccess, QFileDevice::FileAccessTime}};
    for (const auto &[value, which] : times) {
        const QDateTime when = fileTime(value);
        if (when.isValid())
            ok = target.setFileTime(when, which) && ok;
    }
    // Only some systems keep a creation time (Windows does, Linux here does not): where none is kept, none
    // is set, and that is no failure.
    const QDateTime created = fileTime(creation);
    if (created.isValid())
        target.setFileTime(created, QFileDevice::FileBirthTime);
    return ok;
}

qint64 GetFileSize64(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() ? info.size() : -1;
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
