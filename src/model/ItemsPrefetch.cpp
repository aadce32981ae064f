#include "model/ItemsPrefetch.h"

#include "model/DataTable.h"
#include "model/ItemsFile.h"

#include "base/Error.h"
#include "base/Task.h"

namespace wf {

ItemsPrefetch::ItemsPrefetch(const QString &path, const DataTable &like, std::function<void()> done, bool held)
    : m_path(path), m_table(std::make_unique<DataTable>(like.name(), like.fields()))
{
    if (!held)
        release();
    // The stamp is taken before the reading starts: a file changed while it
    // is read then no longer matches it.
    m_stamp = FileStamp::of(path);
    if (m_stamp.size < 0)
        return;
    // The table is made here and only filled on the worker thread; nothing is
    // connected to it, and it is touched again only after the task has
    // ended.
    DataTable *table = m_table.get();
    try {
        m_task =
            std::make_unique<Task>([this, path, table, done = std::move(done), gate = m_gate.get_future().share()] {
                gate.wait();
                try {
                    LoadItemsFile(path, *table);
                    m_read = true;
                } catch (...) {
                    m_read = false;
                }
                if (done)
                    done();
            });
    } catch (const Error &) {
        // No thread: start-up reads the file itself, as for a prefetch
        // that could not read it.
    }
}

ItemsPrefetch::~ItemsPrefetch()
{
    release();
    m_task.reset();
}

void ItemsPrefetch::release()
{
    if (m_released)
        return;
    m_released = true;
    m_gate.set_value();
}

bool ItemsPrefetch::isDone() const
{
    return !m_task || m_task->finished();
}

bool ItemsPrefetch::takeInto(const QString &path, DataTable &tFiles)
{
    if (!m_task)
        return false;
    release();
    bool read = false;
    try {
        m_task->wait();
        read = m_read;
    } catch (const std::exception &) {
        // `done` failed (memory short): the file is read again as it stands.
    }
    m_task.reset();
    if (!read || path != m_path || FileStamp::of(path) != m_stamp)
        return false;
    tFiles.takeRowsFrom(*m_table);
    return true;
}

} // namespace wf
