#include "net/WorkerThread.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace wf {

bool runOnWorkerThread(const std::function<void()> &work)
{
    const std::unique_ptr<QThread> worker(QThread::create(work));
    bool ended = false;
    // Lives on this thread, so the end is queued here, after everything the
    // work posted before it ended.
    const QObject receiver;
    QObject::connect(worker.get(), &QThread::finished, &receiver, [&ended] { ended = true; });
    worker->start();
    if (!worker->isRunning() && !worker->isFinished())
        return false;
    // Not QEventLoop::exec(): once the application has been asked to quit,
    // exec() returns at once, and the worker still has to be waited for.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker->wait();
    return true;
}

} // namespace wf
