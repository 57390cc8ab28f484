#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace vadev {

// The component base of the upgrade client: an owner (the QObject parent), a name (objectName) and a
// being-destroyed state that work still running for the component looks at before it touches it.
class TupComponent : public QObject {
    Q_OBJECT
public:
    explicit TupComponent(QObject *owner = nullptr) : QObject(owner) {}
    bool destroying() const { return m_destroying; }

protected:
    // The first statement of the destructor of every component that may have a worker delivering to it.
    void beginDestroy() { m_destroying = true; }

private:
    bool m_destroying = false;
};

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The operating system's priority value of each entry (Windows numbering, kept as the worker's own figure;
// on Linux a worker lowers its nice value for the values below 0 and leaves it otherwise).
int threadPriorityValue(TThreadPriority priority);
// tpNormal for a value that is not in the table.
TThreadPriority threadPriorityFromValue(int value);

// A handler of the worker: receives the component that owns the worker component (or the worker component
// itself when it has no owner).
using TupThreadHandler = std::function<void(TupComponent *owner)>;

namespace detail {
struct WorkerState;
}

// The main-thread object that carries every synchronised call of every worker. It exists while any worker
// object exists; when the last one goes, its removal is queued and happens only if no worker object has
// appeared in between. One lock guards the count and the object.
class TupThreadWindow final : public QObject {
    Q_OBJECT
public:
    static bool Exists();
    static int WorkerCount();

private:
    friend class TupEventThread;
    friend struct detail::WorkerState;
    TupThreadWindow();
    ~TupThreadWindow() override;
    bool event(QEvent *event) override;
    static void Register();
    static void Unregister();
    void ReleaseIfUnused();
};

// One worker object: one operating-system thread that runs its work once and delivers the finish.
//
// Nothing ever stops a thread from outside. Discard() (what ResetWorker and destruction use) marks the
// thread's own shared state: from then on the thread runs no handler and no synchronised call, never touches
// its owner, and ends by itself; nobody waits for it. A thread blocked in a synchronised call that discards
// its own worker wakes when that call returns.
class TupEventThread final {
public:
    explicit TupEventThread(TupComponent *owner);
    ~TupEventThread();
    TupEventThread(const TupEventThread &) = delete;
    TupEventThread &operator=(const TupEventThread &) = delete;

    TupThreadHandler OnExecute;   // the work, in the worker thread
    TupThreadHandler OnException; // main thread, when the work or the finish raised
    TupThreadHandler OnFinish;    // main thread, after the work

    // Starts the thread (the handlers are taken as they are now); false when no thread could be made.
    // The running flag is set here, so a transfer that has just been started never reads as idle.
    bool Resume();
    bool Suspended() const;
    bool Running() const;
    void Suspend(); // this worker delivers nothing more: see TupCustomThread::Suspend
    void Discard();
    bool Discarded() const;
    // Main thread: keeps dispatching events until the thread has ended (a worker blocked in a synchronised
    // call therefore gets its answer). Any other thread just waits. Returns the exit code, always 0.
    int WaitFor();

    int OsPriority() const { return m_osPriority; }
    void SetOsPriority(int value) { m_osPriority = value; }

    // Threads of this process still running their procedure, discarded ones included.
    static int LiveThreads();

private:
    TupComponent *m_owner;
    int m_osPriority = 0;
    bool m_resumed = false;
    bool m_suspended = false;
    std::shared_ptr<detail::WorkerState> m_state;
};

// The worker component a transfer engine owns. Each Execute runs the handlers on a fresh thread.
class TupCustomThread final : public TupComponent {
    Q_OBJECT
public:
    explicit TupCustomThread(TupComponent *owner = nullptr);
    ~TupCustomThread() override;

    void SetOnExecute(TupThreadHandler handler);
    void SetOnException(TupThreadHandler handler);
    void SetOnFinish(TupThreadHandler handler);

    // ResetWorker, then start the new worker; never waits.
    bool Execute();
    // Discards the current worker and puts a fresh, not yet started one with the same priority and handlers
    // in its place.
    void ResetWorker();
    bool Running() const;
    // Used by the owner's destructor: the current worker delivers nothing more from now on.
    void Suspend();
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority priority);
    TupEventThread *Worker() const { return m_worker.get(); }

    // Called from the work: runs method in the main thread and waits for it, one call at a time in the
    // order they come. The call is skipped while the owner is being destroyed; an exception it raises is
    // caught in the main thread and dropped. Returns false once this thread's worker has been discarded:
    // the caller must then stop at once and touch nothing of its owner. Called from the main thread
    // itself, it simply runs method.
    static bool Synchronize(const std::function<void()> &method);
    // True in a worker thread whose worker has been discarded (for callbacks that poll).
    static bool CurrentDiscarded();

private:
    TupThreadHandler m_onExecute, m_onException, m_onFinish;
    std::unique_ptr<TupEventThread> m_worker;
};

} // namespace vadev
