#pragma once

#include <QDateTime>
#include <QString>

class QIODevice;

// Free-standing routines of the upgrade client. None keeps state between calls and none throws: each
// reports failure through its result (empty text, 0, -1 or false).
namespace vadev {

// A point in time as the upgrade client passes it around: days since 1899-12-30 00:00 in local time, the
// fraction being the time of day. 0 stands for "none" (a header that was absent), -1 for "leave as it is".
using TDateTime = double;
TDateTime toTDateTime(const QDateTime &local);
QDateTime fromTDateTime(TDateTime value); // invalid for a value outside the calendar

struct TupURLParts {
    QString Scheme;
    QString HostName;
    quint16 Port = 0;
    QString UserName;
    QString Password;
    QString Path;      // %xx escapes turned into characters
    QString ExtraInfo; // "?" and the query, then "#" and the fragment, when present
};

// "http://" is put in front of an address without "://". Fails (and leaves parts alone) when the address
// does not parse or a part is longer than 32 (scheme), 256 (host), 128 (user name, password) or
// 2048 (path, extra part) bytes. The port is the scheme's default when the address names none (0 for a
// scheme without one).
bool SplitURL(const QString &url, TupURLParts &parts);
// Every "/" becomes "\"; the text after the last "\" or ":" (so a query string stays attached).
QString URLToFileName(const QString &url);
// The three date forms of HTTP with an optional "+hhmm"/"-hhmm" zone, converted to local time. Only an
// empty text gives exactly 0; text that is not a date gives 0 moved by the zone and the local conversion.
TDateTime ParseHTTPDate(const QString &text);
// 1 when a is the newer dotted version, -1 when b is, 0 when equal; the first four parts count.
int CompareVersions(const QString &a, const QString &b);
// part * 100 / total rounded to the nearest (halves to even), kept in one byte; 0 when total is 0.
quint8 PercentOf(qint64 total, qint64 part);
// The seconds a transfer still needs at its present pace: total / received * elapsed, rounded, less elapsed;
// minus the elapsed seconds when nothing is announced or received yet. Held within the range of an int.
int SecondsLeft(qint64 total, qint64 received, int elapsed);
// Opens an address in the desktop's default browser, through the desktop's own opener; whether a new
// window opens is the browser's choice.
void OpenURL(const QString &url, bool newWindow);
// The program the desktop opens files of this extension with (the program part of the system's command
// for them), or empty.
QString DefaultProgramFor(const QString &extension);
void SplitCommandLine(const QString &command, QString &program, QString &parameters);
// The folder for temporary files, ending in "/"; the program's own folder when it does not exist.
QString TempFolder();
// First the system's own network status; when the system has none to give, whether the computer's host
// name resolves to an address other than 127.0.0.1.
bool IsOnline();
// Times are local TDateTime values, -1 to leave one as it is; a time outside the years 1980 to 2107 is left
// as it is too. The creation time is set only where the file system keeps one (not on Linux).
bool SetFileDates(const QString &file, TDateTime creation, TDateTime lastWrite, TDateTime lastAccess);
// -1 when the file does not exist or is not a regular file.
qint64 GetFileSize64(const QString &file);
// Copies the program's resource ":/<type>/<name>" to the stream at its position. The module is the
// program itself here and is not looked at.
bool ResourceToStream(const QString &module, const QString &name, const QString &type, QIODevice *stream);
// Closes the main window (its close handling runs), then tells the application to end.
void CloseApplication();

} // namespace vadev
