#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vadev {

// Where a ledger kept on a database server is, as its settings say: key=value pairs, one a line or separated by
// spaces. host is a name or address, or a folder holding the server's local socket (starting with '/'); port,
// dbname, user; sslrootcert (the shop's certificate authority), sslcert and sslkey (the desk's own certificate),
// passfile (a password file the administrator placed, private to the user); desk (this desk's name, recorded with
// its sign-ins and changes). A password itself is never accepted: it would lie in the clear on the desk.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString caFile;
    QString certFile;
    QString keyFile;
    QString passFile;
    QString desk;

    bool isLocalSocket() const { return host.isEmpty() || host.startsWith(QLatin1Char('/')); }
    // "server:port/database" for messages.
    QString describe() const;
    // The connection's parameters. Over the network the server's certificate must be signed by caFile and
    // name the host (verify-full); a plain or unverified connection is never offered.
    std::vector<std::pair<QByteArray, QByteArray>> connectionParameters() const;

    bool operator==(const ServerAddress &) const = default;
};

// Reads an address; throws DbError saying in Chinese what is wrong (an unknown key, a password, a port that is no
// number, no database, a network host without a certificate authority).
ServerAddress parseServerAddress(const QString &text);
// The text parseServerAddress reads back to the same address.
QString serverAddressText(const ServerAddress &address);

// The settings file that puts the ledger of a folder on a server instead of in its data.mdb.
QString serverSettingsPath(const QString &folder);
// The address in folder's settings file; nothing when there is none (the ledger is the folder's data.mdb).
// Throws DbError when the file may be read by others than its owner or does not hold a valid address.
std::optional<ServerAddress> serverAddressOf(const QString &folder);
// Writes the settings file private to the user (0600), whole or not at all; throws Error.
void writeServerAddress(const QString &folder, const ServerAddress &address);

} // namespace vadev
