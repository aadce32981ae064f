#include "net/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <system_error>
#include <thread>

namespace wf {

bool runOnWorkerThread(const std::function<void()> &work)
{
    bool ended = false;
    // Lives on this thread, so the end is queued here, after everything the
    // work posted before it ended.
    QObject receiver;
    std::thread worker;
    try {
        worker = std::thread([&work, &receiver, &ended] {
            work();
            QMetaObject::invokeMethod(
                &receiver, [&ended] { ended = true; }, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        return false;
    }
    // Not QEventLoop::exec(): once the application has been asked to quit,
    // exec() returns at once, and the worker still has to be waited for.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // join(), unlike QThread::wait(), returns only once the thread is gone,
    // with what the TLS library keeps per thread freed: a program that ends
    // right after an action leaves nothing of the worker behind.
    worker.join();
    return true;
}

} // namespace wf
