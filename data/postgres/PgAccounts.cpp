/*
 * Keeps accounts and the sign-in log in the server's tables userdb and rz, using parameterized
 * statements on a shared PgConnection. Names are compared through the server's ascii_fold on both
 * sides, so one lookup finds a name however its ASCII letters are cased.
 */
#include "data/postgres/PgAccounts.h"

#include "data/postgres/PgConnection.h"

namespace vadev {

namespace {
// Collects column 0 of every row, in the order the server returns them.
QStringList texts(PgConnection &connection, const char *sql, const QVariantList &params = {})
{
    const PgResult result = connection.exec(sql, params);
    QStringList found;
    for (int i = 0; i < result.rows(); ++i)
        found << result.text(i, 0);
    return found;
}
} // namespace

QStringList PgAccountStore::passwordHashes(const QString &name)
{
    return texts(m_connection, "SELECT passwd FROM userdb WHERE ascii_fold(username) = ascii_fold($1::text)", {name});
}

int PgAccountStore::count(const QString &name)
{
    const PgResult result =
        m_connection.exec("SELECT count(*) FROM userdb WHERE ascii_fold(username) = ascii_fold($1::text)", {name});
    // count(*) always yields one row, so row 0 exists even when no name matches.
    return static_cast<int>(result.integer(0, 0));
}

QStringList PgAccountStore::names()
{
    return texts(m_connection, "SELECT username FROM userdb");
}

QStringList PgAccountStore::sortedNames()
{
    // Returns one spelling per group of names that fold alike, taken by min. The groups are
    // ordered by the bytes of their folded form.
    return texts(
        m_connection,
        "SELECT min(username) FROM userdb GROUP BY ascii_fold(username) ORDER BY ascii_fold(username) COLLATE \"C\"");
}

void PgAccountStore::setPasswordHash(const QString &name, const QString &hash)
{
    m_connection.exec("UPDATE userdb SET passwd = $1 WHERE ascii_fold(username) = ascii_fold($2::text)", {hash, name});
}

void PgAccountStore::add(const QString &name, const QString &hash)
{
    // The name is stored as given; this statement itself checks no folded duplicate.
    m_connection.exec("INSERT INTO userdb (username, passwd) VALUES ($1, $2)", {name, hash});
}

void PgAccountStore::remove(const QString &name)
{
    m_connection.exec("DELETE FROM userdb WHERE ascii_fold(username) = ascii_fold($1::text)", {name});
}

SessionLog::Handle PgSessionLog::signIn(const QString &name, const QDateTime &)
{
    // A random handle, not the row's id: a restore may give this id to another desk's session.
    const Handle key = newHandle();
    // The desk is whatever application_name the connection set, and the time is the server's
    // now().
    m_connection.exec("INSERT INTO rz (username, btime, desk, skey) "
                      "VALUES ($1, now(), current_setting('application_name'), $2)",
                      {name, key});
    return key;
}

void PgSessionLog::signOut(Handle session, const QDateTime &)
{
    // A handle of 0 writes nothing.
    if (session != 0)
        m_connection.exec("UPDATE rz SET jtime = now() WHERE skey = $1", {session});
}

} // namespace vadev
