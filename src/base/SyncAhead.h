#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace wf {

class Task;

// Syncs a file now and then while it is written, on a thread of its own,
// for a file that must be on disk once it is whole (the page Get File
// fetches, before it takes the old page's place). A sync waits for the disk
// to hold everything written since the last one, however long ago it was
// written: taken in steps while the bytes still arrive, the last sync has
// little left to do (bench/RESULTS.md has the measurements).
class SyncAhead
{
public:
    // `fd` stays open until finish() (or the destructor) has returned.
    explicit SyncAhead(int fd);
    // Waits for the syncs asked for; what failed is dropped (see finish()).
    ~SyncAhead();
    SyncAhead(const SyncAhead &) = delete;
    SyncAhead &operator=(const SyncAhead &) = delete;

    // `total` bytes of the file are written: a sync is asked for once
    // kStep more are written than when the last was asked for (it follows
    // the one under way, if any).
    void written(qint64 total);
    // Waits for the syncs asked for. Returns the system's reason when one
    // failed, empty when none did. The system tells a failure once, to the
    // sync that meets it: the file's own last sync would not see it again.
    QString finish();

    static constexpr qint64 kStep = 32 << 20;

private:
    void run();

    int m_fd;
    qint64 m_askedAt = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_wanted = false;
    bool m_closing = false;
    QString m_error;
    bool m_noThread = false; // none could be started: the file's own last sync does it all
    std::unique_ptr<Task> m_task;
};

} // namespace wf
