#pragma once

#include <QString>

namespace vadev {

class PgConnection;

// The version of the ledger's tables this program reads and writes on a server.
int currentServerSchema();

// Brings the server's ledger up to the current version, one migration after another in one transaction, and lets
// deskRole (when given) read and write the ledger's rows and nothing else. Made for the administrator's account,
// which owns the tables; a ledger without accounts gets the administrator with the first password.
void migrateServerLedger(PgConnection &connection, const QString &deskRole);

// Throws DbError unless the server holds a ledger of exactly the current version: a desk never changes the schema.
void requireServerSchema(PgConnection &connection);

} // namespace vadev
