// Makes the data.mdb that is delivered beside the program.
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int demoLines = 0;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--demo") && i + 1 < args.size()) {
            bool ok = false;
            demoLines = args.at(++i).toInt(&ok);
            if (!ok || demoLines < 0) {
                std::fprintf(stderr, "vadev-initdb: --demo needs a number of lines\n");
                return 2;
            }
        } else if (path.isEmpty() && !args.at(i).startsWith(QLatin1String("--"))) {
            path = args.at(i);
        } else {
            path.clear();
            break;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: vadev-initdb [--demo N] PATH\n"
                             "Writes a new database file with the administrator account (password 602);\n"
                             "--demo N adds N sample ledger lines. The key comes from VADEV_DB_KEY.\n");
        return 2;
    }
    try {
        vadev::createDatabase(path, vadev::databaseKey());
        if (demoLines > 0) {
            vadev::Connection connection;
            connection.open(path, vadev::databaseKey());
            vadev::addDemoLines(connection, demoLines);
        }
    } catch (const vadev::Error &e) {
        std::fprintf(stderr, "vadev-initdb: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
