// Worker threads: synchronised calls, the finish, exceptions, discarding, and the shared main-thread object.
#include "upgrade/upThread.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace vadev;

namespace {

class Owner final : public TupComponent {
public:
    using TupComponent::beginDestroy;
};

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool settled()
{
    return TupEventThread::LiveThreads() == 0;
}

} // namespace

class TestUpgradeThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void callsRunInOrderOnTheMainThread();
    void exceptionsGoToOnException_data();
    void exceptionsGoToOnException();
    void finishMayExecuteAgain();
    void discardInsideACallStopsTheWorker();
    void ownerBeingDestroyedSkipsWork();
    void waitForKeepsDispatching();
    void sharedMainThreadObject();
    void priorityMap();
};

void TestUpgradeThreads::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
}

void TestUpgradeThreads::callsRunInOrderOnTheMainThread()
{
    Owner owner;
    TupCustomThread thread(&owner);
    QStringList log;
    std::atomic<bool> allOnMain{true};
    std::atomic<bool> workerSawOwner{false};
    std::atomic<bool> allDelivered{true};
    thread.SetOnExecute([&](TupComponent *component) {
        workerSawOwner = component == &owner && !onMainThread();
        for (int i = 0; i < 5; ++i) {
            allDelivered = TupCustomThread::Synchronize([&, i] {
                               allOnMain = allOnMain && onMainThread();
                               log << QString::number(i);
                           }) &&
                           allDelivered;
        }
    });
    thread.SetOnFinish([&](TupComponent *) {
        allOnMain = allOnMain && onMainThread();
        QVERIFY(!thread.Running()); // the running flag is down before the finish
        log << QStringLiteral("finish");
    });
    QVERIFY(thread.Execute());
    QVERIFY(thread.Running());
    QTRY_VERIFY(settled());
    QCOMPARE(log, (QStringList{"0", "1", "2", "3", "4", "finish"}));
    QVERIFY(allOnMain);
    QVERIFY(workerSawOwner);
    QVERIFY(allDelivered);
}

void TestUpgradeThreads::exceptionsGoToOnException_data()
{
    QTest::addColumn<QString>("raiser");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("work raises") << "execute" << QStringList{"exception", "finish"};
    QTest::newRow("finish raises") << "finish" << QStringList{"call", "finish", "exception"};
    QTest::newRow("synchronised call raises, work goes on") << "call" << QStringList{"call", "after", "finish"};
}

void TestUpgradeThreads::exceptionsGoToOnException()
{
    QFETCH(QString, raiser);
    QFETCH(QStringList, log);
    Owner owner;
    TupCustomThread thread(&owner);
    QStringList seen;
    thread.SetOnExecute([&](TupComponent *) {
        if (raiser == QLatin1String("execute"))
            throw std::runtime_error("work");
        TupCustomThread::Synchronize([&] {
            seen << QStringLiteral("call");
            if (raiser == QLatin1String("call"))
                throw std::runtime_error("call");
        });
        if (raiser == QLatin1String("call"))
            TupCustomThread::Synchronize([&] { seen << QStringLiteral("after"); });
    });
    thread.SetOnException([&](TupComponent *) {
        QVERIFY(onMainThread());
        seen << QStringLiteral("exception");
    });
    thread.SetOnFinish([&](TupComponent *) {
        seen << QStringLiteral("finish");
        if (raiser == QLatin1String("finish"))
            throw std::runtime_error("finish");
    });
    QVERIFY(thread.Execute());
    QTRY_VERIFY(settled());
    QCOMPARE(seen, log);
}

void TestUpgradeThreads::finishMayExecuteAgain()
{
    Owner owner;
    TupCustomThread thread(&owner);
    int runs = 0;
    int finishes = 0;
    thread.SetOnExecute([&](TupComponent *) { TupCustomThread::Synchronize([&] { ++runs; }); });
    thread.SetOnFinish([&](TupComponent *) {
        if (++finishes == 1)
            QVERIFY(thread.Execute()); // the old thread is still inside this call
    });
    QVERIFY(thread.Execute());
    QTRY_VERIFY(settled() && finishes == 2);
    QTest::qWait(20);
    QCOMPARE(runs, 2);
    QCOMPARE(finishes, 2);
}

