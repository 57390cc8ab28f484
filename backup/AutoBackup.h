#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace vadev {

class Clock;
class LedgerFile;
class Settings;

// The dated copies the program keeps of a ledger on its own, in the private folder 备份 beside it, one a day
// (data-yyyy-MM-dd.mdb), written through the engine as 数据备份 writes one and checked by opening it again.
class AutoBackup {
public:
    AutoBackup(QString ledger, LedgerFile &engine, const Clock &clock);

    static QString folderFor(const QString &ledger);
    QString folder() const { return folderFor(m_ledger); }
    // Today's copy, when it is there.
    bool writtenToday() const;
    // Writes (or rewrites) today's copy, then removes the copies the rotation no longer keeps. Returns why it
    // failed, or an empty text; never throws, and the ledger is never written.
    QString write();
    // The dates of the copies in the folder, newest first.
    QList<QDate> dates() const { return datesIn(folder()); }
    static QList<QDate> datesIn(const QString &folder);
    // The copy of day in folder.
    static QString fileIn(const QString &folder, const QDate &day);

    // False when the user turned automatic backups off.
    static bool enabled(const Settings &settings);
    static void setEnabled(Settings &settings, bool on);

private:
    QString fileFor(const QDate &day) const { return fileIn(folder(), day); }

    QString m_ledger;
    LedgerFile &m_engine;
    const Clock &m_clock;
};

// Of the copies on dates (any order), those a rotation keeping the newest of each of the last 7 days, 4 weeks and
// 12 months that have a copy does not keep.
QList<QDate> backupsToRemove(QList<QDate> dates);

} // namespace vadev
