// A worker for the kill -9 run (run.sh): writes, backs up or restores a ledger in a loop, telling on standard output
// what it has finished, so that the run can kill it at any moment and count what was lost.
#include "data/sqlite/Connection.h"
#include "data/sqlite/DatabaseCopy.h"
#include "data/sqlite/LedgerCheck.h"
#include "data/sqlite/LedgerRestore.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <cstdio>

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

[[noreturn]] void restore(const QString &ledger, const QString &source)
{
    for (int n = 1;; ++n) {
        const QString problem = ledgerProblem(source, databaseKey());
        if (!problem.isEmpty())
            throw Error(problem);
        told(restoreLedger(source, ledger, databaseKey(), QDateTime::currentDateTime()));
    }
}

// "ok LINES CRASHLINES PAIRS MAXPAIR" for a whole ledger, or "bad REASON" (the reason also on standard error).
void check(const QString &ledger)
{
    // Checked as the program finds it on its next start: opening it rolls back a journal a killed writer left.
    {
        Connection opening;
        opening.open(ledger, databaseKey());
    }
    const QString problem = ledgerProblem(ledger, databaseKey());
    if (!problem.isEmpty()) {
        told(QStringLiteral("bad ") + problem);
        std::fprintf(stderr, "%s: %s\n", qPrintable(ledger), qPrintable(problem));
        return;
    }
    Connection connection;
    connection.openReadOnly(ledger, databaseKey());
    told(QStringLiteral("ok %1 %2 %3 %4")
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM data")))
             .arg(number(connection, QStringLiteral("SELECT count(*) FROM data WHERE c='crash'")))
             .arg(number(connection, QStringLiteral("SELECT count(DISTINCT \"1\") FROM data WHERE c='crash'")))
             .arg(number(connection, QStringLiteral("SELECT coalesce(max(\"1\"), 0) FROM data WHERE c='crash'"))));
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
        if (args.size() == 2 && args[0] == QLatin1String("check")) {
            check(args[1]);
            return 0;
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "crash_worker: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: crash_worker write LEDGER | backup LEDGER FOLDER | restore LEDGER SOURCE | check FILE\n");
    return 2;
}
