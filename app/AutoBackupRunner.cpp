/*
 * Writes the automatic backup at two points of a session. afterSignIn starts a low-priority thread
 * when backups are on and none was written today. beforeClose first joins that thread, then writes
 * again on the calling thread if the ledger's change stamp moved since sign-in. Failures come back
 * only through the failed signal, which is queued to this object's thread when it comes from the
 * worker.
 */
#include "app/AutoBackupRunner.h"

#include "backup/AutoBackup.h"
#include "data/LedgerFile.h"
#include "data/Tdmfm.h"
#include "platform/Services.h"

#include <QThread>

namespace vadev {

namespace {
QString ledgerPath()
{
    const Tdmfm *dm = Tdmfm::instance();
    return dm ? dm->databasePath() : Tdmfm::defaultDatabasePath();
}

// Backups are written under the ledger's own key.
QByteArray ledgerKey()
{
    const Tdmfm *dm = Tdmfm::instance();
    return dm ? dm->key() : databaseKey();
}

quint64 ledgerStamp()
{
    const Tdmfm *dm = Tdmfm::instance();
    // A stamp of 0 stands for no connected ledger; beforeClose then writes only if the sign-in
    // stamp was not also 0.
    return dm && dm->connected() ? dm->changeStamp() : 0;
}

// Runs on a thread of its own: the engine opens its own connections, the clock is read only.
QString writeBackup(const QString &ledger, const QByteArray &key, const std::shared_ptr<Clock> &clock)
{
    const std::unique_ptr<LedgerFile> engine = ledgerFile(key);
    return AutoBackup(ledger, *engine, *clock).write();
}
} // namespace

AutoBackupRunner::AutoBackupRunner(QObject *parent) : QObject(parent) {}

AutoBackupRunner::~AutoBackupRunner()
{
    waitForRunning();
}

void AutoBackupRunner::waitForRunning()
{
    if (!m_running)
        return;
    m_running->wait();
    delete m_running;
    m_running = nullptr;
}

void AutoBackupRunner::afterSignIn()
{
    // The stamp is taken before the early returns, so beforeClose compares against this sign-in
    // even when no thread starts.
    m_stampAtSignIn = ledgerStamp();
    if (!AutoBackup::enabled(*services().settings) || m_running)
        return;
    const QString ledger = ledgerPath();
    const QByteArray key = ledgerKey();
    const std::shared_ptr<Clock> clock = services().clock;
    std::unique_ptr<LedgerFile> engine = ledgerFile(key);
    if (AutoBackup(ledger, *engine, *clock).writtenToday())
        return;
    // Ledger, key and clock are captured by value, so the worker does not reach into the data
    // module from another thread.
    m_running = QThread::create([this, ledger, key, clock] {
        const QString problem = writeBackup(ledger, key, clock);
        if (!problem.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, problem] { Q_EMIT failed(problem); }, Qt::QueuedConnection);
    });
    m_running->start(QThread::LowPriority);
}

void AutoBackupRunner::beforeClose()
{
    waitForRunning();
    if (!AutoBackup::enabled(*services().settings))
        return;
    // Nothing written since the sign-in: today's copy, made then or earlier, already holds it.
    if (ledgerStamp() == m_stampAtSignIn)
        return;
    const QString problem = writeBackup(ledgerPath(), ledgerKey(), services().clock);
    if (!problem.isEmpty())
        Q_EMIT failed(problem);
}

} // namespace vadev
