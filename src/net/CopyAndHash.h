#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QIODevice;

namespace wf {

class Sha256;
class Task;

// Feeds a transfer's bytes to its SHA-256, and writes a download's bytes to
// its copy (the page's backup, left for the system to write out: the disk
// first writes the page, which must be there when the download ends), on a
// thread of its own, block by block and in order, while the transfer's
// thread receives the next blocks and writes the page, or reads and sends
// them, so that neither the hash nor the second write holds the transfer
// back on a fast link (bench/RESULTS.md has the measurements).
class CopyAndHash
{
public:
    // Either may be null. Neither is owned; both must outlive finish().
    // `copyPath` names the copy in the error: a file made without a name
    // (see UnnamedFile) has none of its own to tell. Throws wf::Error when
    // no thread can be started.
    CopyAndHash(Sha256 *hash, QIODevice *copy, const QString &copyPath);
    // Waits for the blocks handed over; a failure nobody asked finish() for
    // is dropped.
    ~CopyAndHash();

    CopyAndHash(const CopyAndHash &) = delete;
    CopyAndHash &operator=(const CopyAndHash &) = delete;

    // Hands a block over (it is shared, not copied). Waits while many blocks
    // are still waiting, so that a slow disk holds the download back instead
    // of filling the memory.
    void add(const QByteArray &block);
    // Waits until every block handed over is hashed and written. Returns why
    // the copy could not be written, empty when it could: a copy that fails
    // is given up, and the hash goes on. Throws what the hash threw (memory
    // short, say).
    QString finish();

private:
    void run();
    void takeBlocks();
    void writeCopy(const QByteArray &block);

    Sha256 *m_hash;
    QIODevice *m_copy;
    QString m_copyPath;
    QString m_copyError;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_blocks;
    bool m_closing = false;
    bool m_failed = false; // the thread ended with an exception: nothing more is taken
    std::unique_ptr<Task> m_task;
};

} // namespace wf
