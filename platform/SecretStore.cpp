/*
 * Keeps named secrets either in the system keyring or in a tab-separated private file, both behind
 * the SecretStore interface. PrivateFileSecretStore keeps no state but the path: it rereads the
 * whole file on every call and rewrites it whole on every keep. DeskSecretStore asks
 * systemKeyring() anew on each call and reads from the keyring and the file together. It falls
 * back to the file whenever the keyring is absent or throws. deskSecretStore builds that pair on a
 * fixed file under the user's generic configuration folder.
 */
#include "platform/SecretStore.h"

#include "platform/Error.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vadev {

namespace {
struct Entry {
    QString name;
    QString secret;
    QString label;
};

// One entry a line: name, secret and label, separated by tabs (none of them holds a tab or a line break).
QList<Entry> parse(const QByteArray &content)
{
    // A line with fewer than two fields is skipped, which covers the empty piece after the final
    // line break; a missing third field gives an empty label.
    QList<Entry> entries;
    for (const QByteArray &line : content.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2)
            entries.append({QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1)),
                            fields.size() > 2 ? QString::fromUtf8(fields.at(2)) : QString()});
    }
    return entries;
}

QString oneLine(QString text)
{
    // Tabs and line breaks would split or end a line of the file, so both become spaces before an
    // entry is written.
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

class PrivateFileSecretStore final : public SecretStore {
public:
    explicit PrivateFileSecretStore(QString file) : m_file(std::move(file)) {}

    QStringList secrets() override
    {
        QStringList result;
        for (const Entry &entry : entries())
            result << entry.secret;
        return result;
    }

    void keep(const QString &name, const QString &label, const QString &secret) override
    {
        const QString folder = QFileInfo(m_file).absolutePath();
        // The folder gets owner-only permissions only when it is created here; a folder that
        // already exists keeps its own.
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder))
                throw Error(QStringLiteral("无法建立文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QList<Entry> kept = entries();
        // Entries already kept under the same name are dropped before the new one is appended, so
        // keeping a name again replaces its entry and the newest comes last.
        kept.removeIf([&name](const Entry &entry) { return entry.name == name; });
        kept.append({oneLine(name), oneLine(secret), oneLine(label)});
        QByteArray content;
        for (const Entry &entry : kept)
            content += entry.name.toUtf8() + '\t' + entry.secret.toUtf8() + '\t' + entry.label.toUtf8() + '\n';
        writeReplacing(m_file, [&content](const QString &temporary) {
            QFile out(temporary);
            // A failed open, a short write or a failed flush throws, naming the temporary file and
            // the device's error text.
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.flush())
                throw Error(QStringLiteral("“%1”：%2").arg(temporary, out.errorString()));
        });
    }

private:
    QList<Entry> entries() const
    {
        // No content from readPrivateFile, as for a file not yet written, reads as no entries.
        const std::optional<QByteArray> content = readPrivateFile(m_file);
        return content ? parse(*content) : QList<Entry>();
    }

    QString m_file;
};

// The keyring first, the file besides: a secret is looked for in both and kept where the keyring takes it.
class DeskSecretStore final : public SecretStore {
public:
    explicit DeskSecretStore(const QString &file) : m_file(privateFileSecretStore(file)) {}

    QStringList secrets() override
    {
        QStringList result;
        if (const std::unique_ptr<SecretStore> keyring = systemKeyring()) {
            try {
                result = keyring->secrets();
            } catch (const Error &) {
                // A keyring that fails now leaves the secrets of the file, which may be enough.
            }
        }
        // The file's secrets come after the keyring's, and any secret already found there is not
        // repeated; an error from the file is not caught and reaches the caller.
        for (const QString &secret : m_file->secrets())
            if (!result.contains(secret))
                result << secret;
        return result;
    }

    void keep(const QString &name, const QString &label, const QString &secret) override
    {
        if (const std::unique_ptr<SecretStore> keyring = systemKeyring()) {
            try {
                keyring->keep(name, label, secret);
                return;
            } catch (const Error &) {
                // No keyring after all (none runs, or it refused): the private file keeps it.
            }
        }
        m_file->keep(name, label, secret);
    }

private:
    std::unique_ptr<SecretStore> m_file;
};
} // namespace

std::unique_ptr<SecretStore> privateFileSecretStore(const QString &file)
{
    return std::make_unique<PrivateFileSecretStore>(file);
}

std::shared_ptr<SecretStore> deskSecretStore()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_shared<DeskSecretStore>(config + QStringLiteral("/vorvik/vadev-ledger-keys"));
}

} // namespace vadev
