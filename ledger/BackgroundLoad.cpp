#include "ledger/BackgroundLoad.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/Error.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace vadev {

struct BackgroundLoad::Result {
    std::unique_ptr<Dataset> rows;
    QString error;
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
};

BackgroundLoad::BackgroundLoad(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("backgroundLoad"));
}

BackgroundLoad::~BackgroundLoad()
{
    cancel();
    for (Reading &reading : m_readings)
        reading.thread.join();
}

bool BackgroundLoad::start(LedgerStore &store, Dataset &view, const LedgerQuery &query)
{
    cancel();
    m_store = &store;
    m_view = &view;
    m_query = query;
    if (!store.readerApart(query))
        return false;
    // Begun once the present event is over: what it writes after the refresh (the sign-in's log line) lands
    // before the read's change stamp is taken, instead of making the read start again.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this, started = ++m_starts] {
        if (!m_scheduled || started != m_starts)
            return;
        m_scheduled = false;
        if (!launch())
            Q_EMIT failed(QString());
    });
    return true;
}

void BackgroundLoad::cancel()
{
    m_scheduled = false;
    m_pending.reset();
}

bool BackgroundLoad::launch()
{
    m_pending.reset();
    std::function<void(Dataset &)> reader = m_store->readerApart(m_query);
    if (!reader)
        return false;
    auto result = std::make_shared<Result>();
    // Made here and filled on the reading thread alone; it comes back here before anything else touches it.
    result->rows = std::make_unique<Dataset>(QStringLiteral("background"));
    m_pending = result;
    m_readings.push_back({result, std::thread([this, result, reader = std::move(reader)] {
                              try {
                                  reader(*result->rows);
                              } catch (const Error &e) {
                                  result->error = e.message();
                              } catch (const std::exception &e) {
                                  result->error = QString::fromLocal8Bit(e.what());
                              }
                              {
                                  const std::lock_guard<std::mutex> hold(result->lock);
                                  result->done = true;
                              }
                              result->doneSignal.notify_all();
                              QMetaObject::invokeMethod(
                                  this, [this, result] { deliver(result); }, Qt::QueuedConnection);
                          })});
    return true;
}

void BackgroundLoad::joinFinished()
{
    for (auto it = m_readings.begin(); it != m_readings.end();) {
        bool done = false;
        {
            const std::lock_guard<std::mutex> hold(it->result->lock);
            done = it->result->done;
        }
        if (!done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_readings.erase(it);
    }
}

void BackgroundLoad::finishNow()
{
    if (std::exchange(m_scheduled, false) && !launch()) {
        Q_EMIT failed(QString());
        return;
    }
    while (m_pending) {
        const std::shared_ptr<Result> result = m_pending;
        {
            std::unique_lock<std::mutex> hold(result->lock);
            result->doneSignal.wait(hold, [&] { return result->done; });
        }
        deliver(result);
    }
}

void BackgroundLoad::deliver(const std::shared_ptr<Result> &result)
{
    joinFinished();
    if (result != m_pending)
        return; // forgotten, or put in already by finishNow
    m_pending.reset();
    // Closed meanwhile (a backup or a restore): the refresh that follows reads again.
    if (!m_view || !m_view->isOpen())
        return;
    if (!result->error.isEmpty()) {
        Q_EMIT failed(result->error);
        return;
    }
    // Written since the read began: what was read may be older than what the view shows.
    if (m_store->changeStamp() != result->rows->loadStamp()) {
        if (!launch())
            Q_EMIT failed(QString());
        return;
    }
    Dataset &view = *m_view;
    const std::optional<LedgerQuery> shown = view.shownQuery();
    // A filter typed meanwhile ran as a statement; it is answered from every line now, as it would be afterwards.
    std::optional<std::vector<int>> narrowed;
    const bool filtered = shown && *shown != m_query;
    if (filtered)
        narrowed = queryInMemory(*result->rows, *m_store, *shown);
    const QString sortSpec = view.sortSpec();
    const int keyField = view.fieldIndex(view.keyColumn());
    const QVariant currentKey = view.recNo() >= 0 && keyField >= 0 ? view.value(view.recNo(), keyField) : QVariant();
    const bool atLast = view.recNo() == view.recordCount() - 1;
    view.takeRows(*result->rows);
    if (narrowed)
        view.showStoredRows(std::move(*narrowed), *shown);
    else if (filtered)
        m_store->load(view, *shown);
    if (!sortSpec.isEmpty())
        view.sort(sortSpec);
    // The same line current, and the newest when that was the newest: the grid stays where it was.
    const int row = atLast || currentKey.isNull() ? -1 : view.findKey(currentKey);
    view.setRecNo(row >= 0 ? row : view.recordCount() - 1);
    Q_EMIT finished();
}

} // namespace vadev
