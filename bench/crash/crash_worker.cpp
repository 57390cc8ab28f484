// A worker for the kill -9 run (run.sh): writes, backs up, restores or moves a ledger to another key in a loop,
// telling on standard output what it has finished, so that the run can kill it at any moment and count what was lost.
#include "backup/AutoBackup.h"
#include "backup/LeftoverFiles.h"
#include "data/LedgerKeys.h"
#include "data/RestoreCopy.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/DatabaseCopy.h"
#include "data/sqlite/LedgerCheck.h"
#include "data/sqlite/LedgerRestore.h"
#include "platform/Clock.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <memory>

using namespace vadev;

namespace {
void told(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

qint64 number(const Connection &connection, const QString &sql)
{
    Statement statement(connection, sql);
    return statement.step() ? statement.value(0).toLongLong() : 0;
}

// Line pairs of the unit "crash", numbered in the amount "1": a pair committed half would show as an odd count.
[[noreturn]] void write(const QString &ledger)
{
    Connection connection;
    connection.open(ledger, databaseKey());
    for (qint64 pair =
             number(connection, QStringLiteral("SELECT coalesce(max(\"1\"), 0) FROM data WHERE c='crash'")) + 1;
         ; ++pair) {
        connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (int half = 0; half < 2; ++half)
            connection.exec(
                QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",o) VALUES ('收入','2010-09-16',?,'crash',?,'1')"),
                {QStringLiteral("对%1").arg(pair), pair});
        connection.exec(QStringLiteral("COMMIT"));
        told(QString::number(pair));
    }
}

[[noreturn]] void backup(const QString &ledger, const QString &folder)
{
    for (int n = 1;; ++n) {
        Connection live;
        live.open(ledger, databaseKey());
        const QString target = QDir(folder).filePath(QStringLiteral("backup-%1.mdb").arg(n));
        writeDatabaseCopy(live, target, databaseKey());
        told(target);
    }
}

// As the backup window restores: from a private copy of the source, checked and copied in one read.
[[noreturn]] void restore(const QString &ledger, const QString &source)
{
    for (int n = 1;; ++n) {
        const RestoreCopy copy(source, ledger);
        const std::unique_ptr<RestoreSource> checked = ledgerFile(databaseKey())->openRestoreSource(copy.path());
        const QString problem = checked->problem();
        if (!problem.isEmpty())
            throw Error(problem);
        told(checked->restoreOver(ledger, QDateTime::currentDateTime()));
    }
}

// The daily backups as the program writes them, on a clock a day further each time: the rotation removes old
// copies while the run kills.
class NextDays final : public Clock {
public:
    QDateTime now() const override { return at; }
    QDateTime at;
};

[[noreturn]] void autoBackup(const QString &ledger)
{
    const std::unique_ptr<LedgerFile> engine = ledgerFile(databaseKey());
    NextDays clock;
    const QList<QDate> written = AutoBackup::datesIn(AutoBackup::folderFor(ledger));
    clock.at = QDateTime(written.isEmpty() ? QDate(2010, 1, 1) : written.first().addDays(1), QTime(18, 0));
    AutoBackup backups(ledger, *engine, clock);
    for (;;) {
        const QString problem = backups.write();
        if (!problem.isEmpty())
            throw Error(problem);
        told(clock.today().toString(Qt::ISODate));
        clock.at = clock.at.addDays(1);
    }
}

// The ledger moved from whichever of the two keys opens it to the other, again and again.
[[noreturn]] void keyMove(const QString &ledger, const QByteArray &first, const QByteArray &second)
{
    for (;;) {
        const bool underFirst = keyOpens(ledger, first, false);
        const QByteArray &to = underFirst ? second : first;
        moveLedgerToKey(ledger, underFirst ? first : second, to, [&] { told(QStringLiteral("holding new key")); });
        told(QStringLiteral("moved"));
    }
}

// "ok LINES CRASHLINES PAIRS MAXPAIR ACCOUNTS LOGROWS KEY" for a whole ledger, KEY the index of the key of keys that
// opens it; or "bad REASON" (the reason also on standard error).
void check(const QString &ledger, const QList<QByteArray> &keys)
{
    // Checked as the program finds it on its next start: opening it rolls back a journal a killed writer left.
    qsizetype keyIndex = 0;
    while (keyIndex < keys.size() && !keyOpens(ledger, keys[keyIndex], false))
        ++keyIndex;
    const QString problem =
        keyIndex < keys.size() ? ledgerProblem(ledger, keys[keyIndex]) : QStringLiteral("none of the keys opens it");
    if (!problem.isEmpty()) {
        told(QStringLiteral("bad ") + problem);
        std::fprintf(stderr, "%s: %s\n", qPrintable(ledger), qPrintable(problem));
        return;
    }
    Connection connection;
    connection.openReadOnly(ledger, keys[keyIndex]);
    told(QStringLiteral("ok %1 %2 %3 %4 %5 %6 %7")
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM data")))
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM data WHERE c='crash'")))
             .arg(number(connection, QStringLiteral("SELECT count(DISTINCT \"1\") FROM data WHERE c='crash'")))
             .arg(number(connection, QStringLiteral("SELECT coalesce(max(\"1\"), 0) FROM data WHERE c='crash'")))
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM userdb")))
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM rz")))
             .arg(keyIndex));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("write"))
            write(args[1]);
        if (args.size() == 3 && args[0] == QLatin1String("backup"))
            backup(args[1], args[2]);
        if (args.size() == 3 && args[0] == QLatin1String("restore"))
            restore(args[1], args[2]);
        if (args.size() == 2 && args[0] == QLatin1String("autobackup"))
            autoBackup(args[1]);
        if (args.size() == 4 && args[0] == QLatin1String("keymove"))
            keyMove(args[1], args[2].toUtf8(), args[3].toUtf8());
        if (args.size() == 4 && args[0] == QLatin1String("rekey")) {
            moveLedgerToKey(args[1], args[2].toUtf8(), args[3].toUtf8(), [] {});
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("cleanup")) {
            for (const QString &removed : removeLeftoverTemporaries(args[1], QDateTime::currentDateTime()))
                told(removed);
            return 0;
        }
        if (args.size() >= 2 && args[0] == QLatin1String("check")) {
            QList<QByteArray> keys{databaseKey()};
            for (const QString &key : args.mid(2))
                keys << key.toUtf8();
            check(args[1], keys);
            return 0;
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "crash_worker: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: crash_worker write LEDGER | backup LEDGER FOLDER | restore LEDGER SOURCE | autobackup LEDGER |"
                 " keymove LEDGER KEY1 KEY2 | rekey LEDGER FROM TO | cleanup LEDGER | check FILE [OTHER_KEY...]\n");
    return 2;
}
