/*
 * Reads, writes and connects with the settings that place a folder's ledger on a database server.
 * parseServerAddress splits the text into key=value pairs and routes each known key to a field
 * through field(). It rejects passwords, any sslmode except verify-full, bad ports and unknown
 * keys through refuse, which throws DbError. serverAddressText writes one pair per line so the
 * result parses back to the same address. serverAddressOf reads server.ini only when no group or
 * other permission bit is set, and writeServerAddress writes it through a temporary file.
 * connectionParameters adds TLS settings only when the host is not a local socket.
 */
#include "data/postgres/ServerAddress.h"

#include "data/DbError.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace vadev {

namespace {
// Joined to the folder by serverSettingsPath; it is the file serverAddressOf reads and
// writeServerAddress writes.
const QString settingsFileName = QStringLiteral("server.ini");

// Marked noreturn, so callers continue past a failed check without needing an else.
[[noreturn]] void refuse(const QString &why)
{
    throw DbError(QStringLiteral("账本服务器的设置有误：%1").arg(why));
}

// Gives a pointer to the string member for a key, or nullptr for an unknown key. port, sslmode and
// password are handled by the caller before it gets here.
QString *field(ServerAddress &address, const QString &key)
{
    if (key == QLatin1String("host"))
        return &address.host;
    if (key == QLatin1String("dbname"))
        return &address.database;
    if (key == QLatin1String("user"))
        return &address.user;
    if (key == QLatin1String("sslrootcert"))
        return &address.caFile;
    if (key == QLatin1String("sslcert"))
        return &address.certFile;
    if (key == QLatin1String("sslkey"))
        return &address.keyFile;
    if (key == QLatin1String("passfile"))
        return &address.passFile;
    if (key == QLatin1String("desk"))
        return &address.desk;
    return nullptr;
}
} // namespace

QString ServerAddress::describe() const
{
    // An empty host is shown as localhost: host "", port 5432, database "ledger" gives
    // "localhost:5432/ledger".
    return QStringLiteral("%1:%2/%3").arg(host.isEmpty() ? QStringLiteral("localhost") : host).arg(port).arg(database);
}

std::vector<std::pair<QByteArray, QByteArray>> ServerAddress::connectionParameters() const
{
    // These entries are always sent, even when desk, and so application_name, is empty.
    std::vector<std::pair<QByteArray, QByteArray>> parameters{
        {"port", QByteArray::number(port)},
        {"dbname", database.toUtf8()},
        {"application_name", desk.toUtf8()},
        {"client_encoding", "UTF8"},
        {"options", "-c DateStyle=ISO -c TimeZone=UTC -c extra_float_digits=3"},
        // A desk whose machine lost power gives its session back within about a minute.
        {"keepalives_idle", "30"},
        {"keepalives_interval", "10"},
        {"keepalives_count", "3"},
        {"connect_timeout", "10"},
    };
    // Empty fields are left out, so libpq falls back on its own defaults for them.
    const auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            parameters.emplace_back(key, value.toUtf8());
    };
    add("host", host);
    add("user", user);
    add("passfile", passFile);
    // A local-socket connection gets no sslmode or certificate parameters at all.
    if (!isLocalSocket()) {
        parameters.emplace_back("sslmode", "verify-full");
        add("sslrootcert", caFile);
        add("sslcert", certFile);
        add("sslkey", keyFile);
    }
    return parameters;
}

