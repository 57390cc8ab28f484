/*
 * Opens links, files and programs through Qt's desktop services and process calls, passing back
 * Qt's success flag.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace vadev {

bool QtShell::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool QtShell::openFile(const QString &path)
{
    // The local path becomes a file URL, so the desktop opens it with its default program.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtShell::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    // The started program runs on its own and is not waited for; true only when it started.
    return QProcess::startDetached(program, arguments, workingDirectory);
}

} // namespace vadev