void TestUpgradeThreads::discardInsideACallStopsTheWorker()
{
    Owner owner;
    TupCustomThread thread(&owner);
    QStringList seen;
    std::atomic<bool> secondCallAnswered{true};
    std::atomic<bool> toldToStop{false};
    thread.SetOnExecute([&](TupComponent *) {
        TupCustomThread::Synchronize([&] {
            seen << QStringLiteral("first");
            thread.ResetWorker(); // what Abort does from inside a handler
            QVERIFY(!thread.Running());
        });
        // Discarded: nothing more is delivered, and the work learns it must stop.
        secondCallAnswered = TupCustomThread::Synchronize([&] { seen << QStringLiteral("second"); });
        toldToStop = TupCustomThread::CurrentDiscarded();
    });
    thread.SetOnFinish([&](TupComponent *) { seen << QStringLiteral("finish"); });
    QVERIFY(thread.Execute());
    QTRY_VERIFY(settled());
    QTest::qWait(20);
    QCOMPARE(seen, QStringList{"first"});
    QVERIFY(!secondCallAnswered);
    QVERIFY(toldToStop);
}

void TestUpgradeThreads::ownerBeingDestroyedSkipsWork()
{
    Owner owner;
    TupCustomThread thread(&owner);
    QSemaphore go;
    std::atomic<int> executed{0};
    QStringList seen;
    thread.SetOnExecute([&](TupComponent *) {
        ++executed;
        go.acquire();
        TupCustomThread::Synchronize([&] { seen << QStringLiteral("call"); });
    });
    thread.SetOnFinish([&](TupComponent *) { seen << QStringLiteral("finish"); });
    QVERIFY(thread.Execute());
    QTRY_COMPARE(executed.load(), 1);
    owner.beginDestroy(); // pending and later calls are skipped from now on
    go.release();
    QTRY_VERIFY(settled());
    QTest::qWait(20);
    QCOMPARE(seen, QStringList());

    // A worker started while the owner is being destroyed does not run the work at all.
    QVERIFY(thread.Execute());
    QTRY_VERIFY(settled());
    QCOMPARE(executed.load(), 1);
}

void TestUpgradeThreads::waitForKeepsDispatching()
{
    Owner owner;
    TupCustomThread thread(&owner);
    bool called = false;
    thread.SetOnExecute([&](TupComponent *) { TupCustomThread::Synchronize([&] { called = true; }); });
    QVERIFY(thread.Execute());
    QCOMPARE(thread.Worker()->WaitFor(), 0); // would deadlock if it did not answer the worker's call
    QVERIFY(called);
}

void TestUpgradeThreads::sharedMainThreadObject()
{
    QTRY_VERIFY(!TupThreadWindow::Exists());
    auto first = std::make_unique<TupCustomThread>();
    auto second = std::make_unique<TupCustomThread>();
    QVERIFY(TupThreadWindow::Exists());
    QCOMPARE(TupThreadWindow::WorkerCount(), 2);

    // Both components' workers deliver through the one object.
    int calls = 0;
    for (auto *thread : {first.get(), second.get()}) {
        thread->SetOnExecute([&](TupComponent *) { TupCustomThread::Synchronize([&] { ++calls; }); });
        QVERIFY(thread->Execute());
    }
    QTRY_VERIFY(settled() && calls == 2);

    first.reset();
    QCoreApplication::processEvents();
    QVERIFY(TupThreadWindow::Exists()); // the other worker object still needs it
    second.reset();
    // A worker object made before the queued removal runs keeps the object alive.
    auto third = std::make_unique<TupCustomThread>();
    QCoreApplication::processEvents();
    QVERIFY(TupThreadWindow::Exists());
    third.reset();
    QTRY_VERIFY(!TupThreadWindow::Exists());
    QCOMPARE(TupThreadWindow::WorkerCount(), 0);
}

void TestUpgradeThreads::priorityMap()
{
    TupCustomThread thread;
    QCOMPARE(thread.Priority(), TThreadPriority::tpNormal);
    for (auto p : {TThreadPriority::tpIdle, TThreadPriority::tpLowest, TThreadPriority::tpLower,
                   TThreadPriority::tpHigher, TThreadPriority::tpHighest, TThreadPriority::tpTimeCritical}) {
        thread.SetPriority(p);
        QCOMPARE(thread.Priority(), p);
    }
    QCOMPARE(threadPriorityValue(TThreadPriority::tpIdle), -15);
    QCOMPARE(threadPriorityValue(TThreadPriority::tpTimeCritical), 15);
    // A replacement worker keeps the priority.
    thread.SetPriority(TThreadPriority::tpLower);
    thread.ResetWorker();
    QCOMPARE(thread.Priority(), TThreadPriority::tpLower);
    QCOMPARE(thread.Worker()->OsPriority(), -1);
    // A value outside the table reads as normal.
    thread.Worker()->SetOsPriority(7);
    QCOMPARE(thread.Priority(), TThreadPriority::tpNormal);
}

QTEST_GUILESS_MAIN(TestUpgradeThreads)
#include "test_upgrade_threads.moc"
