#include "base/SyncAhead.h"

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
    finish();
}

void SyncAhead::written(qint64 total)
{
#ifdef Q_OS_LINUX
    if (total - m_askedAt < kStep)
        return;
    m_askedAt = total;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted = true;
    // The thread starts with the first sync: a small file never needs one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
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
    if (m_thread.joinable())
        m_thread.join();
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
        if (result != 0 && m_error.isEmpty())
            m_error = QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace wf
