/*
 * Runs each worker's handlers on a detached std::thread, and carries the calls that must happen in
 * the main thread through one shared QObject living there. A TupCustomThread holds one
 * TupEventThread at a time. Each TupEventThread shares a WorkerState with its thread and the
 * thread keeps it alive, so discarding a worker only sets a flag that the thread checks before
 * each handler and synchronised call. Synchronised calls are posted as SyncEvents to the single
 * TupThreadWindow, which Register creates for the first worker object and Unregister queues for
 * removal after the last. The worker then sleeps on the state's condition variable until the
 * event's token is destroyed, and windowLock orders posting against the window's removal.
 */
#include "upgrade/upThread.h"

#include "platform/ThreadHandOff.h"
#include "platform/ThreadPriority.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vadev {

namespace {

// Indexed by the enum's position, so the order must match TThreadPriority: tpIdle gives -15,
// tpNormal (index 3) gives 0 and tpTimeCritical gives 15.
constexpr int priorityTable[] = {-15, -2, -1, 0, 1, 2, 15};

// Guards the count of worker objects and the main-thread object. A worker posts its synchronised calls
// while holding it, so the object cannot go away between the worker's look at its discarded flag and
// the post: the worker's own object is still registered then.
QMutex windowLock;
TupThreadWindow *window = nullptr;
int workerCount = 0;

// Raised in Resume before the thread exists and lowered when its lambda ends, so a thread that is
// starting or finishing is still counted.
std::atomic<int> liveThreads{0};

} // namespace

int threadPriorityValue(TThreadPriority priority)
{
    // priority must be one of the seven enumerators, because the cast is used as the array index
    // as it stands.
    return priorityTable[static_cast<int>(priority)];
}

TThreadPriority threadPriorityFromValue(int value)
{
    // Linear search over the seven entries: 2 gives tpHighest, while 5, which is not in the table,
    // falls through to tpNormal.
    for (int i = 0; i < 7; ++i) {
        if (priorityTable[i] == value)
            return static_cast<TThreadPriority>(i);
    }
    return TThreadPriority::tpNormal;
}

namespace detail {

struct PendingCall {
    // Set only by ~CallToken; the worker in synchronize waits for it to become true.
    bool done = false; // under WorkerState::mutex
};

// Shared between the TupEventThread and its detached thread, and with each posted SyncEvent
// through shared_from_this, so it outlives whichever of them ends first.
struct WorkerState : std::enable_shared_from_this<WorkerState> {
    TupComponent *owner = nullptr; // dereferenced only in the main thread while not discarded
    TupThreadHandler onExecute, onException, onFinish;
    // 0 leaves the thread's priority as the system gave it.
    int osPriority = 0;
    bool skipExecute = false;
    std::atomic<bool> running{false};
    std::atomic<bool> discarded{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false; // under mutex

    bool synchronize(std::function<void()> method);
    void runCall(const std::function<void()> &method) const;
    void threadProc();
};

// Lives inside the posted call; whether the call ran or was dropped unrun (its target went away), its end
// releases the waiting worker.
struct CallToken {
    CallToken(std::shared_ptr<WorkerState> state, std::shared_ptr<PendingCall> call)
        : state(std::move(state)), call(std::move(call))
    {
    }
    CallToken(const CallToken &) = delete;
    CallToken &operator=(const CallToken &) = delete;
    std::shared_ptr<WorkerState> state;
    std::shared_ptr<PendingCall> call;
    // Runs whether Qt delivered the event or deleted it unrun because its target went away, so a
    // waiting worker is always woken.
    ~CallToken()
    {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            call->done = true;
        }
        state->changed.notify_all();
    }
};

// A synchronised call in the main thread's queue. The queue owns it from the moment it is posted, so the
// worker never touches it again; its end (after running, or dropped unrun) releases the waiting worker.
class SyncEvent final : public QEvent {
public:
    SyncEvent(std::shared_ptr<WorkerState> state, std::shared_ptr<PendingCall> call, std::function<void()> method)
        : QEvent(type()), token(std::move(state), std::move(call)), method(std::move(method))
    {
    }
    static QEvent::Type type()
    {
        // Registered once on first use; every SyncEvent and the check in TupThreadWindow::event
        // share this one type number.
        static const int registered = QEvent::registerEventType();
        return QEvent::Type(registered);
    }
    CallToken token; // released last
    std::function<void()> method;
};

// Non-null only inside threadProc; this is how the static Synchronize tells a worker thread from
// any other thread.
thread_local WorkerState *currentWorker = nullptr;

bool WorkerState::synchronize(std::function<void()> method)
{
    auto call = std::make_shared<PendingCall>();
    {
        QMutexLocker lock(&windowLock);
        // Checked under windowLock, so a discarded worker posts nothing.
        if (discarded)
            return false;
        // Without a window (no QCoreApplication when workers registered), the method is not run at
        // all and the call reports success.
        if (!window)
            return true;
        auto *event = new SyncEvent(shared_from_this(), call, std::move(method));
        // Paired with handOffAcquire in TupThreadWindow::event, which runs on the main thread.
        handOffRelease(event);
        QCoreApplication::postEvent(window, event);
    }
    // Waits only after windowLock is released, so the main thread can take that lock (Register,
    // ReleaseIfUnused) while this worker is blocked.
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return call->done; });
    // Read again after the call, so a synchronised call that discarded its own worker gets false
    // back.
    return !discarded;
}

