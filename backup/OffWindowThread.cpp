#include "backup/OffWindowThread.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace vadev {

void runOffWindowThread(const std::function<void()> &work)
{
    std::exception_ptr thrown;
    const std::unique_ptr<QThread> thread(QThread::create([&work, &thrown] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // finished may come before the loop runs; the loop then has nothing to wait for.
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace vadev
