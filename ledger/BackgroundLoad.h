#pragma once

#include "data/LedgerQuery.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>
#include <vector>

namespace vadev {

class Dataset;
class LedgerStore;

// Reads every line of the view's query on a thread of its own, through a read-only connection of the store's,
// while the view shows the newest lines; then puts them into the view in one step, with the filter, sort and
// current line the view shows by then. A write to the ledger meanwhile (by this program or another copy) makes
// the read start again, so the lines put in are never older than what the view showed.
class BackgroundLoad final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundLoad(QObject *parent = nullptr);
    ~BackgroundLoad() override; // waits for a read under way

    // Starts reading for a view that holds the newest lines of the query; false (nothing started) when the store
    // cannot read apart. A read started earlier is forgotten.
    bool start(LedgerStore &store, Dataset &view, const LedgerQuery &query);
    // Forgets a read under way: the view keeps what it shows.
    void cancel();
    bool running() const { return m_scheduled || m_pending != nullptr; }
    // Waits for the read and puts its lines in at once (before an export or a print of every line).
    void finishNow();

Q_SIGNALS:
    // The view holds every line now.
    void finished();
    // The read failed: the view still holds the newest lines only.
    void failed(const QString &message);

private:
    struct Result;
    struct Reading {
        std::shared_ptr<Result> result;
        std::thread thread;
    };
    bool launch();
    void deliver(const std::shared_ptr<Result> &result);
    void joinFinished();

    LedgerStore *m_store = nullptr;
    QPointer<Dataset> m_view;
    LedgerQuery m_query;
    bool m_scheduled = false; // a read to begin once the present event is over
    quint64 m_starts = 0;
    std::shared_ptr<Result> m_pending; // the read whose lines are wanted
    std::vector<Reading> m_readings;   // every thread not joined yet
};

} // namespace vadev
