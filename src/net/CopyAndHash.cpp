#include "net/CopyAndHash.h"

#include "base/FileHash.h"
#include "base/Task.h"

#include <QDir>
#include <QIODevice>

namespace wf {

namespace {

// Blocks of a quarter megabyte: a few megabytes wait at most.
constexpr std::size_t kMostWaiting = 16;

} // namespace

CopyAndHash::CopyAndHash(Sha256 *hash, QIODevice *copy, const QString &copyPath)
    : m_hash(hash), m_copy(copy), m_copyPath(copyPath), m_task(std::make_unique<Task>([this] { run(); }))
{}

CopyAndHash::~CopyAndHash()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_task.reset();
}

void CopyAndHash::add(const QByteArray &block)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_blocks.size() < kMostWaiting || m_failed; });
    if (m_failed)
        return; // finish() tells why
    m_blocks.push_back(block);
    m_changed.notify_all();
}

QString CopyAndHash::finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_task->wait();
    return m_copyError;
}

void CopyAndHash::run()
{
    try {
        takeBlocks();
    } catch (...) {
        // The transfer's thread must not wait for a taker that is gone.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
        m_blocks.clear();
        m_changed.notify_all();
        throw;
    }
}

void CopyAndHash::takeBlocks()
{
    for (;;) {
        QByteArray block;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_closing; });
            if (m_blocks.empty())
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_changed.notify_all();
        }
        if (m_hash)
            m_hash->add(block);
        try {
            writeCopy(block);
        } catch (...) {
            // Out of memory for the error text: the copy is given up all the
            // same, and the download goes on.
            m_copy = nullptr;
            if (m_copyError.isEmpty())
                m_copyError = QStringLiteral("Out of memory");
        }
    }
}

void CopyAndHash::writeCopy(const QByteArray &block)
{
    if (!m_copy)
        return;
    // A short write gives no reason of its own; writing on until the system
    // refuses gives it (a full disk, a size limit).
    for (qsizetype written = 0; written < block.size();) {
        const qint64 n = m_copy->write(block.constData() + written, block.size() - written);
        if (n <= 0) {
            m_copyError =
                QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_copyPath), m_copy->errorString());
            m_copy = nullptr;
            return;
        }
        written += n;
    }
}

} // namespace wf
