/*
 * Batches fdatasync calls for a file that is still being written. written() raises m_wanted under
 * m_mutex every kStep bytes, and a Task started on the first request syncs the descriptor with the
 * lock released while the writer goes on; requests made during a sync fold into one. finish() and
 * the destructor set m_closing so that run() returns once nothing is pending, since the Task's
 * join would otherwise wait forever.
 */
#include "base/SyncAhead.h"

#include "base/Error.h"
#include "base/Task.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace wf {

SyncAhead::SyncAhead(int fd) : m_fd(fd)
{}

SyncAhead::~SyncAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_task.reset();
}

void SyncAhead::written(qint64 total)
{
#ifdef Q_OS_LINUX
    // With kStep at 32 MiB: a total of 10 MiB returns here, 40 MiB asks for a sync and records 40,
    // and 70 MiB returns again.
    if (total - m_askedAt < kStep)
        return;
    m_askedAt = total;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted = true;
    // The thread starts with the first sync: a small file never needs one.
    if (!m_task && !m_noThread) {
        try {
            m_task = std::make_unique<Task>([this] { run(); });
        } catch (const Error &) {
            m_noThread = true;
        }
    }
    m_changed.notify_all();
#else
    // Elsewhere the file's own sync at the end does it all.
    Q_UNUSED(total);
#endif
}

QString SyncAhead::finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    if (m_task) {
        try {
            m_task->wait();
        } catch (const std::exception &e) {
            if (m_error.isEmpty())
                m_error = messageOf(e);
        }
        m_task.reset();
    }
    return m_error;
}

void SyncAhead::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_wanted || m_closing; });
        if (!m_wanted)
            return;
        m_wanted = false;
        lock.unlock();
#ifdef Q_OS_LINUX
        const int result = ::fdatasync(m_fd);
        const int error = errno;
#else
        const int result = 0, error = 0;
#endif
        lock.lock();
        // Only the first failure is kept.
        if (result != 0 && m_error.isEmpty())
            m_error = QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace wf
