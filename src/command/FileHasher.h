#pragma once

#include <QObject>
#include <QString>

#include <atomic>

namespace wf {

// Computes the SHA-256 of local files: the Checksum of an item. A file of
// kWorkerThreshold bytes or more is read on a worker thread (see
// runOnWorkerThread()) while the calling thread keeps processing events, so
// the window repaints while a large download is hashed; its progress comes
// through the signals below, on the calling thread, all of them before
// sha256() returns. A smaller file is read at once, without signals.
// Lives on the thread that runs the commands; one file at a time.
class FileHasher : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kWorkerThreshold = qint64(1) << 20;

    explicit FileHasher(QObject *parent = nullptr) : QObject(parent) {}

    // The SHA-256 of the file at `path`, in 64 lower-case hex digits. The
    // file is never read through a symbolic link. Throws wf::Error when it
    // cannot be read ("Cannot compute the checksum of X: reason"), when it
    // was cancelled, or when another file is being hashed.
    QString sha256(const QString &path);

    // Stops the hashing under way; sha256() then throws. Any thread.
    void cancel() { m_cancelled = true; }
    bool isBusy() const { return m_busy; }

signals:
    // A file read on the worker thread: started() with the file's name
    // (without its folder), progress() with the running byte count and the
    // file's size (at most every 100 ms, and always once with the final
    // count), ended() once the file has been read, also when it failed.
    void started(const QString &name);
    void progress(qint64 bytes, qint64 total);
    void ended();

private:
    std::atomic<bool> m_cancelled = false;
    bool m_busy = false;
};

} // namespace wf
