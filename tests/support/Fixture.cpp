/*
 * Sets up and tears down one test's surroundings. The constructor swaps the global services for
 * the fixture's scripted ones, moves into the temporary folder, points the update and desktop
 * variables into it and copies in a fresh ledger. The destructor undoes each step. addLine and
 * scalar go through the data module, so they need a fixture built with both flags on.
 */
#include "support/Fixture.h"

#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace vadev::test {

namespace {
// Hashing the administrator's password with Argon2id is most of what a fresh ledger costs, so each test
// program makes one per key and every test gets a copy of it.
void copyFreshDatabase(const QString &target)
{
    // Static, so the templates outlive every fixture in the program.
    static QTemporaryDir templates;
    static QHash<QByteArray, QString> made;
    const QByteArray key = databaseKey();
    // operator[] inserts an empty entry for a new key, so size() already counts it: the first
    // key's template is data-1.mdb.
    QString &file = made[key];
    if (file.isEmpty()) {
        const QString path = templates.filePath(QStringLiteral("data-%1.mdb").arg(made.size()));
        createDatabase(path, key);
        file = path;
    }
    if (!QFile::copy(file, target))
        qFatal("Cannot copy the fresh ledger to %s", qPrintable(target));
    // Whatever permissions the template carried, the copy is readable and writable by its owner
    // alone.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

Fixture::Fixture(bool withDatabase, bool openDataModule)
{
    // Saved before the swap, so the destructor can put back exactly what was in place.
    saved = services();
    services() = Services{dialogs, clock, settings, shell, secrets};
    previousDirectory = QDir::currentPath();
    // The data module opens the relative name data.mdb, which resolves inside this folder.
    QDir::setCurrent(folder.path());
    // A main window made in a test checks for upgrades: against a file that is not there, not the network.
    previousUpdateUrl = qgetenv("VADEV_UPDATE_URL");
    // A URL already set outside the test is kept. Only an empty one is replaced, and only then is
    // it unset again at the end.
    if (previousUpdateUrl.isEmpty())
        qputenv("VADEV_UPDATE_URL", "file://" + QFile::encodeName(path(QStringLiteral("no-update.inf"))));
    for (const auto &[name, folder] : {std::pair{"XDG_DESKTOP_DIR", "Desktop"}, std::pair{"XDG_DATA_HOME", "share"}}) {
        previousEnvironment.append({name, qgetenv(name)});
        qputenv(name, QFile::encodeName(path(QString::fromLatin1(folder))));
    }
    if (withDatabase) {
        copyFreshDatabase(path(QStringLiteral("data.mdb")));
        if (openDataModule)
            dataModule = std::make_unique<Tdmfm>(QStringLiteral("data.mdb"));
    }
}

Fixture::~Fixture()
{
    // The data module goes first, while the folder is still current and the fixture's services are
    // still installed.
    dataModule.reset();
    QDir::setCurrent(previousDirectory);
    if (previousUpdateUrl.isEmpty())
        qunsetenv("VADEV_UPDATE_URL");
    for (const auto &[name, value] : previousEnvironment) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    services() = saved;
}

QString Fixture::path(const QString &name) const
{
    return QDir(folder.path()).filePath(name);
}

qint64 Fixture::addLine(const QString &category, const QString &day, const QString &summary, const QString &unit,
                        const QList<double> &amounts, const QString &flag)
{
    QVariantList values{category, day, summary, unit};
    // Pads to six amounts with zeros and ignores any beyond six: {5, 2} stores 5, 2, 0, 0, 0, 0.
    for (int i = 0; i < 6; ++i)
        values << (i < amounts.size() ? amounts.at(i) : 0.0);
    values << flag;
    Connection &connection = dataModule->ADOConnection1();
    connection.exec(QStringLiteral("INSERT INTO data (a,day1,b,c,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",o) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                    values);
    return connection.lastInsertId();
}

QVariant Fixture::scalar(const QString &sql, const QVariantList &params)
{
    Statement statement(dataModule->ADOConnection1(), sql, params);
    // Returns the first column of the first row, or a null QVariant when the query returns no
    // rows.
    return statement.step() ? statement.value(0) : QVariant();
}

} // namespace vadev::test
