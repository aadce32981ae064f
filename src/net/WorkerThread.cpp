#include "net/WorkerThread.h"

#include "base/Error.h"
#include "base/Task.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace wf {

bool runOnWorkerThread(const std::function<void()> &work)
{
    bool ended = false;
    // Lives on this thread, so the end is queued here, after everything the
    // work posted before it ended.
    QObject receiver;
    const auto end = [&receiver, &ended] {
        QMetaObject::invokeMethod(
            &receiver, [&ended] { ended = true; }, Qt::QueuedConnection);
    };
    std::unique_ptr<Task> worker;
    try {
        worker = std::make_unique<Task>([&work, &end] {
            try {
                work();
            } catch (...) {
                end();
                throw;
            }
            end();
        });
    } catch (const Error &) {
        return false;
    }
    // Not QEventLoop::exec(): once the application has been asked to quit,
    // exec() returns at once, and the worker still has to be waited for.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Task::wait() joins: unlike QThread::wait(), it returns only once the
    // thread is gone, with what the TLS library keeps per thread freed, so
    // that a program that ends right after an action leaves nothing of the
    // worker behind. What the work threw is thrown here.
    worker->wait();
    return true;
}

} // namespace wf