void WorkerState::runCall(const std::function<void()> &method) const
{
    // Checked in the main thread when the event arrives, because the worker may have been
    // discarded, or its owner may have begun destruction, after the post.
    if (discarded || (owner && owner->destroying()))
        return;
    try {
        method();
    } catch (...) {
        // A synchronised call's exception stays on the main thread's side.
    }
}

void WorkerState::threadProc()
{
    currentWorker = this;
    // 0 means no change, matching tpNormal's table value.
    if (osPriority != 0)
        setCurrentThreadPriority(osPriority);
    // skipExecute was fixed at Resume from the owner's destroying state; the finish below is still
    // attempted either way.
    if (onExecute && !skipExecute && !discarded) {
        try {
            onExecute(owner);
        } catch (...) {
            if (onException)
                synchronize([this] { onException(owner); });
        }
    }
    // Cleared before the finish is delivered, so OnFinish already sees Running() as false.
    running = false;
    if (onFinish) {
        synchronize([this] {
            try {
                onFinish(owner);
            } catch (...) {
                if (onException && !owner->destroying())
                    onException(owner);
            }
        });
    }
    currentWorker = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // finished is set only after the last synchronised call has returned; WaitFor leaves its
        // loop on this.
        finished = true;
    }
    changed.notify_all();
}

} // namespace detail

// ---- the main-thread object

TupThreadWindow::TupThreadWindow()
{
    if (QCoreApplication::instance()) {
        // Moved to the main thread before parenting, because a QObject's parent must live in the
        // same thread; its posted events are then handled there even if a worker thread created
        // it.
        moveToThread(QCoreApplication::instance()->thread());
        setParent(QCoreApplication::instance());
    }
}

TupThreadWindow::~TupThreadWindow()
{
    QMutexLocker lock(&windowLock);
    // Only clears the shared pointer when this is the registered object.
    if (window == this)
        window = nullptr;
}

bool TupThreadWindow::Exists()
{
    QMutexLocker lock(&windowLock);
    return window != nullptr;
}

int TupThreadWindow::WorkerCount()
{
    QMutexLocker lock(&windowLock);
    return workerCount;
}

void TupThreadWindow::Register()
{
    QMutexLocker lock(&windowLock);
    // Created only for the first worker object; a later Register while the queued release is
    // pending keeps the existing object.
    if (workerCount == 0 && !window && QCoreApplication::instance())
        window = new TupThreadWindow;
    ++workerCount;
}

void TupThreadWindow::Unregister()
{
    QMutexLocker lock(&windowLock);
    --workerCount;
    // Queued rather than deleted here, because the caller may be in the middle of handling an
    // event of this very object.
    if (workerCount == 0 && window)
        QMetaObject::invokeMethod(window, &TupThreadWindow::ReleaseIfUnused, Qt::QueuedConnection);
}

bool TupThreadWindow::event(QEvent *event)
{
    // Done for every event, synchronised or not, before it is looked at.
    handOffAcquire(event);
    if (event->type() != detail::SyncEvent::type())
        return QObject::event(event);
    auto *call = static_cast<detail::SyncEvent *>(event);
    // After this returns, Qt deletes the SyncEvent, and its token's destructor wakes the worker.
    call->token.state->runCall(call->method);
    return true;
}

void TupThreadWindow::ReleaseIfUnused()
{
    {
        QMutexLocker lock(&windowLock);
        // A Register between the queued post and now makes the count non-zero again, and the
        // object stays.
        if (workerCount != 0 || window != this)
            return;
        window = nullptr;
    }
    // Deleted outside the lock, because the destructor takes windowLock again and QMutex is not
    // recursive.
    delete this;
}

// ---- one worker object

TupEventThread::TupEventThread(TupComponent *owner) : m_owner(owner), m_state(std::make_shared<detail::WorkerState>())
{
    TupThreadWindow::Register();
}

TupEventThread::~TupEventThread()
{
    Discard();
    TupThreadWindow::Unregister();
}

