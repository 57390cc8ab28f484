// Makes the data.mdb that is delivered beside the program, or, with --server, the ledger's tables on a database
// server (made and upgraded by the program's migrations, for the administrator's account).
#include "data/LedgerFile.h"
#include "data/LedgerKeys.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgSchema.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "platform/Error.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    // The application object is needed for arguments(); mid(1) drops the program's own name, so
    // args holds only what was typed after it.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int demoLines = 0;
    QString path;
    QString server;
    QString deskRole;
    // Each option takes the argument after it. An unknown option, an option given last with no
    // value, or a second path clears the path and stops reading, which leads to the usage text
    // below unless --server was given.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--demo") && i + 1 < args.size()) {
            bool ok = false;
            // Non-numbers such as "--demo ten" and negative counts are refused with exit code 2;
            // --demo 0 is accepted and adds no lines.
            demoLines = args.at(++i).toInt(&ok);
            if (!ok || demoLines < 0) {
                std::fprintf(stderr, "vadev-initdb: --demo needs a number of lines\n");
                return 2;
            }
        } else if (args.at(i) == QLatin1String("--server") && i + 1 < args.size()) {
            server = args.at(++i);
        } else if (args.at(i) == QLatin1String("--desk-role") && i + 1 < args.size()) {
            deskRole = args.at(++i);
        } else if (path.isEmpty() && !args.at(i).startsWith(QLatin1String("--"))) {
            path = args.at(i);
        } else {
            path.clear();
            break;
        }
    }
    // Server mode runs only when no path was given; the desk role may be empty and is passed on as
    // it is.
    if (!server.isEmpty() && path.isEmpty()) {
        try {
            vadev::PgConnection connection(vadev::parseServerAddress(server));
            connection.open();
            vadev::migrateServerLedger(connection, deskRole);
            // The version is printed only once the migrations have returned without throwing.
            std::printf("vadev-initdb: the ledger on %s is at version %d\n",
                        connection.address().describe().toLocal8Bit().constData(), vadev::currentServerSchema());
        } catch (const vadev::Error &e) {
            std::fprintf(stderr, "vadev-initdb: %s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    // Reaching here with --server set means a path was also given, and --desk-role only applies on
    // a server, so either mix is refused with exit code 2.
    if (path.isEmpty() || !server.isEmpty() || !deskRole.isEmpty()) {
        std::fprintf(stderr, "usage: vadev-initdb [--demo N] PATH\n"
                             "       vadev-initdb --server 'host=… dbname=… user=…' [--desk-role ROLE]\n"
                             "Writes a new database file with the administrator account (password 602);\n"
                             "--demo N adds N sample ledger lines. The ledger gets a key of its own, kept on\n"
                             "this desk (keyring or ~/.config/vorvik/vadev-ledger-keys), and its recovery code\n"
                             "is printed; with VADEV_DB_KEY set, that key is used and nothing is kept.\n"
                             "--server makes or upgrades the ledger's tables on a database server, as their owner,\n"
                             "and lets ROLE (the desks' account) read and write the ledger's rows.\n");
        return 2;
    }
    try {
        QByteArray key = vadev::environmentKey();
        std::optional<vadev::LedgerSecret> secret;
        // An empty key means the environment gave none: a new secret is made and kept here, and
        // secret stays set so its recovery code is printed at the end.
        if (key.isEmpty()) {
            // Kept on this desk before the file needs it, so the program opens it here without asking.
            secret = vadev::LedgerSecret::generate();
            vadev::LedgerKeys(*vadev::services().secrets).keep(*secret, path);
            key = secret->databaseKey();
        }
        // The same key creates the file and, below, reopens it for the demo lines.
        vadev::createDatabase(path, key);
        if (demoLines > 0) {
            vadev::Connection connection;
            connection.open(path, key);
            vadev::addDemoLines(connection, demoLines);
        }
        // Printed only after the file and any demo lines were written; if either throws, the code
        // is never shown, although the secret was already kept on this desk.
        if (secret)
            std::printf("账本 %s 的恢复码（只显示这一次；恢复码丢失，账本和它的备份就再也打不开了）：\n"
                        "Recovery code of %s (shown once; without it the ledger and its backups are lost):\n"
                        "%s\n",
                        path.toLocal8Bit().constData(), path.toLocal8Bit().constData(),
                        secret->recoveryCode().toLatin1().constData());
    } catch (const vadev::Error &e) {
        // Runtime failures exit with 1, distinct from the usage errors' 2.
        std::fprintf(stderr, "vadev-initdb: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
