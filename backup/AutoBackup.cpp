/*
 * Keeps dated copies of a ledger in a private folder beside it and prunes them by a day, week and
 * month rotation. write makes the folder and has the engine copy the ledger into a temporary file
 * through writeReplacing. It reopens that file as a restore source, and only a copy that passes
 * this check takes today's name. It then lists the folder's dates and deletes the copies
 * backupsToRemove no longer keeps. The on/off flag lives in settings under one key.
 */
#include "backup/AutoBackup.h"

#include "data/LedgerFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PrivateFiles.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>

namespace vadev {

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString enabledValue = QStringLiteral("autobackup");

// The newest copy of each of the last count periods that have one, a period named by key.
void keepNewestPer(const QList<QDate> &newestFirst, int count, const std::function<int(const QDate &)> &key,
                   std::set<QDate> &kept)
{
    // Dates arrive newest first, so the first date seen in a period is that period's newest copy;
    // a repeated date or a later date of a kept period hits the continue.
    std::set<int> periods;
    for (const QDate &day : newestFirst) {
        if (periods.count(key(day)) > 0)
            continue;
        // The stop is only reached by the first date of a new period once count periods are kept,
        // so no older period is ever added.
        if (static_cast<int>(periods.size()) == count)
            break;
        periods.insert(key(day));
        kept.insert(day);
    }
}

void makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("无法建立文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
    // Backups hold what the ledger holds: nobody but its owner may list or open them.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

QList<QDate> backupsToRemove(QList<QDate> dates)
{
    std::sort(dates.begin(), dates.end(), std::greater<>());
    // All three passes add to the same set, so a date kept by any one pass is kept.
    std::set<QDate> kept;
    keepNewestPer(
        dates, 7, [](const QDate &day) { return static_cast<int>(day.toJulianDay()); }, kept);
    keepNewestPer(
        dates, 4,
        [](const QDate &day) {
            int year = 0;
            const int week = day.weekNumber(&year);
            return year * 100 + week;
        },
        kept);
    keepNewestPer(
        dates, 12, [](const QDate &day) { return day.year() * 100 + day.month(); }, kept);
    // For example, 40 daily copies keep the 7 newest days, the newest of each of 4 weeks and of
    // each month present; every other date is returned.
    QList<QDate> removed;
    for (const QDate &day : dates)
        if (kept.count(day) == 0)
            removed << day;
    return removed;
}

AutoBackup::AutoBackup(QString ledger, LedgerFile &engine, const Clock &clock)
    : m_ledger(std::move(ledger)), m_engine(engine), m_clock(clock)
{
}

QString AutoBackup::folderFor(const QString &ledger)
{
    return QFileInfo(ledger).absoluteDir().filePath(QStringLiteral("备份"));
}

QString AutoBackup::fileIn(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(QStringLiteral("data-%1.mdb").arg(day.toString(dateFormat)));
}

bool AutoBackup::writtenToday() const
{
    return QFileInfo::exists(fileFor(m_clock.today()));
}

QList<QDate> AutoBackup::datesIn(const QString &folder)
{
    // A name with an impossible date such as data-2023-02-30.mdb matches here but yields an
    // invalid QDate, so it is never listed or rotated away.
    static const QRegularExpression name(QStringLiteral("^data-(\\d{4}-\\d{2}-\\d{2})\\.mdb$"));
    QList<QDate> found;
    for (const QString &file : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), dateFormat) : QDate();
        if (day.isValid())
            found << day;
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    return found;
}

QString AutoBackup::write()
{
    try {
        makePrivateFolder(folder());
        const QString target = fileFor(m_clock.today());
        // Written whole beside its name and checked before it takes the name: a cut-off or unreadable copy never
        // replaces the good one of earlier today.
        writeReplacing(target, [this](const QString &temporary) {
            m_engine.copy(m_ledger, temporary);
            // A non-empty problem throws inside the writer, so writeReplacing drops the temporary
            // file and an earlier copy of today stays.
            const QString problem = m_engine.openRestoreSource(temporary)->problem();
            if (!problem.isEmpty())
                throw Error(QStringLiteral("备份文件不完整：%1").arg(problem));
        });
        // The rotation runs after today's copy is in place, so today counts as the newest day.
        for (const QDate &day : backupsToRemove(dates()))
            QFile::remove(fileFor(day));
        return {};
    } catch (const Error &e) {
        return e.message();
    }
}

bool AutoBackup::enabled(const Settings &settings)
{
    // Any stored value other than "0", including an unset key, reads as enabled.
    return settings.read(enabledValue) != QLatin1String("0");
}

void AutoBackup::setEnabled(Settings &settings, bool on)
{
    settings.write(enabledValue, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace vadev