ServerAddress parseServerAddress(const QString &text)
{
    ServerAddress address;
    // A file holds a pair a line, so a path may hold spaces; a command line's one text separates them by spaces.
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    // "host=a dbname=b" on one line splits into two pairs at the spaces. Any newline in the text
    // switches to splitting by lines.
    const QStringList pairs = text.contains(QLatin1Char('\n')) ? text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                               : text.split(separators, Qt::SkipEmptyParts);
    for (QString pair : pairs) {
        pair = pair.trimmed();
        if (pair.isEmpty())
            continue;
        // Comment lines and section headers such as "[server]" are skipped.
        if (pair.startsWith(QLatin1Char('#')) || pair.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // -1 means there is no '=', and 0 means the key is empty; both are refused.
        if (equals <= 0)
            refuse(QStringLiteral("“%1”不是“名称=值”的形式。").arg(pair));
        const QString key = pair.left(equals).trimmed();
        // Only the first '=' splits the pair, so "a=b=c" gives key "a" and value "b=c". An empty
        // value is allowed.
        const QString value = pair.mid(equals + 1).trimmed();
        if (key == QLatin1String("password"))
            refuse(QStringLiteral(
                "设置中不能写密码（会以明文留在电脑上）。请改用客户端证书，或由管理员放置仅本人可读的密码文件"
                "（passfile=路径）。"));
        // verify-full is accepted and then dropped, because connectionParameters always sets it
        // itself.
        if (key == QLatin1String("sslmode")) {
            if (value != QLatin1String("verify-full"))
                refuse(QStringLiteral("sslmode 只能是 verify-full：本软件只经过已验证的加密连接访问服务器。"));
            continue;
        }
        if (key == QLatin1String("port")) {
            bool ok = false;
            address.port = value.toInt(&ok);
            if (!ok || address.port < 1 || address.port > 65535)
                refuse(QStringLiteral("端口“%1”不是 1 到 65535 之间的数字。").arg(value));
            continue;
        }
        QString *target = field(address, key);
        if (!target)
            refuse(QStringLiteral("不认识的设置项“%1”。").arg(key));
        *target = value;
    }
    // Checked after every pair is read, so the order of keys in the text does not matter.
    if (address.database.isEmpty())
        refuse(QStringLiteral("没有写数据库名（dbname）。"));
    if (!address.isLocalSocket() && address.caFile.isEmpty())
        refuse(QStringLiteral("经网络连接服务器时必须给出证书颁发机构的证书（sslrootcert），"
                              "本软件不接受未加密或未验证的连接。"));
    return address;
}

QString serverAddressText(const ServerAddress &address)
{
    QStringList lines;
    const auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            lines << QLatin1String(key) + QLatin1Char('=') + value;
    };
    add("host", address.host);
    // The port is always written, because a number is never an empty string.
    add("port", QString::number(address.port));
    add("dbname", address.database);
    add("user", address.user);
    add("sslrootcert", address.caFile);
    add("sslcert", address.certFile);
    add("sslkey", address.keyFile);
    add("passfile", address.passFile);
    add("desk", address.desk);
    // The trailing newline makes even a single pair parse line by line, which keeps paths that
    // contain spaces intact.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString serverSettingsPath(const QString &folder)
{
    return QDir(folder).filePath(settingsFileName);
}

std::optional<ServerAddress> serverAddressOf(const QString &folder)
{
    const QString path = serverSettingsPath(folder);
    const QFileInfo info(path);
    // A missing file is not an error; it means the ledger is not on a server.
    if (!info.exists())
        return std::nullopt;
    // Whoever may read the file learns where the ledger is and which certificate opens it.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other bit refuses the file, even execute alone.
    if (info.permissions() & others)
        throw DbError(
            QStringLiteral("账本服务器的设置文件“%1”其他用户也能读写。请只让本人可读写（chmod 600）后再启动。")
                .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取账本服务器的设置文件“%1”：%2")
                          .arg(QDir::toNativeSeparators(info.absoluteFilePath()), file.errorString()));
    // Parse failures propagate as DbError with the reason in Chinese.
    return parseServerAddress(QString::fromUtf8(file.readAll()));
}

void writeServerAddress(const QString &folder, const ServerAddress &address)
{
    const QByteArray text = serverAddressText(address).toUtf8();
    writeReplacing(serverSettingsPath(folder), [&](const QString &temporary) {
        QFile file(temporary);
        // A short write or a failed flush throws inside the callback given to writeReplacing.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
            throw DbError(QStringLiteral("无法写入账本服务器的设置：%1").arg(file.errorString()));
    });
}

} // namespace vadev