bool TupEventThread::Resume()
{
    // One start per object; a second Resume reports false.
    if (m_resumed)
        return false;
    m_resumed = true;
    // The copy captured by the thread keeps the state alive after this object is destroyed.
    auto state = m_state;
    state->owner = m_owner;
    state->onExecute = OnExecute;
    state->onException = OnException;
    state->onFinish = OnFinish;
    state->osPriority = m_osPriority;
    state->skipExecute = m_owner && m_owner->destroying();
    state->running = true;
    // Counted before creation so the thread is never missed; the count is taken back if creation
    // throws.
    ++liveThreads;
    try {
        std::thread([state]() mutable {
            state->threadProc();
            state.reset(); // whatever the work held may go with it, still counted as running
            --liveThreads;
        }).detach();
    } catch (const std::system_error &) {
        state->running = false;
        --liveThreads;
        return false;
    }
    return true;
}

bool TupEventThread::Suspended() const
{
    return !m_resumed || m_suspended;
}

bool TupEventThread::Running() const
{
    return m_state->running;
}

void TupEventThread::Suspend()
{
    m_suspended = true;
    Discard();
}

void TupEventThread::Discard()
{
    m_state->discarded = true;
}

bool TupEventThread::Discarded() const
{
    return m_state->discarded;
}

int TupEventThread::WaitFor()
{
    if (!m_resumed)
        return 0;
    auto state = m_state;
    const bool mainThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::unique_lock<std::mutex> lock(state->mutex);
    // On the main thread it pumps events and re-waits 2 ms at a time; a plain wait would block a
    // worker that is waiting for its synchronised call to run here.
    while (!state->finished) {
        if (!mainThread) {
            state->changed.wait(lock);
            continue;
        }
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        lock.lock();
        state->changed.wait_for(lock, std::chrono::milliseconds(2));
    }
    return 0;
}

int TupEventThread::LiveThreads()
{
    return liveThreads;
}

// ---- the worker component

TupCustomThread::TupCustomThread(TupComponent *owner)
    : TupComponent(owner), m_worker(std::make_unique<TupEventThread>(owner ? owner : this))
{
}

TupCustomThread::~TupCustomThread()
{
    // beginDestroy comes first, so a worker's pending call sees destroying() and skips the owner;
    // a running worker is replaced so the old one is discarded before the object goes.
    beginDestroy();
    if (m_worker->Running())
        ResetWorker();
    m_worker.reset();
}

void TupCustomThread::SetOnExecute(TupThreadHandler handler)
{
    // A copy is kept so that ResetWorker can give the same handler to each replacement worker.
    m_onExecute = handler;
    m_worker->OnExecute = std::move(handler);
}

void TupCustomThread::SetOnException(TupThreadHandler handler)
{
    m_onException = handler;
    m_worker->OnException = std::move(handler);
}

void TupCustomThread::SetOnFinish(TupThreadHandler handler)
{
    m_onFinish = handler;
    m_worker->OnFinish = std::move(handler);
}

bool TupCustomThread::Execute()
{
    // Each Execute uses a fresh worker; the previous one is discarded, not waited for.
    ResetWorker();
    return m_worker->Resume();
}

void TupCustomThread::ResetWorker()
{
    // The same owner choice as the constructor makes: the parent component, otherwise this.
    auto *owner = qobject_cast<TupComponent *>(parent());
    // The replacement registers before the old object unregisters, so the count never touches 0 here.
    auto replacement = std::make_unique<TupEventThread>(owner ? owner : this);
    replacement->SetOsPriority(m_worker->OsPriority());
    replacement->OnExecute = m_onExecute;
    replacement->OnException = m_onException;
    replacement->OnFinish = m_onFinish;
    m_worker->Discard();
    m_worker = std::move(replacement);
}

bool TupCustomThread::Running() const
{
    return m_worker->Running();
}

void TupCustomThread::Suspend()
{
    m_worker->Suspend();
}

TThreadPriority TupCustomThread::Priority() const
{
    return threadPriorityFromValue(m_worker->OsPriority());
}

void TupCustomThread::SetPriority(TThreadPriority priority)
{
    m_worker->SetOsPriority(threadPriorityValue(priority));
}

bool TupCustomThread::Synchronize(const std::function<void()> &method)
{
    // In a worker thread, the call goes through its own state; in the main thread, the method runs
    // directly; in any other thread, nothing runs and true is returned.
    if (detail::currentWorker)
        return detail::currentWorker->synchronize(method);
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        try {
            method();
        } catch (...) {
        }
    }
    return true;
}

bool TupCustomThread::CurrentDiscarded()
{
    return detail::currentWorker && detail::currentWorker->discarded;
}

} // namespace vadev
