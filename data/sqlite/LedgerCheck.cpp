#include "data/sqlite/LedgerCheck.h"

#include "data/PasswordHash.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/LockoutCheck.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqliteKeptTotals.h"
#include "platform/Error.h"

#include <QMap>

namespace vadev {

namespace {
struct SchemaObject {
    QString type;
    QString table;
    QString sql;
    bool operator==(const SchemaObject &) const = default;
};

QMap<QString, SchemaObject> schemaObjects(const Connection &connection)
{
    QMap<QString, SchemaObject> objects;
    Statement statement(connection, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    while (statement.step())
        objects.insert(statement.value(1).toString(),
                       {statement.value(0).toString(), statement.value(2).toString(), statement.value(3).toString()});
    return objects;
}

// The objects a ledger of this program holds, made by the same code that makes a new ledger.
const QMap<QString, SchemaObject> &ownObjects()
{
    static const QMap<QString, SchemaObject> objects = [] {
        Connection scratch;
        scratch.create(QStringLiteral(":memory:"), QByteArray());
        createSchema(scratch);
        return schemaObjects(scratch);
    }();
    return objects;
}

// A table as ledgers of an earlier version of the program hold it, which the program brings up to date itself.
bool isEarlierForm(const QString &name, const SchemaObject &object)
{
    return name == QLatin1String("rz") && object.type == QLatin1String("table") &&
           object.sql == sessionLogWithoutKeys();
}

QString kindName(const QString &type)
{
    if (type == QLatin1String("table"))
        return QStringLiteral("数据表");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    return type;
}

QString schemaProblem(const Connection &connection)
{
    const QMap<QString, SchemaObject> &own = ownObjects();
    const QMap<QString, SchemaObject> found = schemaObjects(connection);
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        const auto expected = own.constFind(it.key());
        if (expected == own.constEnd())
            return QStringLiteral("含有本程序不建立的%1“%2”").arg(kindName(it->type), it.key());
        if (*it != *expected && !isEarlierForm(it.key(), *it))
            return QStringLiteral("%1“%2”的结构与本程序的不同").arg(kindName(expected->type), it.key());
    }
    // A ledger made before an index or the kept totals were added lacks them and gets them when it is opened (a
    // restore makes the totals anew in any case); every other table must be there.
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        if (it->type == QLatin1String("table") && !found.contains(it.key()) && !isKeptTotalsObject(it.key()))
            return QStringLiteral("缺少数据表 %1").arg(it.key());
    return {};
}

QString integrityProblem(const Connection &connection)
{
    Statement check(connection, QStringLiteral("PRAGMA integrity_check"));
    if (!check.step())
        return QStringLiteral("数据库文件已损坏");
    const QString first = check.value(0).toString();
    return first == QLatin1String("ok") ? QString() : QStringLiteral("数据库文件已损坏：%1").arg(first);
}

QString accountProblem(const Connection &connection)
{
    Statement accounts(connection, QStringLiteral("SELECT username, passwd FROM userdb"));
    while (accounts.step()) {
        const QVariant hash = accounts.value(1);
        if (hash.typeId() != QMetaType::QString || !isOwnPasswordHash(hash.toString()))
            return QStringLiteral("用户“%1”的密码不是本程序保存的格式").arg(accounts.value(0).toString());
    }
    return {};
}
} // namespace

QString ledgerProblem(const Connection &connection)
{
    try {
        // In this order: the integrity check and the accounts are read only once the schema is known to be ours.
        QString problem = schemaProblem(connection);
        if (problem.isEmpty())
            problem = integrityProblem(connection);
        if (problem.isEmpty())
            problem = accountProblem(connection);
        if (problem.isEmpty())
            problem = lockoutProblem(connection);
        return problem;
    } catch (const Error &e) {
        return e.message();
    }
}

QString ledgerProblem(const QString &path, const QByteArray &key)
{
    try {
        Connection connection;
        connection.openReadOnly(path, key);
        return ledgerProblem(connection);
    } catch (const Error &e) {
        return e.message();
    }
}

} // namespace vadev
