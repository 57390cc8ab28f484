#pragma once

#include "support/Scripted.h"

#include "data/Tdmfm.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/RowMatch.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlDataset.h"
#include "data/sqlite/SqlQuery.h"
#include "platform/Services.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace vadev::test {

// A test's world: its own folder (made the working directory) with a fresh data.mdb made by the
// same code as vadev-initdb, scripted dialogs and shell, a fixed clock and in-memory settings.
// Construct one per test function; it puts the real services back when it goes.
class Fixture {
public:
    explicit Fixture(bool withDatabase = true, bool openDataModule = true);
    ~Fixture();

    QString path(const QString &name) const;
    Tdmfm &dm() { return *dataModule; }
    // Adds one ledger line: category, date, summary, unit, the six amounts; returns its id.
    qint64 addLine(const QString &category, const QString &day, const QString &summary, const QString &unit,
                   const QList<double> &amounts, const QString &flag = QStringLiteral("1"));
    // One value read straight from the file, for checking what was stored.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    QTemporaryDir folder;
    QString previousDirectory;
    QByteArray previousUpdateUrl;
    // The desktop shortcut and its icon land in the test's folder, never in the real user's desktop.
    QList<std::pair<QByteArray, QByteArray>> previousEnvironment;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<Tdmfm> dataModule;

private:
    Services saved;
};

} // namespace vadev::test
